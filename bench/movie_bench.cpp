// The real program on the benchmark movie (bench/write_movie.js): an application folder of its own
// with a copy of nubocontainer and, as its main movie, the job and the chunk texts followed by the
// movie's text. Runs the program once and prints one JSON object: the movie's own line under
// "movie", the process's wall time from the spawn to its exit and its peak resident memory.
//
//   nubo_bench_movie --exe <nubocontainer> --movie <write_movie.js> --payloads <hex lines>
//                    --dir <work dir> --job <JSON for BENCH> [--chunks N] [--cpu N]
//
// --chunks takes the first N payload lines (all of them by default); --cpu pins the program, and
// every thread it starts, to that one core. A program that fails, or a movie that reports an error,
// ends the run with status 1.
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/spawn.h"

namespace {

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "movie: %s\n", why.c_str());
  std::exit(1);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string exe, movie, payloads, dir = ".", job;
  long chunks = -1, cpu = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const char* value = argv[i + 1];
    if (flag == "--exe") exe = value;
    else if (flag == "--movie") movie = value;
    else if (flag == "--payloads") payloads = value;
    else if (flag == "--dir") dir = value;
    else if (flag == "--job") job = value;
    else if (flag == "--chunks") chunks = std::atol(value);
    else if (flag == "--cpu") cpu = std::atol(value);
    else Fail("unknown option " + flag);
  }
  if (exe.empty() || movie.empty() || payloads.empty() || job.empty()) {
    Fail("--exe, --movie, --payloads and --job are needed");
  }

  // The chunk texts are plain hex, so each line goes in as a string literal as it stands.
  std::string main = "var BENCH = " + job + ";\nvar CHUNKS = [\n";
  std::istringstream lines(ReadFile(payloads));
  long taken = 0;
  for (std::string line; (chunks < 0 || taken < chunks) && std::getline(lines, line);) {
    if (line.empty()) continue;
    main += "\"" + line + "\",\n";
    ++taken;
  }
  if (taken == 0) Fail("no chunk texts in " + payloads);
  main += "];\n" + ReadFile(movie);

  namespace fs = std::filesystem;
  const fs::path home = fs::absolute(fs::path(dir) / "movie-app");
  fs::remove_all(home);
  fs::create_directories(home / "flashModules");
  fs::copy_file(exe, home / "nubocontainer");
  std::ofstream(home / "flashModules" / "Kestrel.swf", std::ios::binary) << main;

  if (cpu >= 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(static_cast<int>(cpu), &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) Fail("cannot pin to core " + std::to_string(cpu));
  }
  const bench::Run run = bench::Spawn({(home / "nubocontainer").string()});
  fs::remove_all(home);

  const size_t last = run.output.find_last_not_of('\n');
  const size_t begin = last == std::string::npos ? 0 : run.output.rfind('\n', last);
  const std::string line = last == std::string::npos
                               ? ""
                               : run.output.substr(begin == std::string::npos ? 0 : begin + 1,
                                                   last + 1 - (begin == std::string::npos ? 0 : begin + 1));
  if (run.status != 0 || line.empty() || line[0] != '{' || line.find("\"error\"") != std::string::npos) {
    Fail("nubocontainer ended with " + std::to_string(run.status) + " and wrote \"" + run.output + "\"");
  }
  std::printf("{\"wall_ms\": %.3f, \"peak_rss_mib\": %.2f, \"movie\": %s}\n", run.exitMs, run.peakRssMiB, line.c_str());
  return 0;
}
