// Machine facts the shell gathers for the main movie: the adapter table, the address texts, the
// system name and the start-up parameters handed to the main container.
#include <gtest/gtest.h>
#include <net/if.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_window.h"
#include "app/main_container.h"
#include "app/main_window.h"
#include "app/process_state.h"
#include "app/window_commands.h"
#include "bridge/bridge_context.h"
#include "environment/adapter_table.h"
#include "environment/ansi_text.h"
#include "environment/os_name.h"
#include "platform/win32/iphlpapi.h"
#include "platform/win32/user.h"
#include "router/call_router.h"
#include "tests/app/app_test_support.h"
#include "tests/app/fake_container.h"

namespace {

using nubo::win32::AdapterFacts;

// These tests follow raw adapter facts through to the text the movie receives. Helpers build
// adapter lists, AdapterTableTest injects a list and loads the global adapterTable, and the cases
// then read it directly, through FirstAdapterAddress, through the router or as start-up
// parameters. MainContainerTest adds a main window and a recording container on top of that
// fixture. The adapter override, the table count and the NUBO_WINVER variable are process-wide, so
// the fixtures clear them again in TearDown.
AdapterFacts Adapter(const std::string& name, std::vector<BYTE> address, const std::string& ip = "10.0.0.1",
                     DWORD index = 1) {
  AdapterFacts facts;
  facts.name = name;
  facts.address = std::move(address);
  facts.ipAddress = ip;
  facts.index = index;
  return facts;
}

// The table keeps an adapter with this address, but the address query passes over it. kReal has
// six different bytes, so a swapped or dropped byte shows up in the text.
const std::vector<BYTE> kZero = {0, 0, 0, 0, 0, 0};
const std::vector<BYTE> kReal = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

class AdapterTableTest : public ::testing::Test {
 protected:
  // A vector, even an empty one, stands in for the machine's adapters, while nullopt goes back to
  // the host's own list. The override has to be in place before LoadAdapterTable runs.
  void Load(std::optional<std::vector<AdapterFacts>> adapters) {
    nubo::win32::SetAdaptersForTesting(std::move(adapters));
    LoadAdapterTable();
  }
  // Drops the injected list and resets the count, which would otherwise carry over into the next
  // test. The records themselves stay in adapterTable; only adapterCount says how many of them are
  // valid.
  void TearDown() override {
    nubo::win32::SetAdaptersForTesting(std::nullopt);
    adapterCount = 0;
  }
};

struct MacCase {
  // Two bytes longer than an address, so that a case can put non-zero data behind the sixth byte.
  BYTE bytes[8];
  std::string expected;
};

TEST(MacText, SixLowerCasePairsJoinedByDashes) {
  const MacCase cases[] = {
      {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0}, "00-1a-2b-3c-4d-5e"},
      {{0, 0, 0, 0, 0, 0, 0, 0}, "00-00-00-00-00-00"},
      {{0x05, 0x0F, 0x10, 0xA0, 0xFF, 0x01, 0, 0}, "05-0f-10-a0-ff-01"},
      // Only the first six bytes count, whatever follows.
      {{0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01, 0x77, 0x88}, "de-ad-be-ef-00-01"},
  };
  for (const MacCase& c : cases) EXPECT_EQ(FormatMacText(c.bytes), c.expected);
}

struct WideCase {
  std::string narrow;
  std::u16string expected;
};

TEST(AnsiText, ConvertsSystemCodePageText) {
  const WideCase cases[] = {
      {"00-1a-2b-3c-4d-5e", u"00-1a-2b-3c-4d-5e"},
      {"", u""},
      {"caf\xC3\xA9", u"caf\u00E9"},  // the system code page is UTF-8 here
      {"\xEF\xBB\xBF"
       "ab",
       u"ab"},  // a byte-order mark is dropped
      {"\xEF\xBB\xBF", u""},
  };
  // Both sides pass through Utf8 so that a failure prints readable text.
  for (const WideCase& c : cases) EXPECT_EQ(Utf8(AnsiToWide(c.narrow)), Utf8(c.expected)) << c.narrow;
}

TEST_F(AdapterTableTest, KeepsEveryAdapterInOrderWithItsFacts) {
  Load(std::vector<AdapterFacts>{Adapter("lo", kZero, "127.0.0.1", 1), Adapter("eth0", kReal, "192.0.2.7", 2)});
  ASSERT_EQ(adapterCount, 2);
  // The all-zero adapter gets a record like the others. Leaving it out is up to the address query,
  // not the load.
  EXPECT_EQ(adapterTable[0].macText, "00-00-00-00-00-00");
  // The adapter's name appears only through the GUID text derived from it. The same helper builds
  // the expected value, so the test fixes the prefix and not the GUID itself.
  EXPECT_EQ(adapterTable[0].deviceName, "\\Device\\NPF_" + nubo::win32::AdapterGuidText("lo"));
  EXPECT_EQ(adapterTable[0].ipAddress, "127.0.0.1");
  EXPECT_EQ(adapterTable[0].index, 1u);
  EXPECT_EQ(adapterTable[1].macText, "00-1a-2b-3c-4d-5e");
  EXPECT_EQ(adapterTable[1].deviceName, "\\Device\\NPF_" + nubo::win32::AdapterGuidText("eth0"));
  EXPECT_EQ(adapterTable[1].ipAddress, "192.0.2.7");
  EXPECT_EQ(adapterTable[1].index, 2u);
}

TEST_F(AdapterTableTest, AddressQuerySkipsAllZeroAdapters) {
  struct Case {
    std::vector<std::vector<BYTE>> addresses;
    std::u16string expected;
  };
  const Case cases[] = {
      {{kZero, kReal}, u"00-1a-2b-3c-4d-5e"},
      {{kReal, kZero}, u"00-1a-2b-3c-4d-5e"},
      {{kZero, kZero}, u""},
      {{}, u""},
      {{{0, 0, 0, 0, 0, 1}, kReal}, u"00-00-00-00-00-01"},
  };
  // The answer is the first address in table order with a non-zero byte. {kZero, kReal} gives the
  // second adapter, while 00-00-00-00-00-01 before kReal wins because one non-zero byte is enough.
  // If no adapter qualifies, the answer is empty text.
  for (const Case& c : cases) {
    std::vector<AdapterFacts> adapters;
    for (size_t i = 0; i < c.addresses.size(); ++i)
      adapters.push_back(Adapter("if" + std::to_string(i), c.addresses[i]));
    Load(adapters);
    EXPECT_EQ(Utf8(FirstAdapterAddress()), Utf8(c.expected)) << "adapters: " << c.addresses.size();
  }
}

// Two bytes are given, AB and CD; the four absent ones must read as zero, not as leftovers from an
// earlier record.
TEST_F(AdapterTableTest, ShortHardwareAddressStillGivesSixBytes) {
  Load(std::vector<AdapterFacts>{Adapter("ppp0", {0xAB, 0xCD})});
  ASSERT_EQ(adapterCount, 1);
  EXPECT_EQ(adapterTable[0].macText, "ab-cd-00-00-00-00");
}

// The table has a fixed capacity of 100, so the load has to stop there when the machine reports
// 130 adapters. The first ones win and the rest are dropped.
TEST_F(AdapterTableTest, HoldsTheFirstHundredAdapters) {
  std::vector<AdapterFacts> adapters;
  for (int i = 0; i < 130; ++i)
    adapters.push_back(Adapter("if" + std::to_string(i),
                               {0x02, 0, 0, 0, static_cast<BYTE>(i / 256), static_cast<BYTE>(i)}, "10.0.0.1", i + 1));
  Load(adapters);
  ASSERT_EQ(adapterCount, 100);
  EXPECT_EQ(adapterTable[0].index, 1u);
  EXPECT_EQ(adapterTable[99].index, 100u);
  // Adapter i carries i in its last two address bytes and i + 1 as its index. Slot 99 therefore
  // ends in 00-63, as 99 is 0x63, and has index 100.
  EXPECT_EQ(adapterTable[99].macText, "02-00-00-00-00-63");
}

TEST_F(AdapterTableTest, ALoadReplacesWhatAnEarlierLoadFound) {
  // Regression: a second load appended to the first, and a failed one kept the old records.
  Load(std::vector<AdapterFacts>{Adapter("a", kReal), Adapter("b", kZero)});
  Load(std::vector<AdapterFacts>{Adapter("c", kZero)});
  // Two adapters and then one must leave a count of 1; appending would give 3. Slot 0 must also
  // show c's zero address instead of a's.
  ASSERT_EQ(adapterCount, 1);
  EXPECT_EQ(adapterTable[0].macText, "00-00-00-00-00-00");
  Load(std::vector<AdapterFacts>{});
  EXPECT_EQ(adapterCount, 0);
}

TEST_F(AdapterTableTest, MachineWithoutAdaptersLeavesTheTableEmpty) {
  Load(std::vector<AdapterFacts>{});
  EXPECT_EQ(adapterCount, 0);
  EXPECT_EQ(FirstAdapterAddress(), u"");
}

// The host's loopback interface was listed first, so "macAddress" was always 00-00-00-00-00-00.
TEST_F(AdapterTableTest, HostListLeavesOutTheLoopbackAndGoesByIndex) {
  // This reads the real interfaces of the machine running the test. Their number is unknown, so
  // the checks below hold for whatever is found, including nothing.
  Load(std::nullopt);
  const unsigned loopback = if_nametoindex("lo");
  for (int32_t i = 0; i < adapterCount; ++i) {
    EXPECT_NE(adapterTable[i].index, loopback) << adapterTable[i].macText;
    // The strict comparison rules out duplicate indexes as well as a wrong order.
    if (i > 0) {
      EXPECT_LT(adapterTable[i - 1].index, adapterTable[i].index);
    }
  }
}

bool hostCalled = false;
// Stands in for the shell's callback. Its answer is a text that no adapter case expects, so it
// cannot be mistaken for one taken from the table.
bool RecordHostCall(void*, ExternalCall& call) {
  hostCalled = true;
  call.result = u"from the host";
  return true;
}

TEST_F(AdapterTableTest, RouterAnswersTheAddressQueryFromTheTable) {
  struct Case {
    const char* label;
    std::vector<std::vector<BYTE>> addresses;
    std::u16string expected;
  };
  const Case cases[] = {
      {"no adapters", {}, u""},
      {"only zero addresses", {kZero, kZero}, u""},
      {"zero first, real second", {kZero, kReal}, u"00-1a-2b-3c-4d-5e"},
      {"real first", {kReal, {0x02, 0, 0, 0, 0, 0x01}}, u"00-1a-2b-3c-4d-5e"},
  };
  const std::u16string request = u"<invoke name=\"GetAdapterInfo\" returntype=\"xml\"><arguments></arguments></invoke>";
  for (const Case& c : cases) {
    std::vector<AdapterFacts> adapters;
    for (size_t i = 0; i < c.addresses.size(); ++i)
      adapters.push_back(Adapter("if" + std::to_string(i), c.addresses[i]));
    Load(adapters);
    BridgeContext context;
    context.hostCallback = RecordHostCall;
    // The callback only ever sets the flag, so it has to be cleared before each routed call.
    hostCalled = false;
    EXPECT_EQ(Utf8(CallRouter::Route(request, context)), Utf8(c.expected)) << c.label;
    EXPECT_FALSE(hostCalled) << c.label << ": the router answers this call itself";
  }
  // The name is exact: another spelling goes on to the host callback.
  BridgeContext context;
  // Routing a call that does reach the callback also shows that the recorder works; otherwise the
  // EXPECT_FALSE checks above would prove little.
  context.hostCallback = RecordHostCall;
  hostCalled = false;
  EXPECT_EQ(Utf8(CallRouter::Route(
                u"<invoke name=\"getAdapterInfo\" returntype=\"xml\"><arguments></arguments></invoke>", context)),
            "from the host");
  EXPECT_TRUE(hostCalled);
}

// ---- start-up parameters ---------------------------------------------------------------------

class MainContainerTest : public AdapterTableTest {
 protected:
  // The variable is removed first so that a value from the surrounding environment cannot decide
  // the system name. The class name is set before registration and creation because both depend on
  // it, and the class must exist before the window.
  void SetUp() override {
    unsetenv("NUBO_WINVER");
    windowClassName = u"NUBOCONTAINER";
    windowTitle = u"NuboContainer";
    HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterMainWindowClass(instance);
    ASSERT_TRUE(CreateMainWindow(instance));
    record = std::make_unique<AppWindow>(u"Z:\\opt\\nubo\\flashModules\\Kestrel.swf");
  }
  void TearDown() override {
    unsetenv("NUBO_WINVER");
    // The record must go here and not with the fixture's members. log is declared after record and
    // so is destroyed first, yet the fake container's destructor still writes to it.
    record.reset();
    DestroyWindow(mainWindow);
    AdapterTableTest::TearDown();
  }
  // Runs the start-up configuration with a fresh fake and returns every parameter text in the log,
  // in order. The record takes ownership of the container, which releases the one from an earlier
  // call.
  std::vector<std::string> Configure() {
    IFlashContainer* container = ConfigureMainContainer(*record, new FakeContainer(log));
    record->container.reset(container);
    std::vector<std::string> texts;
    for (const std::u16string& text : log.flashVars) texts.push_back(Utf8(text));
    return texts;
  }
  std::unique_ptr<AppWindow> record;
  ContainerLog log;
};

TEST_F(MainContainerTest, PlacesTheMovieOverTheClientAreaAndWiresTheCommands) {
  Load(std::vector<AdapterFacts>{});
  Configure();
  ASSERT_EQ(log.created.size(), 1u);
  EXPECT_EQ(log.created[0].parent, mainWindow);
  EXPECT_EQ(log.created[0].rect.left, 0);
  EXPECT_EQ(log.created[0].rect.top, 0);
  EXPECT_EQ(log.created[0].rect.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(log.created[0].rect.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(log.created[0].style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
  EXPECT_TRUE(log.created[0].reportRightClick);
  ASSERT_EQ(log.callbacks.size(), 1u);
  EXPECT_EQ(log.callbacks[0].first, record.get());
  EXPECT_EQ(log.callbacks[0].second, &OnHostCall);
  ASSERT_EQ(log.movies.size(), 1u);
  EXPECT_EQ(Utf8(log.movies[0]), "Z:\\opt\\nubo\\flashModules\\Kestrel.swf");
  const std::vector<std::string> order = {"CreateWindowed", "SetHostCallback", "LoadMovie", "SetFlashVars"};
  // Guards the begin() + 4 below. Only the first four entries are compared because each further
  // parameter adds another SetFlashVars: five parameters without an adapter make eight entries.
  ASSERT_GE(log.order.size(), order.size());
  EXPECT_EQ(std::vector<std::string>(log.order.begin(), log.order.begin() + 4), order);
}

TEST_F(MainContainerTest, SixParametersInOrderWithTheFirstAdapterEvenWhenZero) {
  Load(std::vector<AdapterFacts>{Adapter("lo", kZero), Adapter("eth0", kReal)});
  setenv("NUBO_WINVER", "6.1", 1);
  // macAddress comes from slot 0 whatever its bytes are. The GetAdapterInfo query would skip lo
  // for the same table and answer with eth0's address.
  const std::vector<std::string> expected = {
      "applicationWidth=1920", "applicationHeight=1080",       "screenWidth=1920",
      "screenHeight=1080",     "macAddress=00-00-00-00-00-00", "os=Microsoft Windows 7"};
  EXPECT_EQ(Configure(), expected);
}

TEST_F(MainContainerTest, NoAdapterMeansNoAddressParameter) {
  Load(std::vector<AdapterFacts>{});
  // Without an adapter the parameter is left out altogether instead of being sent empty, so five
  // texts remain and os moves up to fifth place.
  const std::vector<std::string> expected = {"applicationWidth=1920", "applicationHeight=1080", "screenWidth=1920",
                                             "screenHeight=1080", "os=unknown"};
  EXPECT_EQ(Configure(), expected);
}

TEST_F(MainContainerTest, SystemNameParameterFollowsTheReportedVersion) {
  struct Case {
    const char* setting;
    std::string expected;
  };
  const Case cases[] = {
      {"5.1,suite=0x0300", "os=Microsoft Windows XP Home Edition"},
      {"6.2", "os="},
      {"10.0", "os=unknown"},
      {"5.2,product=3", "os=Microsoft Windows Server 2003"},
      {"not a version", "os=unknown"},  // GetVersionExW fails
  };
  Load(std::vector<AdapterFacts>{Adapter("eth0", kReal)});
  for (const Case& c : cases) {
    setenv("NUBO_WINVER", c.setting, 1);
    // Configure returns everything in the log, so without this the second case would see twelve
    // texts. Assigning keeps the same object, to which the previous fake still holds a reference.
    log = ContainerLog();
    std::vector<std::string> texts = Configure();
    // Four sizes, the address and the system name make six, even when the name is empty as for
    // 6.2. The assertion stops the test before texts[4] and texts[5] could be read out of range.
    ASSERT_EQ(texts.size(), 6u) << c.setting;
    EXPECT_EQ(texts[4], "macAddress=00-1a-2b-3c-4d-5e");
    EXPECT_EQ(texts[5], c.expected) << c.setting;
  }
}

}  // namespace
