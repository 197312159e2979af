// The floor for a reply's latency: a bare hand-off between two threads with a mutex and a
// condition variable each way. The owner hands a request to the worker and sleeps until the worker
// hands it back; each round trip is one sample. --cpu N pins both threads to that core. Prints one
// JSON object.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Slot {
  std::mutex mutex;
  std::condition_variable ready;
  const void* item = nullptr;

  void Put(const void* value) {
    {
      std::lock_guard<std::mutex> hold(mutex);
      item = value;
    }
    ready.notify_one();
  }
  const void* Take() {
    std::unique_lock<std::mutex> hold(mutex);
    ready.wait(hold, [&] { return item != nullptr; });
    const void* value = item;
    item = nullptr;
    return value;
  }
};

double Percentile(std::vector<double> samples, double fraction) {
  std::sort(samples.begin(), samples.end());
  return samples[std::min(static_cast<size_t>(fraction * static_cast<double>(samples.size())), samples.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = 2000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--count") == 0) count = std::strtoull(argv[i + 1], nullptr, 10);
    else if (std::strcmp(argv[i], "--cpu") == 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(std::atoi(argv[i + 1]), &set);
      if (sched_setaffinity(0, sizeof set, &set) != 0) return std::fprintf(stderr, "hand-off: cannot pin\n"), 1;
    } else return std::fprintf(stderr, "hand-off: unknown option %s\n", argv[i]), 1;
  }
  constexpr size_t kWarmUp = 50;
  Slot toWorker, toOwner;
  static const int kStop = 0;
  std::thread worker([&] {
    for (const void* item; (item = toWorker.Take()) != &kStop;) toOwner.Put(item);
  });
  std::vector<double> samples;
  int request = 0;
  for (size_t i = 0; i < count + kWarmUp; ++i) {
    const auto before = Clock::now();
    toWorker.Put(&request);
    if (toOwner.Take() != &request) return std::fprintf(stderr, "hand-off: a different item came back\n"), 1;
    if (i >= kWarmUp) samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
  }
  toWorker.Put(&kStop);
  worker.join();
  if (samples.empty()) return std::fprintf(stderr, "hand-off: --count is 0\n"), 1;
  std::printf("{\"count\": %zu, \"p50_us\": %.3f, \"p99_us\": %.3f}\n", samples.size(), Percentile(samples, 0.50),
              Percentile(samples, 0.99));
  return 0;
}
