// A test of the services gets a folder of its own that holds everything they touch: the URL cache,
// the drive folders (so C:\app\ is a folder of the test), the temporary folder and the current
// directory. The process-wide paths name C:\app\ and are put back afterwards, like the layer's
// faults.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/fault.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/wininet.h"
#include "services/process_state.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace services_test {

namespace fs = std::filesystem;

using nubo::test::ReadHostFile;
using nubo::test::WriteHostFile;

using nubo::test::WaitUntil;

// The bytes of a host file once another process has made it; none when it never appears.
inline std::optional<std::string> ReadHostOnceMade(const fs::path& path) {
  if (!WaitUntil([&] { return fs::exists(path); })) return std::nullopt;
  return ReadHostFile(path);
}

// A shell script that the layer can start as a program.
inline void WriteProgram(const fs::path& path, const std::string& body) {
  WriteHostFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

using nubo::test::HostNames;

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "tmp");
    fs::create_directories(root / "cwd");
    setenv("NUBO_URLCACHE_DIR", (root / "cache").c_str(), 1);
    setenv("NUBO_DRIVE_ROOT", (root / "drives").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    WCHAR current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    savedCurrentDirectory = current;
    ASSERT_TRUE(SetCurrentDirectoryW(nubo::win32::WindowsPathFromHost((root / "cwd").string()).c_str()));
    saved = {exePath, appDir, updateDir, updatePending, restartAfterUpdate};
    exePath = u"C:\\app\\nubocontainer.exe";
    appDir = u"C:\\app\\";
    updateDir = u"C:\\app\\update\\";
    updatePending = false;
    restartAfterUpdate = false;
    nubo::win32::fault::Reset();
  }

  void TearDown() override {
    nubo::win32::fault::Reset();
    exePath = saved.exePath;
    appDir = saved.appDir;
    updateDir = saved.updateDir;
    updatePending = saved.updatePending;
    restartAfterUpdate = saved.restartAfterUpdate;
    SetCurrentDirectoryW(savedCurrentDirectory.c_str());
    unsetenv("NUBO_URLCACHE_DIR");
    unsetenv("NUBO_DRIVE_ROOT");
    unsetenv("TMPDIR");
  }

  // The host folder of a path on drive C: ("app\\update" is C:\app\update).
  fs::path OnC(const std::string& relative) const {
    std::string path = relative;
    std::replace(path.begin(), path.end(), '\\', '/');
    return root / "drives" / "c" / path;
  }

  static ::testing::AssertionResult Cache(const std::u16string& url, const std::string& bytes) {
    if (nubo::win32::AddUrlCacheEntryFromBytes(url, bytes.data(), bytes.size())) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "could not add a cache entry: error " << GetLastError();
  }

  static std::vector<std::u16string> CachedUrls() {
    std::vector<nubo::win32::UrlCacheListing> entries;
    std::vector<std::u16string> urls;
    if (!nubo::win32::ListUrlCacheEntries(&entries)) return {u"<listing failed>"};
    for (const auto& entry : entries) urls.push_back(entry.url);
    return urls;
  }

  nubo::test::TempFolder folder{"nubo-services"};
  const fs::path root = folder.root();

 private:
  struct Saved {
    std::u16string exePath, appDir, updateDir;
    bool updatePending = false, restartAfterUpdate = false;
  } saved;
  std::u16string savedCurrentDirectory;
};

}  // namespace services_test
