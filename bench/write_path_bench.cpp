// The whole write path as the program runs it: one movie in a container on the stand-in control,
// the application's message loop, and the movie's "FileStreamWriteBytes" request texts handed to
// the router on the owner thread. The worker decodes and writes; each reply comes back through the
// loop into the movie, whose reply function sends the next request, as a movie does.
//
//   throughput: `--bytes` in 64 KiB writes with `--window` requests in flight, between the open
//               request and the close reply, after an untimed sixteenth of the job; also the time
//               of each write's routing on the owner thread while the worker writes, and the
//               process's peak resident memory. Each request is routed as the site routes an
//               event's text: the router reads the text where it lies and copies out what the call
//               keeps, the one copy that is the shell's. Building the text is the player's work
//               (nubo_bench_movie measures that road, from the movie's own strings), so it is made
//               once before the clock starts, as the peers' texts are.
//   latency:    `--count` small writes one at a time, each from its routing to its reply in the
//               movie; `--cpu N` pins the owner and the worker to that one core.
//
// Prints one JSON object. Any wrong reply or a file of the wrong size ends the run with status 1.
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/message_loop.h"
#include "bench/payload.h"
#include "bridge/invoke_xml.h"
#include "container/cflash_container.h"
#include "platform/player/player_control.h"
#include "platform/player/test_movie.h"
#include "platform/win32/com.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "router/call_router.h"

namespace {

using Clock = std::chrono::steady_clock;
using nubo::player::Strings;

constexpr const char16_t* kMoviePath = u"Z:\\bench\\writer.swf";
constexpr const char16_t* kKey = u"bench";

struct Options {
  std::string mode = "throughput";
  std::string dir = ".";
  size_t bytes = 256 * bench::kMiB;
  size_t chunk = 64 * bench::kKiB;
  size_t window = 8;
  size_t count = 2000;
  int cpu = -1;  // pin every thread to this core
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "write path: %s\n", why.c_str());
  std::exit(1);
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  size_t index = static_cast<size_t>(fraction * static_cast<double>(samples.size()));
  return samples[std::min(index, samples.size() - 1)];
}

// The movie's side: it sends requests and takes the replies, and decides what comes next.
class Driver {
 public:
  Driver(const Options& options, BridgeContext& context, std::u16string path)
      : context_(context), latency_(options.mode == "latency") {
    const std::u16string open[] = {kKey, path, u"write"};
    openRequest_ = BuildInvokeXml(u"FileStreamOpenAsync", open);
    const std::u16string close[] = {kKey};
    closeRequest_ = BuildInvokeXml(u"FileStreamClose", close);
    const size_t payloadSize = latency_ ? 16 : options.chunk;
    const size_t payloads = latency_ ? 1 : 4;
    for (size_t i = 0; i < payloads; ++i) {
      const std::u16string write[] = {kKey, bench::HexText<std::u16string>(bench::PayloadBytes(i, payloadSize))};
      writeRequests_.push_back(BuildInvokeXml(u"FileStreamWriteBytes", write));
    }
    replyCount_ = std::to_string(payloadSize);
    total_ = latency_ ? options.count + kWarmUp : (options.bytes + options.chunk - 1) / options.chunk;
    inFlight_ = latency_ ? 1 : std::max<size_t>(1, options.window);
  }

  void Start() {
    started_ = Clock::now();
    Send(openRequest_);
  }

  void OnOpened(const Strings& args) {
    if (args != Strings{kKey, u"true"}) Fail("the open failed");
    for (size_t i = 0; i < inFlight_ && sent_ < total_; ++i) SendWrite();
  }

  void OnWritten(const Strings& args) {
    const Clock::time_point now = Clock::now();
    if (args.size() != 3 || args[0] != kKey || args[1] != u"true" || !SameDigits(args[2])) Fail("a write failed");
    if (latency_ && replied_ >= kWarmUp) latencies_.push_back(Micros(now - sentAt_[replied_ % kRing]));
    ++replied_;
    if (sent_ < total_) {
      SendWrite();
    } else if (replied_ == total_) {
      Send(closeRequest_);
    }
  }

  void OnClosed(const Strings& args) {
    finished_ = Clock::now();
    if (args != Strings{kKey, u"true"}) Fail("the close failed");
    PostQuitMessage(0);
  }

  double Seconds() const { return std::chrono::duration<double>(finished_ - started_).count(); }
  size_t Writes() const { return replied_; }
  const std::vector<double>& dispatchMicros() const { return dispatches_; }
  const std::vector<double>& replyMicros() const { return latencies_; }

 private:
  static constexpr size_t kWarmUp = 50;
  static constexpr size_t kRing = 64;  // more than any window: the send time of each write in flight

  bool SameDigits(const std::u16string& count) const {
    return std::equal(count.begin(), count.end(), replyCount_.begin(), replyCount_.end(),
                      [](char16_t a, char b) { return a == static_cast<unsigned char>(b); });
  }

  // The site's handler: the text stays the caller's while the call lasts.
  void Send(const std::u16string& request) {
    if (CallRouter::Route(request.data(), request.size(), context_) != u"true") {
      Fail("the router did not answer \"true\"");
    }
  }

  void SendWrite() {
    const std::u16string& request = writeRequests_[sent_ % writeRequests_.size()];
    const Clock::time_point before = Clock::now();
    sentAt_[sent_ % kRing] = before;
    Send(request);
    dispatches_.push_back(Micros(Clock::now() - before));
    ++sent_;
  }

  BridgeContext& context_;
  const bool latency_;
  std::u16string openRequest_, closeRequest_;
  std::vector<std::u16string> writeRequests_;
  std::string replyCount_;
  size_t total_ = 0, inFlight_ = 1, sent_ = 0, replied_ = 0;
  Clock::time_point sentAt_[kRing];
  Clock::time_point started_, finished_;
  std::vector<double> dispatches_, latencies_;
};

// Runs the loop until the movie has started (setup only; the measured part runs the real loop).
bool PumpUntilStarted(const nubo::player::TestMovie& movie) {
  const DWORD start = GetTickCount();
  MSG msg;
  while (movie.starts() == 0) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (GetTickCount() - start > 20000) return false;
    Sleep(1);
  }
  return true;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const char* value = argv[i + 1];
    if (flag == "--mode") options.mode = value;
    else if (flag == "--dir") options.dir = value;
    else if (flag == "--bytes") options.bytes = std::strtoull(value, nullptr, 10);
    else if (flag == "--window") options.window = std::strtoull(value, nullptr, 10);
    else if (flag == "--count") options.count = std::strtoull(value, nullptr, 10);
    else if (flag == "--cpu") options.cpu = std::atoi(value);
    else Fail("unknown option " + flag);
  }
  if (options.mode != "throughput" && options.mode != "latency") Fail("--mode is throughput or latency");
  if (options.window > 32) Fail("--window is at most 32");
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  if (options.cpu >= 0) {
    // Before any thread starts: the file worker takes this thread's placement.
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(options.cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) Fail("cannot pin to core " + std::to_string(options.cpu));
  }
  const std::string hostFile = options.dir + "/write-path-" + options.mode + ".bin";
  const std::string warmFile = hostFile + ".warm";
  std::filesystem::remove(hostFile);
  std::filesystem::remove(warmFile);

  if (FAILED(CoInitialize(nullptr))) Fail("no apartment");
  nubo::player::RegisterPlayerControlClass();
  auto movie = std::make_shared<nubo::player::TestMovie>();
  nubo::player::ScopedTestMovie plugged(nubo::player::TestMovieLoader({{kMoviePath, movie}}));
  HWND parent = CreateWindowExW(0, u"Static", u"bench", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  std::unique_ptr<IFlashContainer> container(CreateFlashContainer(&CallRouter::Route));
  if (!parent || !container->CreateWindowed(parent, RECT{0, 0, 320, 240}, WS_CHILD | WS_VISIBLE, false)) {
    Fail("no container");
  }
  BridgeContext& context = *static_cast<CFlashContainer*>(container.get())->site->context;
  std::unique_ptr<Driver> driver;
  movie->Publish(u"FileStreamOpenAsync", [&](const Strings& args) {
    driver->OnOpened(args);
    return u"";
  });
  movie->Publish(u"FileStreamWriteBytes", [&](const Strings& args) {
    driver->OnWritten(args);
    return u"";
  });
  movie->Publish(u"FileStreamClose", [&](const Strings& args) {
    driver->OnClosed(args);
    return u"";
  });
  movie->OnStart([](nubo::player::MovieHost& host) { host.CallExternal(u"createComplete", {}); });
  if (!container->LoadMovie(kMoviePath) || !PumpUntilStarted(*movie)) Fail("the movie did not start");

  const auto windowsPath = [](const std::string& file) {
    return nubo::win32::WindowsPathFromHost(std::filesystem::absolute(file).string());
  };
  if (options.mode == "throughput") {
    // An untimed sixteenth of the job first, as the program's benchmark movie does: the timed job
    // then runs as in a program that has written before, its file worker started and settled on
    // a core of its own (it starts on the owner's) and its heap grown to what the writes in
    // flight need.
    Options warm = options;
    warm.bytes = std::max(options.chunk, options.bytes / 16);
    driver = std::make_unique<Driver>(warm, context, windowsPath(warmFile));
    driver->Start();
    RunMessageLoop(nullptr);
    std::filesystem::remove(warmFile);
  }
  driver = std::make_unique<Driver>(options, context, windowsPath(hostFile));
  driver->Start();
  RunMessageLoop(nullptr);

  container.reset();
  DestroyWindow(parent);
  CoUninitialize();

  const uintmax_t onDisk = std::filesystem::file_size(hostFile);
  std::filesystem::remove(hostFile);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;

  if (options.mode == "throughput") {
    const size_t expected = driver->Writes() * options.chunk;
    if (onDisk != expected || expected < options.bytes) Fail("the file does not hold every byte written");
    std::printf(
        "{\"bytes\": %ju, \"seconds\": %.6f, \"mb_per_s\": %.3f, \"dispatch_p50_us\": %.3f, "
        "\"dispatch_p99_us\": %.3f, \"peak_rss_mib\": %.2f, \"window\": %zu}\n",
        onDisk, driver->Seconds(), static_cast<double>(onDisk) / driver->Seconds() / 1e6,
        Percentile(driver->dispatchMicros(), 0.50), Percentile(driver->dispatchMicros(), 0.99), peakMiB,
        options.window);
  } else {
    if (onDisk != driver->Writes() * 16) Fail("the file does not hold every byte written");
    std::printf("{\"count\": %zu, \"reply_p50_us\": %.3f, \"reply_p99_us\": %.3f, \"peak_rss_mib\": %.2f}\n",
                driver->replyMicros().size(), Percentile(driver->replyMicros(), 0.50),
                Percentile(driver->replyMicros(), 0.99), peakMiB);
  }
  return 0;
}
