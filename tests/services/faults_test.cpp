// The services when the disk fills up part-way through what they write: the copy over the main
// module and the update script. Neither may leave a file cut short where it would be used, nor a
// handle or a cache lock behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/bridge_context.h"
#include "bridge/invoke_xml.h"
#include "platform/win32/handles.h"
#include "router/call_router.h"
#include "services/browser_cache.h"
#include "services/update_script.h"
#include "tests/services/services_fixture.h"

namespace {

using namespace services_test;
using Strings = std::vector<std::u16string>;
using nubo::win32::fault::Call;
using nubo::win32::fault::Effect;

constexpr const char16_t* kUrl = u"http://cdn.example/modules/Kestrel.swf?v=3";
const std::string kOldModule = "the module that runs now";
// Large enough that each short write still leaves a rest: 4096, 2048, 1024, ... bytes per call.
const std::string kNewModule(8192, 'n');

class ServiceFaults : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    handlesAtStart = nubo::win32::LiveHandleCount();
  }
  void TearDown() override {
    nubo::win32::fault::Reset();
    EXPECT_EQ(nubo::win32::LiveHandleCount(), handlesAtStart) << "a file or a cache stream was left open";
    ServicesTest::TearDown();
  }
  fs::path Module() const { return OnC("app/flashModules/Kestrel.swf"); }

  size_t handlesAtStart = 0;
};

struct CopyFault {
  const char* what;
  unsigned shortWrites;  // WriteFile calls that come up short before the disk is full
  bool moveRefused;      // or: every write goes in, but the new module cannot take the old one's place
};

TEST_F(ServiceFaults, CopyFailingPartWayLeavesTheOldModuleWhole) {
  const CopyFault cases[] = {
      {"the disk fills after one short write", 1, false},
      {"the disk fills after two short writes", 2, false},
      {"the disk fills after four short writes", 4, false},
      {"a short write goes on, then the replacement is refused", 0, true},
  };
  ASSERT_TRUE(Cache(kUrl, kNewModule));
  BridgeContext context;
  for (const CopyFault& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHostFile(Module(), kOldModule);
    nubo::win32::fault::Reset();
    if (c.moveRefused) {
      nubo::win32::fault::Arm(Call::WriteFile, 1, Effect::Short);
      nubo::win32::fault::Arm(Call::MoveFile, 1, Effect::Fail, ERROR_SHARING_VIOLATION);
    } else {
      nubo::win32::fault::ArmShortThenFail(Call::WriteFile, 1, c.shortWrites, ERROR_DISK_FULL);
    }
    const std::u16string answer =
        CallRouter::Route(BuildInvokeXml(u"CopyFileFromBrowserBuffer", Strings{kUrl, u"C:\\data\\x.swf"}), context);
    nubo::win32::fault::Reset();
    EXPECT_EQ(answer, u"") << "a failed copy is not reported as done";
    EXPECT_EQ(ReadHostFile(Module()), kOldModule);
    EXPECT_EQ(HostNames(Module().parent_path()), std::vector<std::string>{"Kestrel.swf"}) << "a partial file was left";
    EXPECT_EQ(nubo::win32::LiveHandleCount(), handlesAtStart);
  }
  // With room again the same entry copies whole: no lock of the failed copies is left on it.
  EXPECT_TRUE(CopyCacheEntryToMainModule(kUrl, u"C:\\data\\x.swf"));
  EXPECT_EQ(ReadHostFile(Module()), kNewModule);
  EXPECT_TRUE(RemoveCacheEntry(kUrl));
}

TEST_F(ServiceFaults, UpdateScriptCutShortByAFullDiskIsNotLeftToRun) {
  WriteHostFile(OnC("app/update/a.dll"), "new");
  WriteHostFile(OnC("app/a.dll"), "old");
  // A host that would run the script must find nothing; none is started with a script cut short.
  setenv("NUBO_SCRIPT_HOST", "/bin/false", 1);
  nubo::win32::fault::ArmShortThenFail(Call::WriteFile, 1, 1, ERROR_DISK_FULL);
  WriteAndRunUpdateScript();
  nubo::win32::fault::Reset();
  EXPECT_TRUE(HostNames(root / "tmp").empty()) << "a partial script was left in the temporary folder";
  EXPECT_EQ(nubo::win32::LiveHandleCount(), handlesAtStart);
  // With room again the whole script is written.
  WriteAndRunUpdateScript();
  unsetenv("NUBO_SCRIPT_HOST");
  const std::vector<std::string> left = HostNames(root / "tmp");
  ASSERT_EQ(left.size(), 1u);
  const std::string script = ReadHostFile(root / "tmp" / left[0]);
  EXPECT_NE(script.find("fso.MoveFile \"C:\\app\\update\\a.dll\",\"C:\\app\\\"\r\n"), std::string::npos) << script;
  const std::string lastLineEnd = ".vbs\"\r\n";
  ASSERT_GT(script.size(), lastLineEnd.size());
  EXPECT_EQ(script.substr(script.size() - lastLineEnd.size()), lastLineEnd) << "the last line is whole";
  EXPECT_EQ(ReadHostFile(OnC("app/a.dll")), "old");
  EXPECT_EQ(ReadHostFile(OnC("app/update/a.dll")), "new");
}

}  // namespace
