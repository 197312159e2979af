/*
 * Tests the URL cache through its WinINet calls and a few helpers: adding, finding, opening,
 * reading, unlocking, deleting and listing entries. Opening takes two calls, a size query that
 * fails with ERROR_INSUFFICIENT_BUFFER and a second call with a buffer of that size; the stream
 * returned locks the entry until it is unlocked or its process ends. The fixture compares the
 * number of live handles at the end, so a test must release its streams and other handles before
 * it returns. Child processes and threads use the same folder to check locking and replacement
 * from outside. Where an error is checked, 0xBAD is usually put in the last error first.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "platform/win32/paths.h"
#include "platform/win32/wininet.h"
#include "tests/platform/url_cache_fixture.h"

namespace nubo::win32::testing {
namespace {

// The capital M matters: the look-up test asks for the same URL in other letter cases.
constexpr char16_t kMovieUrl[] = u"http://cdn.example.com/modules/Movie.swf";

// The first call of the size protocol: found entries ask for a buffer, absent ones are not found.
DWORD ProbeError(const std::u16string& url) {
  // A null record with size zero can only be a query, so there is no stream to unlock afterwards.
  // The size it reports is dropped; callers that need it ask again.
  DWORD size = 0;
  SetLastError(0xBAD);
  HANDLE stream = RetrieveUrlCacheEntryStreamW(url.c_str(), nullptr, &size, TRUE, 0);
  EXPECT_EQ(stream, nullptr);
  return GetLastError();
}

// ---- look-up ---------------------------------------------------------------------------------

using UrlCacheLookup = UrlCacheFixture;

TEST_F(UrlCacheLookup, FindsOnlyTheExactUrl) {
  ASSERT_TRUE(Add(kMovieUrl, "movie"));
  // URLs are compared as plain text. Scheme and host in capitals miss, though they would name the
  // same server, and so do a longer, a shorter or a space-led form. Looking up an empty URL is a
  // plain miss, while adding one is an invalid parameter.
  struct Case {
    std::u16string url;
    DWORD error;
  } cases[] = {
      {kMovieUrl, ERROR_INSUFFICIENT_BUFFER},
      {u"http://cdn.example.com/modules/movie.swf", ERROR_FILE_NOT_FOUND},
      {u"HTTP://CDN.EXAMPLE.COM/modules/Movie.swf", ERROR_FILE_NOT_FOUND},
      {u"http://cdn.example.com/modules/Movie.swf/", ERROR_FILE_NOT_FOUND},
      {u"http://cdn.example.com/modules/Movie.sw", ERROR_FILE_NOT_FOUND},
      {u"http://cdn.example.com/modules/Movie.swf?v=2", ERROR_FILE_NOT_FOUND},
      {u" http://cdn.example.com/modules/Movie.swf", ERROR_FILE_NOT_FOUND},
      {u"", ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProbeError(c.url), c.error) << std::string(c.url.begin(), c.url.end());
  }
}

TEST_F(UrlCacheLookup, AbsentCacheFindsNothingAndMakesNoFolder) {
  EXPECT_EQ(ProbeError(kMovieUrl), ERROR_FILE_NOT_FOUND);
  SetLastError(0xBAD);
  EXPECT_FALSE(DeleteUrlCacheEntryW(kMovieUrl));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Starts with one entry, so an empty result shows that the call clears what the caller passed
  // in.
  std::vector<UrlCacheListing> entries{UrlCacheListing{}};
  EXPECT_TRUE(ListUrlCacheEntries(&entries));
  EXPECT_TRUE(entries.empty());
  // Looking up, deleting and listing must not create the folder; the first add does.
  EXPECT_FALSE(std::filesystem::exists(folder_));
}

// URLs are text of any kind: each one must come back with its own bytes, unchanged, and none of
// them may reach the file names or the index's SQL.
TEST_F(UrlCacheLookup, AnyUrlTextKeepsItsOwnEntry) {
  // The texts are chosen to collide or to break out if they were normalised, converted with loss
  // or pasted into SQL or a path. The lone surrogate is not valid UTF-16 and has to come back as
  // it was. The last one holds characters that Windows file names do not allow.
  const std::u16string urls[] = {
      u"http://example.com/caf\u00e9.swf",
      u"http://example.com/cafe\u0301.swf",  // the same text decomposed: another URL
      u"http://example.com/\U0001F600.swf",
      std::u16string(u"http://example.com/lone-") + char16_t(0xD800) + u".swf",
      u"x'); DROP TABLE entries; --",
      u"../../../outside",
      u"/etc/passwd",
      u"a\\b\\c:d*?<>|",
  };
  // All entries are added before the first is read, so one that overwrote another would show the
  // wrong number in its bytes.
  for (size_t i = 0; i < std::size(urls); ++i) {
    ASSERT_TRUE(Add(urls[i], "bytes of " + std::to_string(i))) << i;
  }
  for (size_t i = 0; i < std::size(urls); ++i) {
    OpenedEntry entry;
    ASSERT_TRUE(OpenEntry(urls[i], &entry)) << i;
    EXPECT_EQ(std::u16string(entry.info()->lpszSourceUrlName), urls[i]) << i;
    EXPECT_EQ(entry.ReadAll(), "bytes of " + std::to_string(i)) << i;
  }
  // Only the cache's own names, in the cache folder.
  for (const std::string& name : FolderNames()) {
    // Comparing the start of the name also accepts the side files SQLite keeps next to its
    // database.
    bool own = name.rfind("entry-", 0) == 0 || name.rfind("index.sqlite3", 0) == 0;
    EXPECT_TRUE(own) << name;
  }
  EXPECT_EQ(EntryFileNames().size(), std::size(urls));
  std::vector<std::string> rootNames;
  for (const auto& item : std::filesystem::directory_iterator(root_)) {
    rootNames.push_back(item.path().filename().string());
  }
  // The root holds the cache folder alone, so no URL text put a file beside it.
  EXPECT_EQ(rootNames, std::vector<std::string>{"cache"});
}

TEST_F(UrlCacheLookup, BadArgumentsFailWithoutAStream) {
  DWORD size = 0;
  SetLastError(0xBAD);
  EXPECT_EQ(RetrieveUrlCacheEntryStreamW(nullptr, nullptr, &size, TRUE, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // With the entry present, the missing size pointer is the one reason left for the next call to
  // fail.
  ASSERT_TRUE(Add(kMovieUrl, "movie"));
  SetLastError(0xBAD);
  EXPECT_EQ(RetrieveUrlCacheEntryStreamW(kMovieUrl, nullptr, nullptr, TRUE, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0xBAD);
  EXPECT_FALSE(DeleteUrlCacheEntryW(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0xBAD);
  EXPECT_FALSE(ListUrlCacheEntries(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// ---- the size protocol ------------------------------------------------------------------------

using UrlCacheSizeProtocol = UrlCacheFixture;

TEST_F(UrlCacheSizeProtocol, TooSmallBuffersAreToldTheSizeAndOpenNothing) {
  ASSERT_TRUE(Add(kMovieUrl, "movie bytes"));
  DWORD needed = 0;
  ASSERT_EQ(ProbeError(kMovieUrl), ERROR_INSUFFICIENT_BUFFER);
  // Called again for the size itself, which ProbeError does not hand back.
  RetrieveUrlCacheEntryStreamW(kMovieUrl, nullptr, &needed, TRUE, 0);
  // The record and, after it, the URL text at least.
  std::u16string url(kMovieUrl);
  // The URL has 40 characters, so with its terminator it takes 82 bytes behind the record.
  EXPECT_GE(needed, sizeof(INTERNET_CACHE_ENTRY_INFOW) + (url.size() + 1) * sizeof(WCHAR));

  // The buffer is larger than any size passed below, and its fill value shows whether a refused
  // call wrote to the first byte.
  std::vector<unsigned char> buffer(needed + 64, 0xEE);
  auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
  // One byte cannot hold the record, the second size holds the record without its strings, and the
  // third is a single byte short. The size is copied for each call because the call overwrites it
  // with the size needed.
  for (DWORD tooSmall : {DWORD{1}, DWORD(sizeof(INTERNET_CACHE_ENTRY_INFOW)), needed - 1}) {
    DWORD size = tooSmall;
    SetLastError(0xBAD);
    EXPECT_EQ(RetrieveUrlCacheEntryStreamW(kMovieUrl, info, &size, TRUE, 0), nullptr) << tooSmall;
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << tooSmall;
    EXPECT_EQ(size, needed) << tooSmall;
    EXPECT_EQ(buffer[0], 0xEE) << "a failed call wrote the buffer";
  }
  // A refused open must not leave a handle behind either.
  EXPECT_EQ(LiveHandleCount(), handlesAtStart_);
  // Nothing is locked by the failed calls.
  EXPECT_TRUE(DeleteUrlCacheEntryW(kMovieUrl));
}

TEST_F(UrlCacheSizeProtocol, ExactAndLargerBuffersOpen) {
  ASSERT_TRUE(Add(kMovieUrl, "movie bytes"));
  DWORD needed = 0;
  RetrieveUrlCacheEntryStreamW(kMovieUrl, nullptr, &needed, TRUE, 0);
  for (DWORD extra : {DWORD{0}, DWORD{100}}) {
    // Elements of pointer type give the record its alignment, and the extra one makes up for the
    // division rounding down.
    std::vector<void*> buffer((needed + extra) / sizeof(void*) + 1);
    DWORD size = needed + extra;
    SetLastError(0xBAD);
    HANDLE stream = RetrieveUrlCacheEntryStreamW(
        kMovieUrl, reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data()), &size, TRUE, 0);
    ASSERT_NE(stream, nullptr) << extra;
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // On success too the call writes back the bytes it used: with 100 extra the size still returns
    // as needed.
    EXPECT_EQ(size, needed) << extra;
    EXPECT_TRUE(UnlockUrlCacheEntryStream(stream, 0));
  }
}

TEST_F(UrlCacheSizeProtocol, RecordDescribesTheEntryFromTheSameBuffer) {
  // More than 65535 bytes, so a size cut to 16 bits would read 4464.
  const std::string bytes(70000, 'x');
  ASSERT_TRUE(Add(kMovieUrl, bytes));
  OpenedEntry entry;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &entry));
  const INTERNET_CACHE_ENTRY_INFOW* info = entry.info();
  EXPECT_EQ(info->dwStructSize, sizeof(INTERNET_CACHE_ENTRY_INFOW));
  EXPECT_EQ(info->dwSizeLow, bytes.size());
  EXPECT_EQ(info->dwSizeHigh, 0u);
  EXPECT_EQ(info->CacheEntryType, NORMAL_CACHE_ENTRY);
  // The upper half of a FILETIME steps about every seven minutes since 1601, so zero would mean
  // that the time was not filled in.
  EXPECT_NE(info->LastModifiedTime.dwHighDateTime, 0u);
  EXPECT_EQ(std::u16string(info->lpszSourceUrlName), kMovieUrl);
  // The extension comes without its dot.
  EXPECT_EQ(std::u16string(info->lpszFileExtension), u"swf");
  // Every string lies in the caller's buffer, after the record.
  const auto* begin = entry.buffer().data() + sizeof(INTERNET_CACHE_ENTRY_INFOW);
  // The pointers in the record stay usable as long as this buffer does, which is why OpenedEntry
  // keeps the two together.
  const auto* end = entry.buffer().data() + entry.buffer().size();
  for (const WCHAR* text : {info->lpszSourceUrlName, info->lpszLocalFileName, info->lpszFileExtension}) {
    const auto* at = reinterpret_cast<const unsigned char*>(text);
    EXPECT_TRUE(at >= begin && at < end);
  }
  // The local file name is a Windows path to a file that holds the bytes.
  auto host = HostPathFromWindows(info->lpszLocalFileName);
  // The mapping can fail, and the file is read through its result below.
  ASSERT_TRUE(host.has_value());
  EXPECT_EQ(ReadHostFile(*host), bytes);
}

// ---- reading ------------------------------------------------------------------------------------

using UrlCacheRead = UrlCacheFixture;

TEST_F(UrlCacheRead, ReadsFromAnyLocation) {
  ASSERT_TRUE(Add(kMovieUrl, "0123456789"));
  OpenedEntry entry;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &entry));
  // A read that starts inside the entry but runs past its end is shortened: 10 bytes from 7 give
  // 789 and a count of 3. Starting at the end or far behind it succeeds with a count of 0, so
  // callers recognise the end by the count and not by a failure.
  struct Case {
    DWORD location;
    DWORD len;
    std::string expected;
  } cases[] = {
      {0, 10, "0123456789"}, {0, 4, "0123"}, {3, 4, "3456"}, {7, 10, "789"},
      {9, 1, "9"},           {10, 5, ""},    {200, 5, ""},   {0, 0, ""},
  };
  for (const Case& c : cases) {
    std::string buffer(16, '#');
    // The count goes in as the space offered and comes back as the bytes read, so it is set anew
    // for each case.
    DWORD len = c.len;
    SetLastError(0xBAD);
    ASSERT_TRUE(ReadUrlCacheEntryStream(entry.stream(), c.location, buffer.data(), &len, 0))
        << c.location << "+" << c.len;
    EXPECT_EQ(len, c.expected.size()) << c.location << "+" << c.len;
    EXPECT_EQ(buffer.substr(0, len), c.expected) << c.location << "+" << c.len;
    EXPECT_EQ(buffer.substr(len), std::string(16 - len, '#')) << "wrote past the count";
  }
}

TEST_F(UrlCacheRead, WholeEntryInOneCallFromOffsetZero) {
  std::string bytes;
  // The pattern repeats after 251 bytes, which fits no power-of-two block size, so a block that
  // was repeated or misplaced changes the text. The largest product stays below 2^32.
  for (uint32_t i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>((i * 7919u) % 251));
  ASSERT_TRUE(Add(kMovieUrl, bytes));
  OpenedEntry entry;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &entry));
  EXPECT_EQ(entry.ReadAll(), bytes);
}

TEST_F(UrlCacheRead, EmptyEntryHasSizeZero) {
  ASSERT_TRUE(Add(kMovieUrl, ""));
  OpenedEntry entry;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &entry));
  EXPECT_EQ(entry.info()->dwSizeLow, 0u);
  char byte = '#';
  // One byte is offered, yet the read succeeds with a count of 0: an empty entry is at its end
  // from the start.
  DWORD len = 1;
  EXPECT_TRUE(ReadUrlCacheEntryStream(entry.stream(), 0, &byte, &len, 0));
  EXPECT_EQ(len, 0u);
}

TEST_F(UrlCacheRead, BadArguments) {
  ASSERT_TRUE(Add(kMovieUrl, "0123456789"));
  OpenedEntry entry;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &entry));
  char buffer[4];
  DWORD len = 4;
  SetLastError(0xBAD);
  EXPECT_FALSE(ReadUrlCacheEntryStream(entry.stream(), 0, buffer, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0xBAD);
  EXPECT_FALSE(ReadUrlCacheEntryStream(entry.stream(), 0, nullptr, &len, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // A live handle to another kind of object: finding the handle is not enough, its type has to
  // match as well.
  struct OtherObject : KernelObject {};
  HANDLE other = InsertHandle(std::make_shared<OtherObject>());
  OpenedEntry closed;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &closed));
  // Copied before Unlock, which resets the value held by OpenedEntry.
  HANDLE stale = closed.stream();
  ASSERT_TRUE(closed.Unlock());
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, stale, other}) {
    // Set again on each pass, so an earlier call cannot have left a zero count that would change
    // what is tested.
    len = 4;
    SetLastError(0xBAD);
    EXPECT_FALSE(ReadUrlCacheEntryStream(bad, 0, buffer, &len, 0)) << bad;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << bad;
  }
  // The fixture counts this handle as well and would report it as an open stream.
  RemoveHandle(other);
}

TEST_F(UrlCacheRead, FaultPointFailsOneRead) {
  ASSERT_TRUE(Add(kMovieUrl, "0123456789"));
  OpenedEntry entry;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &entry));
  // Armed for the next read alone; the ReadAll below has to work again on the same stream.
  fault::Arm(fault::Call::ReadUrlCacheEntryStream, 1, fault::Effect::Fail, ERROR_READ_FAULT);
  char buffer[10];
  DWORD len = 10;
  SetLastError(0xBAD);
  EXPECT_FALSE(ReadUrlCacheEntryStream(entry.stream(), 0, buffer, &len, 0));
  EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
  EXPECT_EQ(entry.ReadAll(), "0123456789");  // fired once
}

TEST_F(UrlCacheRead, ShortFaultReadsPartAndSucceeds) {
  ASSERT_TRUE(Add(kMovieUrl, "0123456789"));
  OpenedEntry entry;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &entry));
  // The short effect halves the read, 5 of 10 bytes, and still reports success. Code that ignores
  // the returned count would take the rest of its buffer for data.
  fault::Arm(fault::Call::ReadUrlCacheEntryStream, 1, fault::Effect::Short);
  char buffer[10];
  DWORD len = 10;
  EXPECT_TRUE(ReadUrlCacheEntryStream(entry.stream(), 0, buffer, &len, 0));
  EXPECT_EQ(std::string(buffer, len), "01234");
}

// ---- locking and deleting
// ------------------------------------------------------------------------

using UrlCacheLock = UrlCacheFixture;

TEST_F(UrlCacheLock, DeleteRefusedWhileAStreamIsOpen) {
  ASSERT_TRUE(Add(kMovieUrl, "movie"));
  OpenedEntry entry;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &entry));
  // A stream opened by this same process blocks the delete just as a foreign one does.
  SetLastError(0xBAD);
  EXPECT_FALSE(DeleteUrlCacheEntryW(kMovieUrl));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The refused delete leaves both the open stream and the index entry as they were.
  EXPECT_EQ(entry.ReadAll(), "movie");
  EXPECT_EQ(ProbeError(kMovieUrl), ERROR_INSUFFICIENT_BUFFER);  // still there

  ASSERT_TRUE(entry.Unlock());
  SetLastError(0xBAD);
  EXPECT_TRUE(DeleteUrlCacheEntryW(kMovieUrl));
  EXPECT_EQ(ProbeError(kMovieUrl), ERROR_FILE_NOT_FOUND);
  // Deleting removes the data file too, not just the index entry.
  EXPECT_TRUE(EntryFileNames().empty());
  SetLastError(0xBAD);
  EXPECT_FALSE(DeleteUrlCacheEntryW(kMovieUrl));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(UrlCacheLock, EveryOpenStreamHoldsTheEntry) {
  ASSERT_TRUE(Add(kMovieUrl, "movie"));
  OpenedEntry first, second;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &first));
  ASSERT_TRUE(OpenEntry(kMovieUrl, &second));
  // One stream is still open after this, so the entry has to stay locked: the lock lasts until the
  // last stream is gone.
  ASSERT_TRUE(first.Unlock());
  SetLastError(0xBAD);
  EXPECT_FALSE(DeleteUrlCacheEntryW(kMovieUrl));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(second.Unlock());
  EXPECT_TRUE(DeleteUrlCacheEntryW(kMovieUrl));
}

TEST_F(UrlCacheLock, LockedEntryIsNotReplacedAndKeepsItsBytes) {
  ASSERT_TRUE(Add(kMovieUrl, "old bytes"));
  OpenedEntry entry;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &entry));
  // Differs from the old text in length as well (17 bytes against 9), so both the size in the
  // record and the bytes show which version is stored.
  const std::string newer = "new bytes, longer";
  SetLastError(0xBAD);
  EXPECT_FALSE(AddUrlCacheEntryFromBytes(kMovieUrl, newer.data(), newer.size()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(entry.ReadAll(), "old bytes");
  ASSERT_TRUE(entry.Unlock());

  // The add that was refused above succeeds once the stream is unlocked.
  ASSERT_TRUE(Add(kMovieUrl, newer));
  OpenedEntry replaced;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &replaced));
  EXPECT_EQ(replaced.info()->dwSizeLow, newer.size());
  EXPECT_EQ(replaced.ReadAll(), newer);
  EXPECT_EQ(EntryFileNames().size(), 1u) << "the old entry's file stayed behind";
}

TEST_F(UrlCacheLock, UnlockedStreamIsInvalidAfterwards) {
  ASSERT_TRUE(Add(kMovieUrl, "movie"));
  OpenedEntry entry;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &entry));
  // Unlock clears the value inside OpenedEntry, so a copy is needed to try the old handle again.
  HANDLE stream = entry.stream();
  SetLastError(0xBAD);
  ASSERT_TRUE(entry.Unlock());
  // A successful unlock resets the last error, so 0xBAD must be gone.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  SetLastError(0xBAD);
  EXPECT_FALSE(UnlockUrlCacheEntryStream(stream, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A fresh stream never gets the old value back.
  OpenedEntry again;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &again));
  // Code that kept a closed handle by mistake gets an error this way instead of reaching somebody
  // else's stream.
  EXPECT_NE(again.stream(), stream);
}

TEST_F(UrlCacheLock, UnlockLeavesOtherHandlesAlone) {
  struct OtherObject : KernelObject {};
  // Live but not a cache stream: unlock must refuse it and also leave it open, which the look-up
  // after the loop checks.
  HANDLE other = InsertHandle(std::make_shared<OtherObject>());
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, other}) {
    SetLastError(0xBAD);
    EXPECT_FALSE(UnlockUrlCacheEntryStream(bad, 0)) << bad;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << bad;
  }
  EXPECT_NE(LookupHandle(other), nullptr) << "unlock closed a handle of another kind";
  RemoveHandle(other);
}

// A child process opens a stream and signals; `end` then ends it (normally or by a kill).
class StreamHolder {
 public:
  // Returns after the child has reported, so the lock is already held, or known to have failed,
  // when the test goes on.
  explicit StreamHolder(const std::u16string& url) {
    // Two pipes: through ready the child reports its result, and release keeps it waiting until
    // the parent closes its end.
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // Without this the child would hold a write end of its own pipe, and its read below would
      // not see the end when the parent closes.
      close(release[1]);
      DWORD size = 0;
      RetrieveUrlCacheEntryStreamW(url.c_str(), nullptr, &size, TRUE, 0);
      std::vector<void*> buffer(size / sizeof(void*) + 1);
      HANDLE stream = RetrieveUrlCacheEntryStreamW(
          url.c_str(), reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data()), &size, TRUE, 0);
      char status = stream ? 'L' : 'E';
      if (write(ready[1], &status, 1) != 1) _exit(3);
      char ignored;
      // Nothing is ever written to this pipe; the read returns when the parent closes its end or
      // ends itself.
      while (read(release[0], &ignored, 1) > 0) {
      }
      _exit(0);  // without unlocking: the process's end must release the lock
    }
    // Closed so that a child that dies before reporting gives the read below an end of file
    // instead of blocking it.
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char status = 0;
    // True when the child reported L, that is, when its second call returned a stream.
    locked_ = read(ready[0], &status, 1) == 1 && status == 'L';
    close(ready[0]);
  }
  ~StreamHolder() { End(false); }

  bool locked() const { return pid_ > 0 && locked_; }

  void End(bool kill) {
    // Makes a second call harmless: the test ends the child and the destructor calls End again. It
    // also keeps a failed fork's -1 away from kill, where it would mean every process that may be
    // signalled.
    if (pid_ <= 0) return;
    // The parameter hides the function of the same name, hence the leading colons.
    if (kill) ::kill(pid_, SIGKILL);
    // Ends the child's read, so a child that was not killed leaves its loop and exits.
    close(release_);
    int status = 0;
    // Waits until the child is really gone. Without it the delete that follows could run while the
    // lock is still held.
    waitpid(pid_, &status, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

TEST_F(UrlCacheLock, LockHoldsAcrossProcessesAndEndsWithTheHolder) {
  // The first pass ends the holder normally and the second kills it; in neither does the child
  // unlock its stream.
  for (bool crash : {false, true}) {
    ASSERT_TRUE(Add(kMovieUrl, "movie"));
    StreamHolder holder(kMovieUrl);
    ASSERT_TRUE(holder.locked()) << "crash=" << crash;
    SetLastError(0xBAD);
    EXPECT_FALSE(DeleteUrlCacheEntryW(kMovieUrl)) << "crash=" << crash;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "crash=" << crash;
    std::vector<UrlCacheListing> entries;
    ASSERT_TRUE(ListUrlCacheEntries(&entries));
    ASSERT_EQ(entries.size(), 1u);
    // The listing reports a lock held by another process too.
    EXPECT_TRUE(entries[0].inUse);

    holder.End(crash);
    EXPECT_TRUE(DeleteUrlCacheEntryW(kMovieUrl)) << "crash=" << crash << " error " << GetLastError();
  }
}

// ---- the store --------------------------------------------------------------------------------

using UrlCacheStore = UrlCacheFixture;

TEST_F(UrlCacheStore, EntriesAddedByAnotherProcessAreSeenAndTheOtherWayRound) {
  ASSERT_TRUE(Add(u"http://a/parent", "from the parent"));
  // The child gets a copy of the environment and so uses the same cache folder.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OpenedEntry entry;
    // The child cannot report through the parent's test result, so it gathers its checks in two
    // flags and returns them as its exit code.
    bool seen = OpenEntry(u"http://a/parent", &entry) && entry.ReadAll() == "from the parent";
    entry.Unlock();
    bool added = AddUrlCacheEntryFromBytes(u"http://a/child", "from the child", 14);
    // Leaves at once, without running the remaining tests or the fixture's destructors a second
    // time in the child.
    _exit(seen && added ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Checked first because the exit code means something only for a process that exited by itself.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  OpenedEntry entry;
  ASSERT_TRUE(OpenEntry(u"http://a/child", &entry));
  EXPECT_EQ(entry.ReadAll(), "from the child");
}

TEST_F(UrlCacheStore, AddFromAHostFile) {
  WriteHostFile(root_ / "source.swf", "file bytes");
  // The source is a host path, unlike the Windows paths most of these calls deal in.
  ASSERT_TRUE(AddUrlCacheEntryFromFile(kMovieUrl, (root_ / "source.swf").string()));
  OpenedEntry entry;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &entry));
  EXPECT_EQ(entry.ReadAll(), "file bytes");
}

TEST_F(UrlCacheStore, FailedAddsLeaveNoEntryAndNoFiles) {
  // The source also picks the function: with an empty one the entry is added from bytes. The dot
  // names the root folder itself, which exists but is no file, hence access denied instead of not
  // found.
  struct Case {
    const char* what;
    std::u16string url;
    std::string source;  // empty: add from bytes
    DWORD error;
  } cases[] = {
      {"missing file", kMovieUrl, "missing.swf", ERROR_FILE_NOT_FOUND},
      {"a folder", kMovieUrl, ".", ERROR_ACCESS_DENIED},
      {"empty url", u"", "", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0xBAD);
    BOOL ok = c.source.empty() ? AddUrlCacheEntryFromBytes(c.url, "x", 1)
                               : AddUrlCacheEntryFromFile(c.url, (root_ / c.source).string());
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  SetLastError(0xBAD);
  // A null pointer is refused when the length says that there is data behind it.
  EXPECT_FALSE(AddUrlCacheEntryFromBytes(kMovieUrl, nullptr, 4));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ProbeError(kMovieUrl), ERROR_FILE_NOT_FOUND);
  // A failed add may leave the index behind, but neither a data file nor a staged one.
  for (const std::string& name : FolderNames()) {
    EXPECT_EQ(name.rfind("index.sqlite3", 0), 0u) << "left behind: " << name;
  }
}

// A process that holds an OFD lock on a file until it is killed, as an add in progress holds its
// staged file.
class LockHolder {
 public:
  // As in StreamHolder, the constructor waits for the child's report before it returns.
  explicit LockHolder(const std::filesystem::path& path) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // Opened in the child on purpose. An OFD lock belongs to the open file description, so a
      // descriptor shared with the parent would keep the lock alive after the child's death.
      int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
      // Zeroed fields make the lock cover the whole file, since length 0 reaches to the end, and
      // set the process id to 0, which OFD locks demand.
      struct flock lock = {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      // This form does not wait: if the file is already locked the child reports E.
      char status = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'L' : 'E';
      if (write(ready[1], &status, 1) != 1) _exit(3);
      // Sleeps with the file open until it is killed; the kernel then closes the file and drops
      // the lock.
      for (;;) pause();
    }
    close(ready[1]);
    char status = 0;
    locked_ = pid_ > 0 && read(ready[0], &status, 1) == 1 && status == 'L';
    close(ready[0]);
  }
  ~LockHolder() { Kill(); }
  bool locked() const { return locked_; }
  void Kill() {
    // Lets the destructor run after an explicit Kill, and keeps -1 from reaching kill.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // When this returns the child is gone and its lock with it, so a sweep right after Kill can
    // count on that.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
};

// A killed "nubo-urlcache add" left its .staging-* file for ever (1.3 GB in one run).
TEST_F(UrlCacheStore, TemporariesOfDeadAddsAreSweptByTheNextOpenAndAdd) {
  // The first add also creates the folder into which the staged files are put below.
  ASSERT_TRUE(Add(kMovieUrl, "movie"));
  struct Case {
    const char* what;
    std::function<void()> next;  // the call that sweeps
  } cases[] = {
      {"the next add", [] { EXPECT_TRUE(AddUrlCacheEntryFromBytes(u"http://a/next", "n", 1)); }},
      {"the next stream open",
       [] {
         OpenedEntry entry;
         EXPECT_TRUE(OpenEntry(kMovieUrl, &entry));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Three staged files in different states: one that nobody locked, one with a living holder and
    // one whose holder is killed before the sweep. A lock, not age or name, has to decide which of
    // them stays.
    const std::filesystem::path dead = folder_ / ".staging-dead01", live = folder_ / ".staging-live01",
                                killed = folder_ / ".staging-kill01";
    for (const auto& path : {dead, live, killed}) WriteHostFile(path, std::string(4096, 's'));
    LockHolder adding(live), dying(killed);
    ASSERT_TRUE(adding.locked());
    ASSERT_TRUE(dying.locked());
    // Killed before the sweep, as when an add is interrupted halfway.
    dying.Kill();

    c.next();

    EXPECT_FALSE(std::filesystem::exists(dead)) << "no process held it";
    EXPECT_FALSE(std::filesystem::exists(killed)) << "its holder died";
    EXPECT_TRUE(std::filesystem::exists(live)) << "an add in progress holds it";
    // The live file has to be cleared by hand, so that the next case starts with the same three
    // files.
    adding.Kill();
    std::filesystem::remove(live);
  }
  OpenedEntry entry;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &entry));
  // The sweep must leave finished entries alone.
  EXPECT_EQ(entry.ReadAll(), "movie");
}

TEST_F(UrlCacheStore, ListShowsEveryEntryInOrder) {
  ASSERT_TRUE(Add(u"http://a/1", "one"));
  ASSERT_TRUE(Add(u"http://a/2", "second"));
  ASSERT_TRUE(Add(u"http://a/3", ""));
  // Keeps the second entry locked while listing, so that exactly one of the three is in use.
  OpenedEntry held;
  ASSERT_TRUE(OpenEntry(u"http://a/2", &held));
  std::vector<UrlCacheListing> entries;
  ASSERT_TRUE(ListUrlCacheEntries(&entries));
  ASSERT_EQ(entries.size(), 3u);
  const struct {
    std::u16string url;
    ULONGLONG size;
    bool inUse;
    std::string bytes;
  } expected[] = {{u"http://a/1", 3, false, "one"}, {u"http://a/2", 6, true, "second"}, {u"http://a/3", 0, false, ""}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].url, expected[i].url) << i;
    EXPECT_EQ(entries[i].size, expected[i].size) << i;
    EXPECT_EQ(entries[i].inUse, expected[i].inUse) << i;
    // The listing gives host paths, so the file can be read without mapping a Windows path first.
    EXPECT_EQ(ReadHostFile(entries[i].hostFile), expected[i].bytes) << i;
  }
}

TEST_F(UrlCacheStore, EntryWhoseFileVanishedIsNotFoundAndCanBeDeleted) {
  ASSERT_TRUE(Add(kMovieUrl, "movie"));
  // Removes the data files and leaves the index, as when somebody clears files by hand.
  for (const std::string& name : EntryFileNames()) std::filesystem::remove(folder_ / name);
  // The size query is answered from the index without needing the file, so the loss shows up in
  // the second call.
  EXPECT_EQ(ProbeError(kMovieUrl), ERROR_INSUFFICIENT_BUFFER);  // the index still has it
  // Far more than the record needs, so the open cannot fail for lack of space.
  std::vector<void*> buffer(1024);
  DWORD size = 1024 * sizeof(void*);
  SetLastError(0xBAD);
  EXPECT_EQ(RetrieveUrlCacheEntryStreamW(kMovieUrl, reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data()), &size,
                                         TRUE, 0),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Deleting accepts that the file is already gone; otherwise such an entry would stay in the
  // index.
  EXPECT_TRUE(DeleteUrlCacheEntryW(kMovieUrl));
  EXPECT_EQ(ProbeError(kMovieUrl), ERROR_FILE_NOT_FOUND);
}

TEST_F(UrlCacheStore, DamagedIndexFailsCleanly) {
  ASSERT_TRUE(Add(kMovieUrl, "movie"));
  // The side files go too, so that SQLite does not find a journal of the old database next to the
  // new file.
  for (const std::string& name : FolderNames()) {
    if (name.rfind("index.sqlite3", 0) == 0) std::filesystem::remove(folder_ / name);
  }
  // A page full of J lacks the header SQLite expects, so the file is there but is no database.
  WriteHostFile(folder_ / "index.sqlite3", std::string(4096, 'J'));
  EXPECT_EQ(ProbeError(kMovieUrl), ERROR_INTERNET_INTERNAL_ERROR);
  SetLastError(0xBAD);
  // The error stays the same from call to call: the damaged index is neither taken for an empty
  // cache nor quietly replaced by a new one.
  EXPECT_FALSE(DeleteUrlCacheEntryW(kMovieUrl));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INTERNAL_ERROR);
  SetLastError(0xBAD);
  EXPECT_FALSE(AddUrlCacheEntryFromBytes(kMovieUrl, "x", 1));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INTERNAL_ERROR);
}

TEST_F(UrlCacheStore, ThreadsAddingAtOnceLoseNothing) {
  constexpr int kThreads = 4, kEach = 15;
  std::vector<std::thread> threads;
  // Counted by hand and checked after the join, so the threads themselves make no test assertions.
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kEach; ++i) {
        std::string text = std::to_string(t) + "/" + std::to_string(i);
        // Thread and number make the URLs distinct, so no add can be refused because of a lock on
        // its entry.
        std::u16string url = u"http://threads/" + std::u16string(text.begin(), text.end());
        if (!AddUrlCacheEntryFromBytes(url, text.data(), text.size())) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  std::vector<UrlCacheListing> entries;
  ASSERT_TRUE(ListUrlCacheEntries(&entries));
  // 4 threads with 15 adds each, so 60 entries.
  EXPECT_EQ(entries.size(), size_t{kThreads * kEach});
  for (const UrlCacheListing& listing : entries) {
    std::string text(listing.url.begin() + 15, listing.url.end());
    EXPECT_EQ(ReadHostFile(listing.hostFile), text);
  }
}

// A reader racing a writer that keeps replacing the entry sees one whole version or the other.
TEST_F(UrlCacheStore, ReadersNeverSeePartOfAReplacement) {
  // The versions differ in letter and in length, so a mixture, a cut text or the wrong size
  // matches neither.
  const std::string versions[] = {std::string(50000, 'A'), std::string(80000, 'B')};
  ASSERT_TRUE(Add(kMovieUrl, versions[0]));
  std::atomic<bool> writing{true};
  std::atomic<int> writerErrors{0}, last{0};
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) {
      const std::string& bytes = versions[i % 2];
      // Refused while the reader holds a stream: that is the lock working.
      if (AddUrlCacheEntryFromBytes(kMovieUrl, bytes.data(), bytes.size())) {
        // Notes accepted replacements only; a refused one leaves the stored version as it was. The
        // start value 0 stands for the version added before the thread began.
        last = i % 2;
      } else if (GetLastError() != ERROR_ACCESS_DENIED) {
        ++writerErrors;
      }
    }
    writing = false;
  });
  int reads = 0;
  // The second condition forces at least one read, even if the writer has finished before the loop
  // starts.
  while (writing || reads == 0) {
    // Declared inside the loop, so the stream is unlocked at the end of each pass and the writer
    // gets its chance.
    OpenedEntry entry;
    ASSERT_TRUE(OpenEntry(kMovieUrl, &entry));
    std::string bytes = entry.ReadAll();
    ASSERT_TRUE(bytes == versions[0] || bytes == versions[1])
        << "read " << bytes.size() << " bytes of size " << entry.info()->dwSizeLow;
    ++reads;
  }
  // Joined before the last version is compared, so no replacement is still under way.
  writer.join();
  EXPECT_EQ(writerErrors.load(), 0);
  OpenedEntry entry;
  ASSERT_TRUE(OpenEntry(kMovieUrl, &entry));
  EXPECT_EQ(entry.ReadAll(), versions[last]) << "the last replacement was lost";
  // Whatever the number of replacements, one data file is left.
  EXPECT_EQ(EntryFileNames().size(), 1u);
}

// ---- where the cache lives ----------------------------------------------------------------------

class UrlCacheSetting : public UrlCacheFixture {
 protected:
  // Copies the values, because later setenv calls may overwrite the text getenv points to. An
  // unset variable is stored as nullopt, so it can be told from an empty one.
  void SetUp() override {
    UrlCacheFixture::SetUp();
    for (const char* name : {"XDG_CACHE_HOME", "HOME"}) {
      const char* value = getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  // Unsets again what was unset before; giving it an empty value would not be the same. The base
  // class clears the cache folder variable itself.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    UrlCacheFixture::TearDown();
  }
  // No value removes the variable, while an empty string leaves it set and empty; the cases below
  // depend on that difference.
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(UrlCacheSetting, FolderFollowsTheSettingAtEveryCall) {
  // The cache's own variable comes first and is taken as it stands. Next comes an absolute
  // XDG_CACHE_HOME with /nubo/urlcache added, then HOME with /.cache/nubo/urlcache. A relative
  // XDG_CACHE_HOME is passed over, so that case ends under HOME.
  struct Case {
    std::optional<std::string> dir, xdg, home;
    std::string expected;
  } cases[] = {
      {"/srv/c", "/x", "/h", "/srv/c"},
      {std::nullopt, "/x", "/h", "/x/nubo/urlcache"},
      {"", "/x", "/h", ""},  // set but empty: no folder, not the default one
      {std::nullopt, "relative", "/h", "/h/.cache/nubo/urlcache"},
      {std::nullopt, std::nullopt, "/h", "/h/.cache/nubo/urlcache"},
  };
  for (const Case& c : cases) {
    Set("NUBO_URLCACHE_DIR", c.dir);
    Set("XDG_CACHE_HOME", c.xdg);
    Set("HOME", c.home);
    // Asked again after each change within one process, so a folder remembered from the first call
    // would fail here.
    EXPECT_EQ(UrlCacheDirectory(), c.expected);
  }
}

TEST_F(UrlCacheSetting, AnEmptySettingIsNoFolderAtAll) {
  // Gives the default a usable place, so falling back to it would leave a folder behind that the
  // last check finds.
  setenv("XDG_CACHE_HOME", (root_ / "xdg").c_str(), 1);
  setenv("NUBO_URLCACHE_DIR", "", 1);
  SetLastError(0xBAD);
  EXPECT_FALSE(AddUrlCacheEntryFromBytes(kMovieUrl, "x", 1));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Even a look-up says that the path is missing, not the file: with no folder there is no cache
  // to search.
  EXPECT_EQ(ProbeError(kMovieUrl), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(root_ / "xdg"));
}

// A set folder was made with every missing parent, anywhere.
TEST_F(UrlCacheSetting, OnlyTheCacheFolderItselfIsMade) {
  // In the first case two parents are missing, in the second the parent is a file, and in the
  // third it exists, so one folder has to be made.
  struct Case {
    std::filesystem::path folder;
    DWORD error;  // ERROR_SUCCESS: made
  } cases[] = {
      {root_ / "missing" / "deeper" / "cache", ERROR_PATH_NOT_FOUND},
      {root_ / "plain-file" / "cache", ERROR_PATH_NOT_FOUND},
      {root_ / "made", ERROR_SUCCESS},
  };
  // Has to exist before the loop, or the second case would just be another missing parent.
  WriteHostFile(root_ / "plain-file", "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.string());
    setenv("NUBO_URLCACHE_DIR", c.folder.c_str(), 1);
    SetLastError(0xBAD);
    // The comparison with TRUE turns the BOOL into a bool that can be compared with the expected
    // outcome.
    EXPECT_EQ(AddUrlCacheEntryFromBytes(kMovieUrl, "x", 1) == TRUE, c.error == ERROR_SUCCESS);
    if (c.error != ERROR_SUCCESS) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(std::filesystem::is_directory(c.folder), c.error == ERROR_SUCCESS);
  }
  // The failed add must not leave part of the path behind either.
  EXPECT_FALSE(std::filesystem::exists(root_ / "missing"));
}

TEST_F(UrlCacheSetting, EachFolderIsACacheOfItsOwn) {
  std::string first = (root_ / "first").string(), second = (root_ / "second").string();
  setenv("NUBO_URLCACHE_DIR", first.c_str(), 1);
  ASSERT_TRUE(Add(kMovieUrl, "first"));
  setenv("NUBO_URLCACHE_DIR", second.c_str(), 1);
  // The URL is stored in the first folder, so finding it here would mean that the index of the
  // earlier folder was still in use.
  EXPECT_EQ(ProbeError(kMovieUrl), ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(Add(kMovieUrl, "second"));
  setenv("NUBO_URLCACHE_DIR", first.c_str(), 1);
  OpenedEntry entry;
  // Back in the first folder the entry has its old bytes: the add to the second did not reach it.
  ASSERT_TRUE(OpenEntry(kMovieUrl, &entry));
  EXPECT_EQ(entry.ReadAll(), "first");
}

TEST_F(UrlCacheSetting, DefaultFolderIsMadeUnderTheCacheHome) {
  unsetenv("NUBO_URLCACHE_DIR");
  setenv("XDG_CACHE_HOME", (root_ / "xdg").c_str(), 1);
  // Unlike a folder set by the variable, the default one is made along with its parents: xdg does
  // not exist yet at this point.
  ASSERT_TRUE(Add(kMovieUrl, "movie"));
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "xdg" / "nubo" / "urlcache"));
  auto perms = std::filesystem::status(root_ / "xdg" / "nubo" / "urlcache").permissions();
  // Full rights for the owner and none for group and others, that is, mode 0700.
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  EXPECT_EQ(ProbeError(kMovieUrl), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
}  // namespace nubo::win32::testing
