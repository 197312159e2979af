// The URL-cache calls of the movie: presence, the copy over the main module (never left
// half-written), and removal of comma-separated entries; through the router's rows and directly.
#include "services/browser_cache.h"

#include <gtest/gtest.h>

#include "bridge/invoke_xml.h"
#include "platform/win32/handles.h"
#include "router/call_router.h"
#include "platform/win32/utf.h"
#include "tests/services/services_fixture.h"
#include "tests/support/host_files.h"
#include "tests/support/other_process.h"

namespace {

using namespace services_test;
using Strings = std::vector<std::u16string>;
using nubo::win32::fault::Call;
using nubo::win32::fault::Effect;

// The address carries mixed case and a query string because the presence test varies each of them
// in turn and expects no match.
constexpr const char16_t* kUrl = u"http://cdn.example/modules/Kestrel.swf?v=2";
const std::string kOldModule = "old module bytes";
// Holds 3012 bytes: 12 counted ones and then 3000 of 'x'. The explicit 12 is needed, since a plain
// literal would end at the NUL after "new". With the NUL and the CR LF inside, a copy that stops
// at a terminator or translates line ends fails the comparison.
const std::string kNewModule = std::string("new\0module\r\n", 12) + std::string(3000, 'x');

// Records what reaches the host callback and answers with a marker.
struct Host {
  std::vector<ExternalCall> calls;
  static bool Callback(void* data, ExternalCall& call) {
    // The user data must point to a Host that outlives the routed call. The call is recorded
    // before its result is set, so the copy shows it as it arrived.
    static_cast<Host*>(data)->calls.push_back(call);
    // The marker differs from "true", "false" and the empty answer, so a test can tell that the
    // host's answer came back and not a service's.
    call.result = u"from host";
    return true;
  }
};

class BrowserCache : public ServicesTest {
 protected:
  // The handle count is taken last, so that handles already open after the set-up are not held
  // against the test.
  void SetUp() override {
    ServicesTest::SetUp();
    WriteHostFile(Module(), kOldModule);
    handlesAtStart = nubo::win32::LiveHandleCount();
  }
  // The count is checked with EXPECT, not ASSERT, so the base class still tears down after a leak
  // is found. A test must close every handle it opens itself before it ends.
  void TearDown() override {
    EXPECT_EQ(nubo::win32::LiveHandleCount(), handlesAtStart) << "a stream or file was left open";
    ServicesTest::TearDown();
  }

  fs::path Module() const { return OnC("app/flashModules/Kestrel.swf"); }
  // Sends the call as the XML text a movie would send, so argument parsing and the name look-up
  // are tested along with the service. It uses the fixture's context, which has no host callback
  // unless the test sets one.
  std::u16string Route(const std::u16string& name, const Strings& arguments) {
    return CallRouter::Route(BuildInvokeXml(name, arguments), context);
  }
  // The old module is whole and nothing else was left beside it.
  ::testing::AssertionResult OldModuleWhole() const {
    if (ReadHostFile(Module()) != kOldModule) return ::testing::AssertionFailure() << "the old module was changed";
    // The whole listing is compared, so an extra file of whatever name fails the check, not just
    // one that looks like a temporary.
    if (HostNames(Module().parent_path()) != std::vector<std::string>{"Kestrel.swf"}) {
      return ::testing::AssertionFailure() << "a temporary file was left beside the module";
    }
    return ::testing::AssertionSuccess();
  }

  BridgeContext context;
  size_t handlesAtStart = 0;
};

TEST_F(BrowserCache, PresenceIsByExactUrl) {
  ASSERT_TRUE(Cache(kUrl, "bytes"));
  ASSERT_TRUE(Cache(u"http://cdn.example/empty", ""));
  const struct {
    const char* what;
    std::u16string url;
    bool present;
  } cases[] = {
      {"the cached URL", kUrl, true},
      {"an empty entry is an entry", u"http://cdn.example/empty", true},
      {"another URL", u"http://cdn.example/other.swf", false},
      {"the URL in other case", u"HTTP://CDN.EXAMPLE/MODULES/KESTREL.SWF?V=2", false},
      {"the URL without its query", u"http://cdn.example/modules/Kestrel.swf", false},
      {"no URL", u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsCacheEntryPresent(c.url), c.present);
    // The router must give the same answer as the direct call, as the words "true" and "false".
    EXPECT_EQ(Route(u"isExistsCacheFile", {c.url}), c.present ? u"true" : u"false");
  }
  EXPECT_EQ(Route(u"isExistsCacheFile", {}), u"false") << "a call without a URL asks about nothing";
  // A locked entry refuses removal, so a successful removal proves that the look-ups above
  // released it.
  EXPECT_TRUE(RemoveCacheEntry(kUrl)) << "the look-up left the entry locked";
}

TEST_F(BrowserCache, AnEmptyCacheHoldsNothing) {
  EXPECT_EQ(Route(u"isExistsCacheFile", {kUrl}), u"false");
  EXPECT_FALSE(fs::exists(root / "cache")) << "asking made the cache folder";
}

struct CopyCase {
  const char* what;
  std::u16string path;            // the call's second argument
  std::vector<std::string> dirs;  // folders on C: before the call
  // Whether the copy goes through. If not, the answer is empty and the old module stays.
  bool replaced;
  std::string madeDirectory;  // host folder (under the test root) made by the call, if any
};

// The second argument only names a directory to make sure of; the bytes go to the main module
// whatever it says. The directory is the part before the last backslash, and one level at most is
// made: C:\data can be created, but C:\missing\deeper cannot while C:\missing is absent. Without a
// backslash the whole text is the directory, so "new.swf" becomes a folder under the current one.
TEST_F(BrowserCache, CopyReplacesTheMainModuleAfterMakingSureOfTheDirectory) {
  const CopyCase cases[] = {
      {"an existing directory", u"C:\\data\\new.swf", {"data"}, true, ""},
      {"a directory one level down is made", u"C:\\data\\new.swf", {}, true, "drives/c/data"},
      {"a missing grandparent stops it", u"C:\\missing\\deeper\\new.swf", {}, false, ""},
      {"a path without backslash names a directory here", u"new.swf", {}, true, "cwd/new.swf"},
      {"an empty path names no directory", u"", {}, false, ""},
  };
  ASSERT_TRUE(Cache(kUrl, kNewModule));
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one disk, so each starts from the old module and no leftover folders.
    // Otherwise the C:\data of the first row would let the second pass without making anything.
    WriteHostFile(Module(), kOldModule);
    fs::remove_all(OnC("data"));
    fs::remove_all(OnC("missing"));
    fs::remove_all(root / "cwd" / "new.swf");
    for (const std::string& dir : c.dirs) fs::create_directories(OnC(dir));

    // A failed copy answers with the empty string, not with "false" as the presence call does.
    EXPECT_EQ(Route(u"CopyFileFromBrowserBuffer", {kUrl, c.path}), c.replaced ? u"true" : u"");
    if (c.replaced) {
      EXPECT_EQ(ReadHostFile(Module()), kNewModule);
      EXPECT_EQ(HostNames(Module().parent_path()), std::vector<std::string>{"Kestrel.swf"});
    } else {
      EXPECT_TRUE(OldModuleWhole());
    }
    if (!c.madeDirectory.empty()) {
      EXPECT_TRUE(fs::is_directory(root / c.madeDirectory));
    }
    EXPECT_TRUE(HostNames(OnC("data")).empty()) << "nothing is written under the given path";
    EXPECT_FALSE(fs::exists(OnC("missing")));
  }
}

TEST_F(BrowserCache, CopyWithoutAnEntryOrWithAWrongCallChangesNothing) {
  ASSERT_TRUE(Cache(kUrl, kNewModule));
  ASSERT_TRUE(Cache(u"http://cdn.example/empty", ""));
  const struct {
    const char* what;
    Strings arguments;
  } cases[] = {
      {"a URL the cache does not hold", {u"http://cdn.example/other.swf", u"C:\\data\\x.swf"}},
      // Regression: an empty entry replaced the module by an empty file and answered "true".
      {"an empty entry", {u"http://cdn.example/empty", u"C:\\data\\x.swf"}},
      {"one argument", {kUrl}},
      {"three arguments", {kUrl, u"C:\\data\\x.swf", u"extra"}},
      {"no argument", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Route(u"CopyFileFromBrowserBuffer", c.arguments), u"");
    EXPECT_TRUE(OldModuleWhole());
    // This fixes the order of steps: the arguments and the entry are checked before the directory
    // is made.
    EXPECT_FALSE(fs::exists(OnC("data"))) << "no directory is made for a call that copies nothing";
  }
}

// Regression: a copy killed part way left its temporary file, hundreds of MB, for ever.
TEST_F(BrowserCache, TemporariesNoOneHoldsAreSweptAtTheNextCopy) {
  ASSERT_TRUE(Cache(kUrl, kNewModule));
  const fs::path folder = Module().parent_path();
  WriteHostFile(folder / "nbn1A2B.tmp", std::string(100000, 'k'));  // left by a copy that was killed
  WriteHostFile(folder / "NBNC0DE.TMP", "also left");               // names match without regard to case
  WriteHostFile(folder / "nbn00FF.tmp", "being written");           // a copy at work holds it
  WriteHostFile(folder / "notes.tmp", "someone else's");
  WriteHostFile(folder / "nbn.txt", "not a temporary");
  // The name fits the pattern of a temporary, but a folder must survive the sweep.
  fs::create_directories(folder / "nbnD1.tmp");
  const std::u16string held = nubo::win32::WindowsPathFromHost((folder / "nbn00FF.tmp").string());
  // Share mode 0 denies every other open while this handle lives, which is how the sweep can tell
  // a file in use from an abandoned one.
  HANDLE writer = CreateFileW(held.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);

  EXPECT_EQ(Route(u"CopyFileFromBrowserBuffer", {kUrl, u"C:\\data\\x.swf"}), u"true");
  EXPECT_EQ(ReadHostFile(Module()), kNewModule);
  // The two abandoned files are gone, including the upper-case one. "notes.tmp" lacks the prefix
  // and "nbn.txt" the extension, so both stay.
  EXPECT_EQ(HostNames(folder),
            (std::vector<std::string>{"Kestrel.swf", "nbn.txt", "nbn00FF.tmp", "nbnD1.tmp", "notes.tmp"}));
  EXPECT_EQ(ReadHostFile(folder / "nbn00FF.tmp"), "being written");

  // Once its writer lets go, the next copy sweeps it too.
  CloseHandle(writer);
  EXPECT_EQ(Route(u"CopyFileFromBrowserBuffer", {kUrl, u"C:\\data\\x.swf"}), u"true");
  EXPECT_EQ(HostNames(folder), (std::vector<std::string>{"Kestrel.swf", "nbn.txt", "nbnD1.tmp", "notes.tmp"}));
}

TEST_F(BrowserCache, ATemporaryAnotherProcessHoldsStaysUntilThatProcessIsGone) {
  ASSERT_TRUE(Cache(kUrl, kNewModule));
  const fs::path folder = Module().parent_path();
  WriteHostFile(folder / "nbnBEEF.tmp", "another copy writes this");
  nubo::test::OtherProcess other(NUBO_SHARE_OPENER);
  ASSERT_TRUE(other.running());
  const std::string path = nubo::win32::Utf8FromUtf16(nubo::test::WindowsPathOf(folder / "nbnBEEF.tmp"));
  // The helper takes access, share mode and disposition as decimal numbers, then the path. Share
  // mode 0 makes its hold exclusive, as in the test before, but now across processes.
  ASSERT_EQ(other.Ask("open " + std::to_string(GENERIC_WRITE) + " 0 " + std::to_string(OPEN_EXISTING) + " " + path),
            "ok 0");

  EXPECT_EQ(Route(u"CopyFileFromBrowserBuffer", {kUrl, u"C:\\data\\x.swf"}), u"true");
  EXPECT_EQ(HostNames(folder), (std::vector<std::string>{"Kestrel.swf", "nbnBEEF.tmp"}));

  // Killed, its hold goes with it: the next copy sweeps the file.
  other.End(SIGKILL);
  EXPECT_EQ(Route(u"CopyFileFromBrowserBuffer", {kUrl, u"C:\\data\\x.swf"}), u"true");
  EXPECT_EQ(HostNames(folder), std::vector<std::string>{"Kestrel.swf"});
}

TEST_F(BrowserCache, CopyMakesAMissingModule) {
  // The replacement must not depend on an old file being there to replace.
  fs::remove(Module());
  ASSERT_TRUE(Cache(kUrl, kNewModule));
  EXPECT_TRUE(CopyCacheEntryToMainModule(kUrl, u"C:\\data\\x.swf"));
  EXPECT_EQ(ReadHostFile(Module()), kNewModule);
}

TEST_F(BrowserCache, CopyNeedsTheModuleFolder) {
  fs::remove_all(Module().parent_path());
  ASSERT_TRUE(Cache(kUrl, kNewModule));
  EXPECT_FALSE(CopyCacheEntryToMainModule(kUrl, u"C:\\data\\x.swf"));
  // Unlike the directory in the second argument, the module's own folder is not created; the copy
  // fails instead.
  EXPECT_FALSE(fs::exists(Module().parent_path()));
}

struct Fault {
  const char* what;
  Call call;
  // Which call of that kind fails, counted from 1 after arming.
  unsigned nth;
  Effect effect;
  DWORD error;
  bool replaced;
};

// A short read and a short write are treated differently. The read gives no error code, yet the
// copy must be refused, because the entry's bytes are incomplete. After a short write the
// remaining bytes can still be written, so that copy succeeds.
TEST_F(BrowserCache, AFailingStepLeavesTheOldModuleWhole) {
  const Fault cases[] = {
      {"the disk is full at the first write", Call::WriteFile, 1, Effect::Fail, ERROR_DISK_FULL, false},
      {"the new file cannot be opened", Call::CreateFile, 1, Effect::Fail, ERROR_ACCESS_DENIED, false},
      {"the entry cannot be read", Call::ReadUrlCacheEntryStream, 1, Effect::Fail, ERROR_NOT_ENOUGH_MEMORY, false},
      {"the entry reads short", Call::ReadUrlCacheEntryStream, 1, Effect::Short, 0, false},
      {"the directory cannot be made", Call::CreateDirectory, 1, Effect::Fail, ERROR_ACCESS_DENIED, false},
      {"the new module cannot replace the old one", Call::MoveFile, 1, Effect::Fail, ERROR_SHARING_VIOLATION, false},
      {"a short write goes on with the rest", Call::WriteFile, 1, Effect::Short, 0, true},
  };
  ASSERT_TRUE(Cache(kUrl, kNewModule));
  for (const Fault& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHostFile(Module(), kOldModule);
    // Clears what an earlier row armed but never reached, so that each row meets its own fault
    // only.
    nubo::win32::fault::Reset();
    nubo::win32::fault::Arm(c.call, c.nth, c.effect, c.error);
    EXPECT_EQ(Route(u"CopyFileFromBrowserBuffer", {kUrl, u"C:\\data\\x.swf"}), c.replaced ? u"true" : u"");
    // Disarmed before the checks, so that they run without injected failures.
    nubo::win32::fault::Reset();
    if (c.replaced) {
      EXPECT_EQ(ReadHostFile(Module()), kNewModule);
    } else {
      EXPECT_TRUE(OldModuleWhole());
    }
    EXPECT_TRUE(IsCacheEntryPresent(kUrl)) << "the entry stays in the cache";
  }
  // A single lock left by one of the copies above would make this removal fail.
  EXPECT_TRUE(RemoveCacheEntry(kUrl)) << "every copy unlocked the entry";
}

// Each comma ends a piece, even an empty one, while text after the last comma counts only if there
// is some. So "a,,b," gives "a", "" and "b" with no fourth piece, "," gives one empty piece, and
// "" gives none. Blanks are kept as part of the URL.
TEST_F(BrowserCache, SplittingTheRemovalList) {
  const struct {
    std::u16string list;
    Strings pieces;
  } cases[] = {
      {u"a,,b,", {u"a", u"", u"b"}},
      {u"", {}},
      {u",", {u""}},
      {u",,", {u"", u""}},
      {u"a", {u"a"}},
      {u",a", {u"", u"a"}},
      {u"a,b", {u"a", u"b"}},
      {u" a , b ", {u" a ", u" b "}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitCacheUrlList(c.list), c.pieces) << std::string(c.list.begin(), c.list.end());
  }
}

TEST_F(BrowserCache, RemovalDeletesEachPieceAndGoesOnToTheHost) {
  for (const char16_t* url : {u"a", u"b", u"c"}) ASSERT_TRUE(Cache(url, "x"));
  Host host;
  context.hostCallback = &Host::Callback;
  context.hostUserData = &host;
  // The service removes the entries but does not answer the call; it passes on to the host, whose
  // answer is returned.
  EXPECT_EQ(Route(u"removeFileFromBrowserCache", {u"a,,b,", u"second"}), u"from host");
  EXPECT_EQ(CachedUrls(), Strings{u"c"}) << "the empty piece did not stop the pieces after it";
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].name, u"removeFileFromBrowserCache");
  // The host gets the list unsplit, and the second argument too, which the removal itself ignores.
  EXPECT_EQ(host.calls[0].arguments, (Strings{u"a,,b,", u"second"}));
}

TEST_F(BrowserCache, RemovalSkipsALockedEntry) {
  for (const char16_t* url : {u"a", u"b", u"c"}) ASSERT_TRUE(Cache(url, "x"));
  DWORD size = 0;
  // The first call passes no buffer and only learns the size needed; the second opens the stream
  // and thereby locks the entry.
  RetrieveUrlCacheEntryStreamW(u"b", nullptr, &size, TRUE, 0);
  std::vector<BYTE> buffer(size);
  HANDLE stream =
      RetrieveUrlCacheEntryStreamW(u"b", reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data()), &size, TRUE, 0);
  ASSERT_NE(stream, nullptr);
  // A value the removal would not set itself, so the check below proves that the error comes from
  // this call and is not left over.
  SetLastError(0xBAD);
  EXPECT_FALSE(RemoveCacheEntry(u"b"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The locked entry stands in the middle of the list, so the loss of "c" shows that a refusal
  // does not end the loop.
  EXPECT_EQ(Route(u"removeFileFromBrowserCache", {u"a,b,c"}), u"") << "no host: the empty answer";
  EXPECT_EQ(CachedUrls(), Strings{u"b"});
  // Releases the lock and also the stream handle, which the tear-down would otherwise report as
  // left open.
  ASSERT_TRUE(UnlockUrlCacheEntryStream(stream, 0));
  EXPECT_TRUE(RemoveCacheEntry(u"b"));
}

TEST_F(BrowserCache, RemovalWithoutAnArgumentDeletesNothing) {
  ASSERT_TRUE(Cache(u"a", "x"));
  Host host;
  context.hostCallback = &Host::Callback;
  context.hostUserData = &host;
  EXPECT_EQ(Route(u"removeFileFromBrowserCache", {}), u"from host");
  // An empty list splits into no pieces, so it acts like a missing argument: nothing is deleted
  // and the host is still called.
  EXPECT_EQ(Route(u"removeFileFromBrowserCache", {u""}), u"from host");
  EXPECT_EQ(CachedUrls(), Strings{u"a"});
  EXPECT_EQ(host.calls.size(), 2u);
}

// Each name differs from the real one only in the case of its first letter. Such a call matches no
// service and goes to the host, so the module and the cache stay as they were.
TEST_F(BrowserCache, NamesAreCaseSensitive) {
  ASSERT_TRUE(Cache(kUrl, kNewModule));
  Host host;
  context.hostCallback = &Host::Callback;
  context.hostUserData = &host;
  EXPECT_EQ(Route(u"copyFileFromBrowserBuffer", {kUrl, u"C:\\data\\x.swf"}), u"from host");
  EXPECT_EQ(Route(u"RemoveFileFromBrowserCache", {kUrl}), u"from host");
  EXPECT_EQ(Route(u"IsExistsCacheFile", {kUrl}), u"from host");
  EXPECT_TRUE(OldModuleWhole());
  EXPECT_EQ(CachedUrls(), Strings{kUrl});
  EXPECT_EQ(host.calls.size(), 3u);
}

}  // namespace
