// The window layer on a real X server, through its SDL display (run under the test's Xvfb):
//
//   present: a 1920 x 1080 frame from the window's WM_PAINT (StretchDIBits) until the display
//            thread has put it on the X server (the server has done the copy when SDL returns).
//   pointer: a press of the left button made with the XTest extension, as a person's hand would,
//            from the request reaching the server to the movie's "mousedown" listener telling the
//            shell with ExternalInterface.call. A real JavaScript movie in the stand-in control,
//            pumped by GetMessageW, which the display thread wakes.
//   idle:    the shell on its demo movie, left alone once it has started: the CPU time it used over
//            the seconds given, from /proc/<pid>/stat (every thread), as a share of one core.
//
//   nubo_bench_display --mode present|pointer --count N --dir <work dir>
//   nubo_bench_display --mode idle --exe <nubocontainer> --seconds S --dir <work dir>
// Prints one JSON object.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/frame.h"
#include "bench/percentile.h"
#include "bridge/external_call.h"
#include "container/cflash_container.h"
#include "platform/player/player_control.h"
#include "platform/win32/com.h"
#include "platform/win32/display_backend.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "router/call_router.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::Percentile;
namespace display = nubo::win32::display;

constexpr int kWidth = bench::kFrameWidth, kHeight = bench::kFrameHeight;

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "display bench: %s\n", why);
  std::exit(1);
}

void StartDisplay() {
  setenv("NUBO_DISPLAY", "sdl", 1);
  if (!display::StartFromEnvironment() || std::strcmp(display::Current().Name(), "sdl") != 0) {
    Fail("no SDL display (is DISPLAY set to a running X server?)");
  }
}

// Handles what is queued, then waits for more until the time is up.
void PumpFor(std::chrono::milliseconds span) {
  Clock::time_point until = Clock::now() + span;
  MSG msg;
  while (Clock::now() < until) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

// ---- present -----------------------------------------------------------------------------------

void Present(size_t count) {
  StartDisplay();
  bench::PrepareFrame(u"NuboBenchDisplayFrame");
  std::vector<uint32_t>& frame = bench::Frame();
  HWND window = CreateWindowExW(0, u"NuboBenchDisplayFrame", u"present", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) Fail("no window");
  display::Backend& backend = display::Current();
  // The window mapped and its first picture shown, the window manager done with it.
  UpdateWindow(window);
  uint64_t shown = backend.WaitForPresent(0, Clock::now() + std::chrono::seconds(10));
  if (shown == 0) Fail("the first frame never reached the display");
  PumpFor(std::chrono::milliseconds(500));
  shown = backend.WaitForPresent(0, Clock::now());
  std::vector<double> ms;
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = i % 64; k < frame.size(); k += 4099) frame[k] ^= 0x00FFFFFFu;  // all over the frame
    Clock::time_point start = Clock::now();
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    uint64_t now = backend.WaitForPresent(shown, start + std::chrono::seconds(5));
    if (now == shown) Fail("a frame never reached the display");
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    shown = now;
    // Frames as a movie paces them (its frame clock): what the display posted is handled between.
    PumpFor(std::chrono::milliseconds(16));
  }
  DestroyWindow(window);
  std::printf("{\"frames\": %zu, \"present_p50_ms\": %.4f, \"present_p99_ms\": %.4f}\n", count, Percentile(ms, 0.5),
              Percentile(ms, 0.99));
}

// ---- pointer -----------------------------------------------------------------------------------

Clock::time_point g_heard{};
int g_downs = 0, g_ups = 0;

bool OnHostCall(void*, ExternalCall& call) {
  if (call.name == u"down") {
    g_heard = Clock::now();
    ++g_downs;
  } else if (call.name == u"up") {
    ++g_ups;
  }
  return true;
}

// Waits in GetMessageW, as the shell does, until the movie has heard as many as wanted.
void PumpUntil(const int& heard, int wanted, const char* what) {
  Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
  UINT_PTR timer = SetTimer(nullptr, 0, 100, nullptr);  // wakes the loop to see the time
  MSG msg;
  while (heard < wanted) {
    if (Clock::now() > give_up) Fail(what);
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) Fail("the loop ended");
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  KillTimer(nullptr, timer);
}

void Pointer(size_t count, const std::string& dir) {
  StartDisplay();
  Display* x11 = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!x11 || !XTestQueryExtension(x11, &event, &error, &major, &minor)) Fail("no XTest extension on the X server");
  const std::string moviePath = dir + "/display-bench-movie.js";
  std::ofstream(moviePath) << "stage.addEventListener('mousedown', function () { ExternalInterface.call('down'); });\n"
                              "stage.addEventListener('mouseup', function () { ExternalInterface.call('up'); });\n";
  if (FAILED(CoInitialize(nullptr))) Fail("no apartment");
  nubo::player::RegisterPlayerControlClass();
  constexpr int kLeft = 200, kTop = 150, kSide = 400;
  HWND parent = CreateWindowExW(0, u"Static", u"pointer", WS_POPUP | WS_VISIBLE, kLeft, kTop, kSide, kSide, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  std::unique_ptr<IFlashContainer> container(CreateFlashContainer(&CallRouter::Route));
  if (!parent || !container->CreateWindowed(parent, RECT{0, 0, kSide, kSide}, WS_CHILD | WS_VISIBLE, false)) {
    Fail("no container");
  }
  container->SetHostCallback(nullptr, &OnHostCall);
  std::u16string path = nubo::win32::WindowsPathFromHost(std::filesystem::absolute(moviePath).string());
  if (!container->LoadMovie(path)) Fail("the movie was refused");
  // The window mapped by the window manager, the movie started; a first press warms it up.
  Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
  while (display::Current().WaitForPresent(0, Clock::now()) == 0) {
    if (Clock::now() > give_up) Fail("nothing shown");
    PumpFor(std::chrono::milliseconds(10));
  }
  PumpFor(std::chrono::milliseconds(700));
  const int x = kLeft + kSide / 2, y = kTop + kSide / 2;
  std::vector<double> us;
  for (size_t i = 0; i <= count; ++i) {
    // A move between presses: no double clicks.
    XTestFakeMotionEvent(x11, -1, x + static_cast<int>(i % 2) * 6, y, CurrentTime);
    XSync(x11, False);
    Clock::time_point start = Clock::now();
    XTestFakeButtonEvent(x11, 1, True, CurrentTime);
    XSync(x11, False);  // the server has taken the press
    PumpUntil(g_downs, static_cast<int>(i) + 1, "the movie never heard the press");
    if (i > 0) us.push_back(std::chrono::duration<double, std::micro>(g_heard - start).count());
    XTestFakeButtonEvent(x11, 1, False, CurrentTime);
    XSync(x11, False);
    PumpUntil(g_ups, static_cast<int>(i) + 1, "the movie never heard the release");
  }
  container.reset();
  DestroyWindow(parent);
  CoUninitialize();
  XCloseDisplay(x11);
  std::filesystem::remove(moviePath);
  std::printf("{\"presses\": %zu, \"pointer_p50_us\": %.3f, \"pointer_p99_us\": %.3f}\n", count, Percentile(us, 0.5),
              Percentile(us, 0.99));
}

// ---- idle --------------------------------------------------------------------------------------

// utime + stime of every thread of the process, in clock ticks.
long long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t end = text.rfind(')');  // the name may hold spaces
  if (end == std::string::npos) return -1;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  long long utime = -1, stime = -1;
  for (int n = 3; fields >> field; ++n) {
    if (n == 14) utime = std::atoll(field.c_str());
    if (n == 15) {
      stime = std::atoll(field.c_str());
      break;
    }
  }
  return utime < 0 || stime < 0 ? -1 : utime + stime;
}

void Idle(const std::string& exe, double seconds, const std::string& dir) {
  if (exe.empty()) Fail("--exe is needed");
  const std::string log = dir + "/display-bench-idle.log";
  pid_t pid = fork();
  if (pid < 0) Fail("no fork");
  if (pid == 0) {
    // The demo, by itself: no input script, its standard output kept to see it start.
    setenv("NUBO_DISPLAY", "sdl", 1);
    setenv("NUBO_INPUT", "", 1);
    if (!freopen(log.c_str(), "w", stdout) || !freopen("/dev/null", "r", stdin)) _exit(127);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  auto started = [&] {
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("started") != std::string::npos;
  };
  Clock::time_point give_up = Clock::now() + std::chrono::seconds(20);
  while (!started()) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) Fail("the shell ended before it started");
    if (Clock::now() > give_up) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      Fail("the shell did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Its first frames drawn and the window manager done with it.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  long long before = CpuTicks(pid);
  Clock::time_point from = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  long long after = CpuTicks(pid);
  double wall = std::chrono::duration<double>(Clock::now() - from).count();
  int status = 0;
  bool alive = waitpid(pid, &status, WNOHANG) == 0;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::filesystem::remove(log);
  if (!alive || before < 0 || after < 0) Fail("the shell ended while it was measured");
  double cpu = static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::printf("{\"seconds\": %.3f, \"cpu_seconds\": %.3f, \"idle_cpu_percent\": %.3f}\n", wall, cpu,
              100.0 * cpu / wall);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = "present", dir = ".", exe;
  size_t count = 200;
  double seconds = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--mode")) mode = argv[i + 1];
    else if (!std::strcmp(argv[i], "--count")) count = static_cast<size_t>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (!std::strcmp(argv[i], "--dir")) dir = argv[i + 1];
    else if (!std::strcmp(argv[i], "--exe")) exe = argv[i + 1];
    else if (!std::strcmp(argv[i], "--seconds")) seconds = std::strtod(argv[i + 1], nullptr);
    else Fail("usage: --mode present|pointer|idle [--count N] [--seconds S] [--exe PROGRAM] --dir DIR");
  }
  if (count == 0) Fail("--count must be at least 1");
  if (!(seconds > 0)) Fail("--seconds must be more than 0");
  if (mode == "present") {
    Present(count);
  } else if (mode == "pointer") {
    Pointer(count, dir);
  } else if (mode == "idle") {
    Idle(exe, seconds, dir);
  } else {
    Fail("--mode is present, pointer or idle");
  }
  return 0;
}
