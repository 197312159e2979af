// Window commands from the movie, as sequences run on the headless desktop and checked through
// the main window's state and what the container was asked to do.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/app/app_test_support.h"
#include "tests/app/main_window_fixture.h"

namespace {

// Plays rows of movie commands against the fixture's main window and compares what is left:
// rectangle, flags, the moves the container logged, the number of quits and whether the record
// still exists. Call only posts a command; Pump runs what is waiting and returns how many quits it
// met, so unpumped steps pile up and run in order. Window rectangles are in screen coordinates,
// while the container's start at 0,0 inside the window.
constexpr RECT kStart = {100, 50, 740, 530};  // 640 x 480
constexpr RECT kScreen = {0, 0, 1920, 1080};
// The 40 pixels missing against kScreen are what tells a maximised window from a full-screen one
// in the table.
constexpr RECT kWorkArea = {0, 0, 1920, 1040};

struct Step {
  std::u16string name;
  std::vector<std::u16string> arguments = {};
  bool pump = true;  // false: the next call is made before this one has run
};

// The defaults describe a shown window that no command has touched. Rows fill the fields by
// position, so a new field belongs at the end, or every row that reaches past it changes meaning.
struct Expected {
  std::optional<RECT> rect;  // none: not looked at (a minimised window's rectangle)
  bool visible = true;
  bool minimized = false;
  bool topmost = false;
  // In order and with repeats, so a command that places the same size twice shows up as two
  // entries.
  std::vector<RECT> containerMoves = {};
  int quits = 0;
  bool recordGone = false;
  bool updatePending = false;
};

// The start values come last so that rows beginning from a visible kStart can leave them out.
struct Sequence {
  const char* label;
  std::vector<Step> steps;
  Expected expected;
  RECT start = kStart;
  bool startVisible = true;
};

// Turns a width and height into edges: At(100, 50, 800, 600) is {100, 50, 900, 650}.
RECT At(LONG x, LONG y, LONG width, LONG height) { return {x, y, x + width, y + height}; }
RECT Size(LONG width, LONG height) { return {0, 0, width, height}; }

// Full screen is the only state that saves a rectangle. A second FullScreen is ignored and logs no
// move, so the saved rectangle is still the first one; Restore after Maximize finds nothing saved
// and leaves the work area filled. Center, TopMost and Normal change no size, and their rows
// expect no container move from them.
std::vector<Sequence> Sequences() {
  // Center halves the free space and rounds toward zero: (1920 - 1001) / 2 = 459.5 gives 459, and
  // (1920 - 2000) / 2 = -40 lets a wide window stick out on both sides. After the largest Resize,
  // (1920 - 32767) / 2 = -15423.5 gives -15423; rounding down would give -15424.
  return {
      {"Minimize", {{u"Minimize"}}, {std::nullopt, true, true}},
      {"Minimize does nothing while full screen",
       {{u"FullScreen"}, {u"Minimize"}},
       {kScreen, true, false, true, {Size(1920, 1080)}}},
      {"Maximize fills the work area", {{u"Maximize"}}, {kWorkArea, true, false, false, {Size(1920, 1040)}}},
      {"Maximize twice places the same way twice",
       {{u"Maximize"}, {u"Maximize"}},
       {kWorkArea, true, false, false, {Size(1920, 1040), Size(1920, 1040)}}},
      {"Maximize is ignored while full screen",
       {{u"FullScreen"}, {u"Maximize"}},
       {kScreen, true, false, true, {Size(1920, 1080)}}},
      {"FullScreen covers the screen, top-most", {{u"FullScreen"}}, {kScreen, true, false, true, {Size(1920, 1080)}}},
      {"FullScreen twice then Restore goes back to the first rectangle",
       {{u"FullScreen"}, {u"FullScreen"}, {u"Restore"}},
       {kStart, true, false, false, {Size(1920, 1080), Size(640, 480)}}},
      {"Leaving full screen also ends an earlier TopMost",
       {{u"TopMost"}, {u"FullScreen"}, {u"Restore"}},
       {kStart, true, false, false, {Size(1920, 1080), Size(640, 480)}}},
      {"Maximize then Restore changes nothing more",
       {{u"Maximize"}, {u"Restore"}},
       {kWorkArea, true, false, false, {Size(1920, 1040)}}},
      {"Restore without full screen does nothing", {{u"Restore"}}, {kStart}},
      {"Resize keeps the top-left corner",
       {{u"Resize", {u"800", u"600"}}},
       {At(100, 50, 800, 600), true, false, false, {Size(800, 600)}}},
      {"Resize reads blanks, signs and trailing text",
       {{u"Resize", {u" 700px", u"+500"}}},
       {At(100, 50, 700, 500), true, false, false, {Size(700, 500)}}},
      {"Resize with one argument does nothing", {{u"Resize", {u"800"}}}, {kStart}},
      {"Resize with three arguments does nothing", {{u"Resize", {u"800", u"600", u"1"}}}, {kStart}},
      {"Resize with no arguments does nothing", {{u"Resize"}}, {kStart}},
      {"Resize with a width without digits gives width 0",
       {{u"Resize", {u"wide", u"300"}}},
       {At(100, 50, 0, 300), true, false, false, {Size(0, 300)}}},
      // The layer added the untrusted width to the position in int (a signed overflow); it clamps
      // the window now, while the container still gets the numbers as the movie sent them.
      {"Resize 2147483647 x 2147483647 leaves the window at the layer's largest size",
       {{u"Resize", {u"2147483647", u"2147483647"}}},
       {At(100, 50, 32767, 32767), true, false, false, {Size(2147483647, 2147483647)}}},
      {"Center after the largest Resize rounds toward zero",
       {{u"Resize", {u"2147483647", u"2147483647"}}, {u"Center"}},
       {At(-15423, -15843, 32767, 32767), true, false, false, {Size(2147483647, 2147483647)}}},
      {"Resize is ignored while full screen",
       {{u"FullScreen"}, {u"Resize", {u"800", u"600"}}, {u"Restore"}},
       {kStart, true, false, false, {Size(1920, 1080), Size(640, 480)}}},
      {"Center on the screen", {{u"Center"}}, {At(459, 239, 1001, 601)}, At(0, 0, 1001, 601)},
      {"Center a window wider than the screen", {{u"Center"}}, {At(-40, 240, 2000, 600)}, At(0, 0, 2000, 600)},
      {"Center from elsewhere on the screen", {{u"Center"}}, {At(459, 239, 1001, 601)}, At(300, 700, 1001, 601)},
      {"TopMost", {{u"TopMost"}}, {kStart, true, false, true}},
      {"TopMost then Normal", {{u"TopMost"}, {u"Normal"}}, {kStart, true, false, false}},
      {"TopMost shows a hidden window", {{u"TopMost"}}, {kStart, true, false, true}, kStart, false},
      {"Normal is ignored while full screen",
       {{u"FullScreen"}, {u"Normal"}},
       {kScreen, true, false, true, {Size(1920, 1080)}}},
      {"Names that differ by case or a blank are ignored",
       {{u"minimize"},
        {u"Minimize "},
        {u"MAXIMIZE"},
        {u"fullscreen"},
        {u" TopMost"},
        {u"resize", {u"800", u"600"}},
        {u"close"},
        {u"Close "}},
       {kStart}},
      {"Other calls do nothing", {{u"createComplete"}, {u"removeFileFromBrowserCache", {u"a"}}, {u""}}, {kStart}},
      {"Restart only marks the update as pending", {{u"Restart"}}, {kStart, true, false, false, {}, 0, false, true}},
      {"Close ends the loop and frees the record", {{u"Close"}}, {kStart, true, false, false, {}, 1, true}},
      {"Close twice only posts the quit again", {{u"Close"}, {u"Close"}}, {kStart, true, false, false, {}, 2, true}},
      {"A Resize posted before Close is ignored after it",
       {{u"Close", {}, false}, {u"Resize", {u"800", u"600"}}},
       {kStart, true, false, false, {}, 1, true}},
      {"Commands after Close are ignored",
       {{u"Close"}, {u"Maximize"}, {u"Minimize"}, {u"Restart"}},
       {kStart, true, false, false, {}, 1, true}},
  };
}

class WindowCommandSequences : public MainWindowFixture {
 protected:
  void Run(const Sequence& sequence) {
    SCOPED_TRACE(sequence.label);
    Place(sequence.start);
    ShowWindow(mainWindow, sequence.startVisible ? SW_SHOW : SW_HIDE);
    int quits = 0;
    for (const Step& step : sequence.steps) {
      Call(step.name, step.arguments);
      if (step.pump) quits += Pump();
    }
    // Runs what steps with pump set to false have left in the queue; after pumped steps it
    // normally adds nothing.
    quits += Pump();

    const Expected& want = sequence.expected;
    auto window = Window();
    if (want.rect) {
      EXPECT_EQ(window.rect, *want.rect);
    }
    EXPECT_EQ(window.visible, want.visible);
    EXPECT_EQ(window.minimized, want.minimized);
    EXPECT_EQ(window.topmost, want.topmost);
    EXPECT_EQ(log.moves, want.containerMoves);
    EXPECT_EQ(quits, want.quits);
    EXPECT_EQ(appWindow == nullptr, want.recordGone);
    // The container goes together with the record, so one expected flag covers both.
    EXPECT_EQ(log.destroyed, want.recordGone);
    EXPECT_EQ(updatePending, want.updatePending);
    // The main window itself survives every command, Close included.
    EXPECT_TRUE(IsWindow(mainWindow));
  }
};

TEST_F(WindowCommandSequences, EachSequenceLeavesTheWindowAsExpected) {
  for (const Sequence& sequence : Sequences()) {
    Run(sequence);
    // Next sequence from a fresh record and window.
    TearDown();
    // Cleared after TearDown and before SetUp, so that nothing logged while the old record goes
    // away counts for the next row.
    log = ContainerLog();
    SetUp();
  }
}

TEST_F(WindowCommandSequences, CommandsRunFromTheLoopNotInsideTheCall) {
  Place(kStart);
  Call(u"Resize", {u"800", u"600"});
  Call(u"Maximize");
  // Nothing has happened yet: the callback only posted.
  EXPECT_EQ(Window().rect, kStart);
  EXPECT_TRUE(log.moves.empty());
  Pump();
  EXPECT_EQ(Window().rect, kWorkArea);
  // Both commands ran, in the order they were posted: the size from Resize is logged although
  // Maximize replaced it at once.
  EXPECT_EQ(log.moves, (std::vector<RECT>{Size(800, 600), Size(1920, 1040)}));
}

TEST_F(WindowCommandSequences, CallbackWithoutRecordPostsNothing) {
  // A Close is used because it would leave clear traces if it were carried out: a quit in the
  // queue and a null appWindow.
  ExternalCall call{u"Close", {}, u""};
  EXPECT_FALSE(OnHostCall(nullptr, call));
  EXPECT_EQ(Pump(), 0);
  EXPECT_NE(appWindow, nullptr);
}

TEST_F(WindowCommandSequences, UnknownCodesDoNothing) {
  Place(kStart);
  for (WPARAM code : {WPARAM{0}, WPARAM{12}, WPARAM{13}, WPARAM{999}}) {
    // A code without an action still returns true and changes nothing, so callers cannot use the
    // result to tell known codes from unknown ones.
    EXPECT_TRUE(ExecuteWindowCommand(code, 0));
  }
  EXPECT_EQ(Window().rect, kStart);
  EXPECT_EQ(Pump(), 0);
  EXPECT_NE(appWindow, nullptr);
}

TEST_F(WindowCommandSequences, ScreenSizeComesFromTheDesktop) {
  nubo::win32::desktop::SetScreenSize(1280, 720);
  Place(At(0, 0, 1001, 601));
  Call(u"Center");
  Call(u"FullScreen");
  // One Pump runs both commands in order, so the window is already centred when FullScreen saves
  // its rectangle.
  Pump();
  EXPECT_EQ(Window().rect, At(0, 0, 1280, 720));
  Call(u"Restore");
  Pump();
  // Back to the centred place, not to 0,0: (1280 - 1001) / 2 = 139.5 gives 139 and (720 - 601) / 2
  // = 59.5 gives 59.
  EXPECT_EQ(Window().rect, At(139, 59, 1001, 601));
}

}  // namespace
