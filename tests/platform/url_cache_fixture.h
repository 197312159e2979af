// Shared by the URL cache tests: a cache folder of its own per test, and the two-call way of
// opening an entry that the shell uses.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/fault.h"
#include "platform/win32/handles.h"
#include "platform/win32/wininet.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_folder.h"

namespace nubo::win32::testing {

using nubo::test::ReadHostFile;
using nubo::test::WriteHostFile;

// An open stream with the entry record it came with; unlocked when dropped.
class OpenedEntry {
 public:
  OpenedEntry() = default;
  OpenedEntry(const OpenedEntry&) = delete;
  OpenedEntry& operator=(const OpenedEntry&) = delete;
  ~OpenedEntry() { Unlock(); }

  HANDLE stream() const { return stream_; }
  const INTERNET_CACHE_ENTRY_INFOW* info() const {
    return reinterpret_cast<const INTERNET_CACHE_ENTRY_INFOW*>(buffer_.data());
  }
  const std::vector<unsigned char>& buffer() const { return buffer_; }
  bool Unlock() {
    bool ok = stream_ && UnlockUrlCacheEntryStream(stream_, 0);
    stream_ = nullptr;
    return ok;
  }

  // The whole entry from offset 0 in one call, as the shell copies it.
  std::string ReadAll() const {
    std::string bytes(info()->dwSizeLow, '\0');
    DWORD n = info()->dwSizeLow;
    if (!ReadUrlCacheEntryStream(stream_, 0, bytes.data(), &n, 0)) return "<read failed>";
    bytes.resize(n);
    return bytes;
  }

 private:
  friend ::testing::AssertionResult OpenEntry(const std::u16string& url, OpenedEntry* out);
  HANDLE stream_ = nullptr;
  std::vector<unsigned char> buffer_;
};

// The shell's steps: ask for the size with none, then open with a buffer of that size.
inline ::testing::AssertionResult OpenEntry(const std::u16string& url, OpenedEntry* out) {
  DWORD size = 0;
  SetLastError(0xBAD);
  if (RetrieveUrlCacheEntryStreamW(url.c_str(), nullptr, &size, TRUE, 0) != nullptr) {
    return ::testing::AssertionFailure() << "the size query opened a stream";
  }
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return ::testing::AssertionFailure() << "size query left error " << GetLastError();
  }
  // Pointer-aligned, as an allocator would give it.
  out->buffer_.assign(size + sizeof(void*), 0);
  auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(out->buffer_.data());
  out->stream_ = RetrieveUrlCacheEntryStreamW(url.c_str(), info, &size, TRUE, 0);
  if (!out->stream_) return ::testing::AssertionFailure() << "open left error " << GetLastError();
  return ::testing::AssertionSuccess();
}

// Each test gets its own cache folder (not made yet: the first add makes it) under a temporary
// root, and must leave no stream open.
class UrlCacheFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = root_ / "cache";
    setenv("NUBO_URLCACHE_DIR", folder_.c_str(), 1);
    handlesAtStart_ = LiveHandleCount();
  }

  void TearDown() override {
    fault::Reset();
    EXPECT_EQ(LiveHandleCount(), handlesAtStart_) << "a stream was left open";
    unsetenv("NUBO_URLCACHE_DIR");
  }

  static ::testing::AssertionResult Add(const std::u16string& url, const std::string& bytes) {
    if (AddUrlCacheEntryFromBytes(url, bytes.data(), bytes.size())) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "add failed with error " << GetLastError();
  }

  // Names of the files in the cache folder.
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(folder_, ec)) {
      names.push_back(item.path().filename().string());
    }
    return names;
  }

  std::vector<std::string> EntryFileNames() const {
    std::vector<std::string> names;
    for (const std::string& name : FolderNames()) {
      if (name.rfind("entry-", 0) == 0) names.push_back(name);
    }
    return names;
  }

  nubo::test::TempFolder temp_{"nubo-urlcache"};
  const std::filesystem::path root_ = temp_.root();
  std::filesystem::path folder_;
  size_t handlesAtStart_ = 0;
};

}  // namespace nubo::win32::testing
