// nubo_soak [--movies N] [--streams N] [--writes N] [--destroy-one-in N] [--seed N]
// Runs the file stream soak in a fresh temporary folder, prints its figures, and exits 1 when
// anything was lost or left open (the folder is then kept for a look).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/soak/file_stream_soak.h"
#include "tests/support/temp_folder.h"

namespace {

// Takes the whole text or nothing: "12" gives 12, while "12x" and an empty text are refused and
// leave value untouched.
bool Number(const char* text, size_t* value) {
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  if (!*text || *end) return false;
  *value = static_cast<size_t>(parsed);
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: nubo_soak [--movies N] [--streams N] [--writes N] [--destroy-one-in N] [--seed N]\n");
  // Differs from the 1 of a failed soak, so a script can tell a bad command line from lost data.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  SoakSettings settings;
  for (int i = 1; i < argc; ++i) {
    size_t value = 0;
    // Each flag needs a number after it, so a lone last flag ends here, before its name is looked
    // at.
    if (i + 1 >= argc || !Number(argv[i + 1], &value)) return Usage();
    // Steps on to the value; the loop's own increment then moves past it to the next flag.
    const std::string flag = argv[i++];
    // Zero falls through to the usage text: without a movie no stream would ever be opened, and
    // the run would stall.
    if (flag == "--movies" && value > 0) {
      settings.movies = value;
    } else if (flag == "--streams") {
      settings.streams = value;
    } else if (flag == "--writes") {
      settings.writesPerStream = value;
    } else if (flag == "--destroy-one-in") {
      // Here 0 is allowed and means that contexts are destroyed only at the end of the run.
      settings.destroyOneIn = static_cast<unsigned>(value);
    } else if (flag == "--seed") {
      settings.seed = static_cast<uint32_t>(value);
    } else {
      return Usage();
    }
  }
  // Must outlive the run, which creates and reads back its files in this folder.
  nubo::test::TempFolder folder("nubo-soak");
  settings.folder = folder.root().string();

  const auto start = std::chrono::steady_clock::now();
  const SoakFigures f = RunFileStreamSoak(settings);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("soak: %zu movies, seed %u, %.1f s\n", settings.movies, settings.seed, seconds);
  std::printf("  services     %zu created, %zu destroyed, %zu of them with actions queued\n", f.servicesCreated,
              f.servicesDestroyed, f.destroyedWithQueuedActions);
  std::printf("  streams      %zu opened, %zu closed with a reply, %zu files checked byte for byte\n", f.streamsOpened,
              f.streamsClosed, f.filesVerified);
  std::printf("  writes       %zu, %zu bytes dispatched, %zu acknowledged\n", f.writes, f.bytesDispatched,
              f.bytesAcknowledged);
  std::printf("  actions      %zu dispatched, %zu notices, %zu replies, %zu released without a reply\n",
              f.actionsDispatched, f.notices, f.replies, f.released);
  std::printf(
      "  handles      %zu at start, %zu at end; %zu left open by design, closed by the soak; %zu open for good\n",
      f.handlesAtStart, f.handlesAtEnd, f.handlesLeftOpenByDesign, f.handlesOpenForGood);
  for (const std::string& fault : f.faults) std::printf("  LOST: %s\n", fault.c_str());
  // The faults alone decide the outcome; handles left open by design do not fail the run.
  if (!f.faults.empty()) {
    std::printf("soak FAILED; files kept in %s\n", settings.folder.c_str());
    // Has to happen before the return, where folder goes out of scope.
    folder.Keep();
    return 1;
  }
  std::printf("soak passed: nothing lost\n");
  return 0;
}
