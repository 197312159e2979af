// Start-up: the program run on a main movie whose first call reaches the shell at once and whose
// second closes it, beside a bare `node -e 0`, one run of each in turn. For ours: from the spawn to
// the movie's line on standard output (written just before its first call) and to the exit; for
// Node: from the spawn to the exit. Prints one JSON object with every run's figure in milliseconds.
//
//   nubo_bench_startup --exe <nubocontainer> --movie <movie.js> --dir <work dir> --node <node> --runs N
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/spawn.h"

namespace {

using bench::Run;
using bench::Spawn;

std::string Json(const std::vector<double>& values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "%s%.3f", i ? ", " : "", values[i]);
    text += number;
  }
  return text + "]";
}

}  // namespace

int main(int argc, char** argv) {
  std::string exe, movie, dir = ".", node = "node";
  int runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--exe") exe = argv[i + 1];
    else if (flag == "--movie") movie = argv[i + 1];
    else if (flag == "--dir") dir = argv[i + 1];
    else if (flag == "--node") node = argv[i + 1];
    else if (flag == "--runs") runs = std::atoi(argv[i + 1]);
    else return std::fprintf(stderr, "start-up: unknown option %s\n", flag.c_str()), 1;
  }
  if (exe.empty() || movie.empty() || runs < 1) {
    return std::fprintf(stderr, "start-up: --exe, --movie and --runs >= 1 are needed\n"), 1;
  }
  // The program finds its main movie next to itself, so it runs from a folder of its own.
  namespace fs = std::filesystem;
  const fs::path home = fs::absolute(fs::path(dir) / "startup");
  fs::remove_all(home);
  fs::create_directories(home / "flashModules");
  fs::copy_file(exe, home / "nubocontainer");
  fs::copy_file(movie, home / "flashModules" / "Kestrel.swf");
  const std::string program = (home / "nubocontainer").string();

  std::vector<double> firstCall, exited, nodeExit;
  for (int i = 0; i < runs; ++i) {
    const Run ours = Spawn({program});
    if (ours.status != 0 || ours.firstLineMs < 0 || ours.output.rfind("first call\n", 0) != 0) {
      std::fprintf(stderr, "start-up: nubocontainer ended with %d and wrote \"%s\"\n", ours.status,
                   ours.output.c_str());
      return 1;
    }
    const Run bare = Spawn({node, "-e", "0"});
    if (bare.status != 0) return std::fprintf(stderr, "start-up: node -e 0 ended with %d\n", bare.status), 1;
    firstCall.push_back(ours.firstLineMs);
    exited.push_back(ours.exitMs);
    nodeExit.push_back(bare.exitMs);
  }
  fs::remove_all(home);
  std::printf("{\"first_call_ms\": %s, \"exit_ms\": %s, \"node_ms\": %s}\n", Json(firstCall).c_str(),
              Json(exited).c_str(), Json(nodeExit).c_str());
  return 0;
}
