// The window layer's two paths a person feels, on the headless desktop:
//
//   present:   a 1920 x 1080 frame presented into its window as the player does it: the window
//              invalidated, then its WM_PAINT with BeginPaint, StretchDIBits of a 32-bit top-down
//              frame over the whole client area, and EndPaint. Each figure is one UpdateWindow.
//   mousedown: a press of the left button over a movie's stage, from the desktop's input call to
//              the movie's "mousedown" listener, which tells the shell with ExternalInterface.call;
//              the host callback takes the time. The movie is a real JavaScript movie in the
//              stand-in control, in a container, pumped by the application's message loop.
//
//   nubo_bench_input --mode present|mousedown --count N --dir <work dir>
// Prints one JSON object with the median and the 99th percentile.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/frame.h"
#include "bench/percentile.h"
#include "bridge/external_call.h"
#include "container/cflash_container.h"
#include "platform/player/player_control.h"
#include "platform/win32/com.h"
#include "platform/win32/desktop.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "router/call_router.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::Percentile;

constexpr int kWidth = bench::kFrameWidth, kHeight = bench::kFrameHeight;

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "input bench: %s\n", why);
  std::exit(1);
}

void Present(size_t count) {
  bench::PrepareFrame(u"NuboBenchFrame");
  std::vector<uint32_t>& frame = bench::Frame();
  HWND top = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kWidth, kHeight, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND stage = CreateWindowExW(0, u"NuboBenchFrame", u"", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, top, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  if (!top || !stage) Fail("no windows");
  UpdateWindow(top);
  UpdateWindow(stage);
  std::vector<double> ms;
  for (size_t i = 0; i < count; ++i) {
    frame[i % frame.size()] ^= 0x00FFFFFFu;  // a frame that differs from the one before
    Clock::time_point start = Clock::now();
    InvalidateRect(stage, nullptr, FALSE);
    UpdateWindow(stage);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::optional<nubo::win32::desktop::Pixels> shown = nubo::win32::desktop::WindowPixels(stage);
  if (!shown || shown->At(kWidth - 1, kHeight - 1) != (frame.back() & 0xFFFFFF)) Fail("the frame did not land");
  std::printf("{\"frames\": %zu, \"present_p50_ms\": %.4f, \"present_p99_ms\": %.4f}\n", count, Percentile(ms, 0.5),
              Percentile(ms, 0.99));
}

Clock::time_point g_heard{};
bool g_pressed = false;

bool OnHostCall(void*, ExternalCall& call) {
  if (call.name == u"heard") {
    g_heard = Clock::now();
    g_pressed = true;
  }
  return true;
}

void PumpUntil(const bool& flag, const char* what) {
  Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
  MSG msg;
  while (!flag) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (Clock::now() > give_up) Fail(what);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Drain() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void MouseDown(size_t count, const std::string& dir) {
  namespace desk = nubo::win32::desktop;
  const std::string moviePath = dir + "/input-bench-movie.js";
  std::ofstream(moviePath)
      << "var ready = false;\n"
         "stage.addEventListener('mousedown', function (e) { ExternalInterface.call('heard'); });\n"
         "setTimeout(function () { ExternalInterface.call('started'); }, 0);\n";
  if (FAILED(CoInitialize(nullptr))) Fail("no apartment");
  nubo::player::RegisterPlayerControlClass();
  HWND parent = CreateWindowExW(0, u"Static", u"bench", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  std::unique_ptr<IFlashContainer> container(CreateFlashContainer(&CallRouter::Route));
  if (!parent || !container->CreateWindowed(parent, RECT{0, 0, 640, 480}, WS_CHILD | WS_VISIBLE, false)) {
    Fail("no container");
  }
  BridgeContext& context = *static_cast<CFlashContainer*>(container.get())->site->context;
  context.hostCallback = &OnHostCall;
  std::u16string path = nubo::win32::WindowsPathFromHost(std::filesystem::absolute(moviePath).string());
  if (!container->LoadMovie(path)) Fail("the movie was refused");
  // The movie has started once its timer ran; a first press warms the engine up.
  Clock::time_point until = Clock::now() + std::chrono::milliseconds(300);
  while (Clock::now() < until) Drain();
  desk::MoveMouse(320, 240);
  std::vector<double> us;
  for (size_t i = 0; i <= count; ++i) {
    g_pressed = false;
    Clock::time_point start = Clock::now();
    desk::PressButton(desk::MouseButton::Left);
    PumpUntil(g_pressed, "the movie never heard the press");
    if (i > 0) us.push_back(std::chrono::duration<double, std::micro>(g_heard - start).count());
    desk::ReleaseButton(desk::MouseButton::Left);
    Drain();
    desk::MoveMouse(320 + static_cast<int>(i % 2) * 5, 240);  // no double clicks: the press moves
    Drain();
  }
  container.reset();
  DestroyWindow(parent);
  CoUninitialize();
  std::filesystem::remove(moviePath);
  std::printf("{\"presses\": %zu, \"mousedown_p50_us\": %.3f, \"mousedown_p99_us\": %.3f}\n", count,
              Percentile(us, 0.5), Percentile(us, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = "present", dir = ".";
  size_t count = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--mode")) mode = argv[i + 1];
    else if (!std::strcmp(argv[i], "--count")) count = static_cast<size_t>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (!std::strcmp(argv[i], "--dir")) dir = argv[i + 1];
    else Fail("usage: --mode present|mousedown --count N --dir DIR");
  }
  if (count == 0) Fail("--count must be at least 1");
  if (mode == "present") {
    Present(count);
  } else if (mode == "mousedown") {
    MouseDown(count, dir);
  } else {
    Fail("--mode is present or mousedown");
  }
  return 0;
}
