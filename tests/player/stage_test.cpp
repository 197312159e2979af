// The stand-in control's stage on the headless desktop: the movie's picture in the window, frames,
// resizes, and the user's input reaching the movie's listeners with capture and focus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/player/movie_link.h"
#include "platform/player/shockwave_flash.h"
#include "platform/win32/desktop.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "tests/player/player_site_double.h"
#include "tests/support/message_pump.h"

namespace nubo::player {
namespace {

using ShockwaveFlashObjects::CLSID_ShockwaveFlash;
using ShockwaveFlashObjects::DIID__IShockwaveFlashEvents;
using ShockwaveFlashObjects::IID_IShockwaveFlash;
using ShockwaveFlashObjects::IShockwaveFlash;
using ::testing::Contains;
using ::testing::HasSubstr;
namespace desktop = nubo::win32::desktop;

// Where the host window stands on the screen. The stage sits at the host's top-left corner and the
// host has no frame, so adding these to a stage point gives the screen point that the mouse calls
// take.
constexpr int kHostLeft = 100, kHostTop = 50;

void Pump() { nubo::test::PumpPending(); }
using nubo::test::PumpUntil;

// The argument text of each "report" call the movie made, in order.
std::vector<std::string> Reports(const testing::RecordingSite& site) {
  // Rebuilt from the site's recorded calls each time, so clearing flashCalls also forgets earlier
  // reports.
  std::vector<std::string> out;
  for (const std::u16string& request : site.flashCalls) {
    // Narrowing unit by unit is enough for the ASCII text these movies report.
    const std::string text(request.begin(), request.end());
    const size_t open = text.find("<string>"), close = text.find("</string>");
    if (text.find("\"report\"") == std::string::npos || open == std::string::npos) continue;
    // 8 is the length of the opening tag. For "<string>drawn</string>" the closing tag starts 13
    // after the opening one, which leaves 5 characters. Only the first string argument is taken,
    // and XML escapes are left as they are.
    out.push_back(text.substr(open + 8, close - open - 8));
  }
  return out;
}

// Gives each test a fresh desktop, a host window and a temporary directory, while Play embeds the
// control and starts a movie in it. The tests then drive the mouse and keyboard and judge by what
// the movie reports, the stage's pixels, and who has focus or capture.
class StageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A thread that already has COM initialised gets S_FALSE here, so a missing CoUninitialize
    // from an earlier test would show up at once.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    desktop::Reset();
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/nubo-stage-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    host_ = CreateWindowExW(0, u"Static", u"host", WS_POPUP | WS_VISIBLE, kHostLeft, kHostTop, 320, 240, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(host_, nullptr);
  }

  // This runs even when SetUp or Play stopped halfway, hence the tests for null. The control is
  // disconnected, closed and released before its window goes and before COM shuts down. The site
  // is a member, so it outlives all of these calls.
  void TearDown() override {
    if (flash_) flash_->Release();
    if (point_) {
      point_->Unadvise(cookie_);
      point_->Release();
    }
    if (ole_) {
      ole_->Close(OLECLOSE_NOSAVE);
      ole_->Release();
    }
    if (IsWindow(host_)) DestroyWindow(host_);
    // Messages still queued are handled before the retired movies are collected, and both happen
    // while COM is still up.
    Pump();
    CollectRetiredMovies();
    CoUninitialize();
    // The error_code form keeps a failed removal from throwing out of the teardown.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Embeds the control on a 320 x 240 stage at the host's top-left and plays the movie source.
  void Play(const std::string& source, long background = 0x000000FF) {  // COLORREF: red
    // The rectangle matches the host's size, so the stage covers the host completely.
    site_ = std::make_unique<testing::RecordingSite>(host_, testing::SiteOptions{.position = {0, 0, 320, 240}});
    ASSERT_EQ(OleCreate(CLSID_ShockwaveFlash, IID_IOleObject, OLERENDER_NONE, nullptr, site_->AsClientSite(), nullptr,
                        reinterpret_cast<void**>(&ole_)),
              S_OK);
    void* out = nullptr;
    ASSERT_EQ(ole_->QueryInterface(IID_IShockwaveFlash, &out), S_OK);
    flash_ = static_cast<IShockwaveFlash*>(out);
    IConnectionPointContainer* points = nullptr;
    ASSERT_EQ(ole_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)), S_OK);
    ASSERT_EQ(points->FindConnectionPoint(DIID__IShockwaveFlashEvents, &point_), S_OK);
    points->Release();
    // The sink is connected before LoadMovie, so that a report made while the script first runs is
    // recorded too.
    ASSERT_EQ(point_->Advise(site_->AsSink(), &cookie_), S_OK);
    // Showing the control activates it in place. This precedes the GetWindow call below, which
    // needs the stage window to exist.
    ASSERT_EQ(ole_->DoVerb(OLEIVERB_SHOW, nullptr, site_->AsClientSite(), 0, nullptr, nullptr), S_OK);
    ASSERT_EQ(flash_->put_BackgroundColor(background), S_OK);
    const std::string path = dir_ + "/movie.js";
    // The temporary stream closes at the end of this statement, so the whole source is on disk
    // before the control opens it.
    std::ofstream(path) << source;
    const std::u16string windowsPath = win32::WindowsPathFromHost(path);
    BSTR movie = SysAllocStringLen(windowsPath.data(), static_cast<UINT>(windowsPath.size()));
    ASSERT_EQ(flash_->LoadMovie(0, movie), S_OK);
    SysFreeString(movie);
    IOleInPlaceObject* inPlace = nullptr;
    ASSERT_EQ(ole_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)), S_OK);
    inPlace->GetWindow(&stage_);
    inPlace->Release();
    ASSERT_NE(stage_, nullptr);
    // Waiting here means a test starts with a movie that has already run. Every source passed to
    // Play therefore has to report something on its own, even if only "started".
    ASSERT_TRUE(PumpUntil([&] { return !Reports(*site_).empty(); })) << "the movie never reported";
  }

  // Waits for a report with exactly this text. A line recorded before the call counts as well, so
  // a test that expects the same line twice has to clear flashCalls in between.
  bool Reported(const std::string& line) {
    return PumpUntil([&] {
      for (const std::string& r : Reports(*site_))
        if (r == line) return true;
      return false;
    });
  }

  uint32_t StagePixel(int x, int y) {
    // Pixels read as 0xRRGGBB, the reverse of the COLORREF order used for the background. Without
    // a picture the fallback has bits above those 24 set, so it equals none of the expected
    // colours.
    std::optional<desktop::Pixels> pixels = desktop::WindowPixels(stage_);
    return pixels ? pixels->At(x, y) : 0xDEADBEEF;
  }

  // Clicks at a stage point with a physical button.
  void ClickAt(int x, int y, desktop::MouseButton button = desktop::MouseButton::Left) {
    // The press carries no position of its own, so the pointer has to be moved first.
    desktop::MoveMouse(kHostLeft + x, kHostTop + y);
    desktop::PressButton(button);
    desktop::ReleaseButton(button);
  }

  // The interface pointers below each hold one reference, which TearDown releases. The stage
  // window belongs to the control and is never destroyed here.
  std::string dir_;
  HWND host_ = nullptr;
  HWND stage_ = nullptr;
  std::unique_ptr<testing::RecordingSite> site_;
  IOleObject* ole_ = nullptr;
  IShockwaveFlash* flash_ = nullptr;
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
};

TEST_F(StageTest, WhatTheMovieDrawsShowsInTheWindowAfterItsTurn) {
  Play(R"JS(
    var ctx = stage.getContext("2d");
    ctx.fillStyle = "#00ff00";
    ctx.fillRect(10, 10, 50, 40);
    ExternalInterface.call("report", "drawn");
    stage.addEventListener("click", function (e) {
      ctx.fillStyle = "blue"; ctx.fillRect(e.x - 2, e.y - 2, 5, 5);
      ExternalInterface.call("report", "clicked");
    });
  )JS");
  // (20, 20) lies inside the green rectangle, which covers x 10 to 59 and y 10 to 49. (100, 100)
  // lies outside it, so the red background has to show through there.
  ASSERT_TRUE(PumpUntil([&] { return StagePixel(20, 20) == 0x00FF00; })) << std::hex << StagePixel(20, 20);
  EXPECT_EQ(StagePixel(100, 100), 0xFF0000u) << "the canvas is shown over the background colour";
  ClickAt(150, 120);
  ASSERT_TRUE(Reported("clicked"));
  // The listener paints x 148 to 152 and y 118 to 122, with the click at the centre. The report is
  // sent while the script still runs and the window is updated after that, so the pixel needs a
  // wait of its own.
  EXPECT_TRUE(PumpUntil([&] { return StagePixel(150, 120) == 0x0000FF; }));
}

TEST_F(StageTest, AMovieWithoutAContextShowsTheBackground) {
  Play(R"JS(ExternalInterface.call("report", "started");)JS", 0x000080FF);  // COLORREF: orange
  // 0x000080FF holds red FF, green 80 and blue 00 from its low byte up, which gives 0xFF8000 as a
  // pixel.
  ASSERT_TRUE(PumpUntil([&] { return StagePixel(5, 5) == 0xFF8000; })) << std::hex << StagePixel(5, 5);
}

TEST_F(StageTest, FrameCallbacksRunFromTheLoopWithRisingTimes) {
  Play(R"JS(
    var times = [];
    function frame(t) {
      times.push(t);
      if (times.length < 5) { requestAnimationFrame(frame); return; }
      var rising = true;
      for (var i = 1; i < times.length; i++) if (!(times[i] > times[i - 1])) rising = false;
      ExternalInterface.call("report", "frames " + times.length + " " + rising);
    }
    requestAnimationFrame(frame);
    ExternalInterface.call("report", "started");
  )JS");
  // Each callback asks for the next, so reaching five shows that requests made inside a frame are
  // honoured. Two equal times would turn the result to false.
  EXPECT_TRUE(Reported("frames 5 true"));
}

TEST_F(StageTest, ANewStageSizeResizesAndClearsTheCanvasAndRunsResizeListeners) {
  Play(R"JS(
    var ctx = stage.getContext("2d");
    ctx.fillStyle = "red"; ctx.fillRect(0, 0, 400, 400);
    ctx.fillStyle = "blue";
    stage.addEventListener("resize", function (e) {
      var p = ctx.getImageData(5, 5, 1, 1).data;
      ExternalInterface.call("report", "resize " + e.width + "x" + e.height + " " + ctx.fillStyle + " " + p[3]);
    });
    ExternalInterface.call("report", "started");
  )JS");
  IOleInPlaceObject* inPlace = nullptr;
  ASSERT_EQ(ole_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)), S_OK);
  // Smaller than the 320 x 240 stage, and passed as both position and clip.
  const RECT smaller{0, 0, 200, 100};
  EXPECT_EQ(inPlace->SetObjectRects(&smaller, &smaller), S_OK);
  inPlace->Release();
  // The fill style was blue and the pixel at (5, 5) opaque red. Black and an alpha of 0 show that
  // resizing reset the context's state as well as its pixels, and that this was done before the
  // listener ran.
  EXPECT_TRUE(Reported("resize 200x100 #000000 0"));
}

TEST_F(StageTest, APressCapturesTheMouseSoTheReleaseArrivesOutsideAndGivesTheFocus) {
  Play(R"JS(
    ["focus", "mousedown", "mousemove", "mouseup", "click"].forEach(function (type) {
      stage.addEventListener(type, function (e) {
        ExternalInterface.call("report", type + (type === "focus" ? "" : " " + e.x + "," + e.y + " " + e.buttons));
      });
    });
    ExternalInterface.call("report", "started");
  )JS");
  SetFocus(host_);  // the stage took the keyboard when it was activated: the press gives it back
  desktop::MoveMouse(kHostLeft + 10, kHostTop + 10);
  desktop::PressButton(desktop::MouseButton::Left);
  ASSERT_TRUE(Reported("mousedown 10,10 1"));
  EXPECT_EQ(GetCapture(), stage_);
  EXPECT_EQ(GetFocus(), stage_);
  // The host ends at 320 x 240, so without capture the stage would get neither this move nor the
  // release. The coordinates are still counted from the stage's corner, which is why 400,300 is
  // expected.
  desktop::MoveMouse(kHostLeft + 400, kHostTop + 300);  // beyond the window
  desktop::ReleaseButton(desktop::MouseButton::Left);
  ASSERT_TRUE(Reported("click 400,300 0"));
  EXPECT_EQ(GetCapture(), nullptr);
  // The click is the last event of the gesture, so once it has been reported this one snapshot
  // holds the earlier ones too.
  const std::vector<std::string> reports = Reports(*site_);
  EXPECT_THAT(reports, Contains("focus"));
  EXPECT_THAT(reports, Contains("mousemove 400,300 1"));
  EXPECT_THAT(reports, Contains("mouseup 400,300 0"));
  // "focus" comes before the press that gave it.
  const auto focus = std::find(reports.begin(), reports.end(), "focus");
  // Both entries are known to be present by now, so comparing the iterators compares the order in
  // which they arrived.
  const auto down = std::find(reports.begin(), reports.end(), "mousedown 10,10 1");
  EXPECT_LT(focus, down);
}

TEST_F(StageTest, WithoutASiteThatKeepsThemRightButtonsReachTheMovie) {
  Play(R"JS(
    ["mousedown", "mouseup", "contextmenu"].forEach(function (type) {
      stage.addEventListener(type, function (e) { ExternalInterface.call("report", type + " " + e.button); });
    });
    stage.addEventListener("keydown", function (e) {
      ExternalInterface.call("report", "key " + e.key + " " + e.code + " " + e.shiftKey);
    });
    ExternalInterface.call("report", "started");
  )JS");
  ClickAt(30, 30, desktop::MouseButton::Right);
  // contextmenu follows the press and the release, so waiting for it makes the check for
  // "mousedown 2" below safe without another wait.
  EXPECT_TRUE(Reported("contextmenu 2"));
  EXPECT_THAT(Reports(*site_), Contains("mousedown 2"));
  // The click gave the window the focus, so keys come to it.
  // Each key is handled before the next changes the key state.
  for (auto [key, down] : {std::pair{VK_SHIFT, true}, {'K', true}, {'K', false}, {VK_SHIFT, false}}) {
    if (down) {
      desktop::PressKey(key);
    } else {
      desktop::ReleaseKey(key);
    }
    Pump();
  }
  // Shift is still down when K is pressed, which gives the capital letter and a true shiftKey. The
  // Shift press is reported as well, but the exact match passes over it.
  EXPECT_TRUE(Reported("key K KeyK true"));
}

// These are globals because a window procedure is a plain function that can't carry test state.
// The test empties the list before it installs the recorder.
std::vector<UINT> g_hostCommands;
WNDPROC g_hostProc = nullptr;
// Notes the command id, the low word of wParam, and hands every message on to the host's former
// procedure so that the window behaves as before.
LRESULT CALLBACK HostRecorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) g_hostCommands.push_back(LOWORD(wParam));
  return CallWindowProcW(g_hostProc, window, message, wParam, lParam);
}

// Regression: the movie heard keys only after a click on it, so the demo's Ctrl+Q did nothing
// right after start. After an owned window closes its owner has the keys, as on the platform, and
// a click gives them back to the movie. With the keys on the stage, the program's accelerators
// (Alt+? for its About box) must still reach its window.
TEST_F(StageTest, TheMovieHasTheKeyboardFromTheStartAndAgainAfterAClick) {
  Play(R"JS(
    stage.addEventListener("keydown", function (e) {
      if (e.code === "KeyQ") ExternalInterface.call("report", "Q ctrl " + e.ctrlKey);
    });
    ExternalInterface.call("report", "started");
  )JS");
  // Control goes down before Q and comes up after it, so the movie should see ctrlKey as true.
  auto ctrlQ = [] {
    for (auto [key, down] : {std::pair{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}}) {
      down ? desktop::PressKey(key) : desktop::ReleaseKey(key);
      Pump();
    }
  };
  EXPECT_EQ(GetFocus(), stage_) << "no click yet";
  ctrlQ();
  EXPECT_TRUE(Reported("Q ctrl true"));

  // The first "Q ctrl true" would otherwise satisfy the final wait and break the check that
  // nothing arrived while the host had the keys.
  site_->flashCalls.clear();
  // For a popup the parent argument names the owner, so the host is the window that gets the focus
  // back when the box closes.
  HWND box = CreateWindowExW(0, u"Static", u"box", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, host_, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  ASSERT_EQ(GetFocus(), box);
  DestroyWindow(box);
  EXPECT_EQ(GetFocus(), host_) << "the owner keeps the focus it got back";
  ctrlQ();
  // The absence of a report can't be waited for, so pending messages are run to the end before the
  // list is checked.
  Pump();
  EXPECT_TRUE(site_->flashCalls.empty()) << "the keys went to the host, not the movie";
  desktop::MoveMouse(kHostLeft + 10, kHostTop + 10);
  desktop::PressButton(desktop::MouseButton::Left);
  desktop::ReleaseButton(desktop::MouseButton::Left);
  Pump();
  EXPECT_EQ(GetFocus(), stage_) << "the click gave the stage the keys";
  ctrlQ();
  EXPECT_TRUE(Reported("Q ctrl true"));

  g_hostCommands.clear();
  g_hostProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostRecorder)));
  // Without FVIRTKEY the entry is matched by character, which is why the message below is
  // WM_SYSCHAR with '?' and not a key press.
  ACCEL about{FALT, u'?', 104};
  HACCEL table = CreateAcceleratorTableW(&about, 1);
  // Bit 29 of the LPARAM says that Alt is held, and the low 1 is the repeat count. The message is
  // addressed to the stage, as it would be while the stage has the focus.
  MSG msg{stage_, WM_SYSCHAR, u'?', 1 | (LPARAM{1} << 29), 0, {}};
  EXPECT_EQ(TranslateAcceleratorW(msg.hwnd, table, &msg), 1);
  EXPECT_EQ(g_hostCommands, std::vector<UINT>{104}) << "the stage's top-level window got the command";
  // The host gets its own procedure back before TearDown destroys it, so the recorder sees nothing
  // of that.
  SetWindowLongPtrW(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_hostProc));
  DestroyAcceleratorTable(table);
}

}  // namespace
}  // namespace nubo::player
