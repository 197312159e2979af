// A container test runs on a thread with an apartment, a top-level window to hold the host
// window, the stand-in control playing a C++ movie, and the control's faults cleared around it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "container/cflash_container.h"
#include "platform/player/control_faults.h"
#include "platform/player/test_movie.h"
#include "platform/win32/com.h"
#include "platform/win32/user.h"
#include "router/call_router.h"
#include "tests/support/file_stream_pump.h"

inline constexpr const char16_t* kMoviePath = u"Z:\\movies\\main.swf";

class ContainerTest : public ::testing::Test {
 protected:
  // The faults are cleared before anything is made, so one left by an earlier test cannot hit this
  // one. The movie is plugged in under kMoviePath before a container exists, and another path
  // finds none.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    nubo::player::faults::Reset();
    movie = std::make_shared<nubo::player::TestMovie>();
    plugged = std::make_unique<nubo::player::ScopedTestMovie>(nubo::player::TestMovieLoader({{kMoviePath, movie}}));
    // A pop-up without a border at 0,0 has its client area at the screen's origin, so a rectangle
    // given for the host window is also its screen rectangle.
    parent = CreateWindowExW(0, u"Static", u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
  }
  // Order matters: the container goes while the parent still stands and the apartment is open,
  // since it holds COM interfaces. A test may have destroyed the parent, hence the check. The pump
  // then clears what the destruction posted.
  void TearDown() override {
    container.reset();
    if (IsWindow(parent)) DestroyWindow(parent);
    test_pump::PumpPending();
    plugged.reset();
    nubo::player::faults::Reset();
    CoUninitialize();
  }

  CFlashContainer& Make() {
    container.reset(CreateFlashContainer(&CallRouter::Route));
    return *static_cast<CFlashContainer*>(container.get());
  }
  // A second call replaces the container, so made() and the site then belong to the newest one.
  HWND CreateIn(const RECT& rect, bool reportRightClick = true) {
    return Make().CreateWindowed(parent, rect, WS_CHILD | WS_VISIBLE, reportRightClick);
  }
  CFlashContainer& made() { return *static_cast<CFlashContainer*>(container.get()); }
  // Loads the movie and runs the loop until it has started.
  void Play() {
    ASSERT_TRUE(container->LoadMovie(kMoviePath));
    ASSERT_TRUE(test_pump::PumpUntil([&] { return movie->starts() > 0; })) << "the movie did not start";
  }

  static RECT WindowRect(HWND window) {
    RECT r{-1, -1, -1, -1};
    EXPECT_TRUE(GetWindowRect(window, &r));
    return r;
  }

  HWND parent = nullptr;
  std::shared_ptr<nubo::player::TestMovie> movie;
  std::unique_ptr<nubo::player::ScopedTestMovie> plugged;
  std::unique_ptr<IFlashContainer> container;
};

inline void ExpectRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}
