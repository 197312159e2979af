// The floor for one large write from a movie: its hex text (UTF-16 units, as the shell holds
// text) copied through as many fresh buffers as the road from the movie to the file makes, each
// buffer made and filled from the one before, then all freed. The heap keeps large blocks as the
// program's does (platform/win32/com.cpp), so later rounds reuse memory as later writes do. Prints
// one JSON object with the median time over the rounds.
//
//   nubo_bench_copy --chars N --buffers K [--rounds R]
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/payload.h"

int main(int argc, char** argv) {
  size_t chars = 32 * bench::kMiB, buffers = 3, rounds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--chars") == 0) chars = std::strtoull(argv[i + 1], nullptr, 10);
    else if (std::strcmp(argv[i], "--buffers") == 0) buffers = std::strtoull(argv[i + 1], nullptr, 10);
    else if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::strtoull(argv[i + 1], nullptr, 10);
    else return std::fprintf(stderr, "copy: unknown option %s\n", argv[i]), 1;
  }
  if (chars == 0 || buffers == 0 || rounds == 0) return std::fprintf(stderr, "copy: sizes must be above 0\n"), 1;
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  const std::u16string text = bench::HexText<std::u16string>(bench::PayloadBytes(0, (chars + 1) / 2)).substr(0, chars);
  std::vector<double> ms;
  unsigned sink = 0;
  for (size_t r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<char16_t[]>> chain;
    const char16_t* from = text.data();
    for (size_t k = 0; k < buffers; ++k) {
      chain.emplace_back(new char16_t[chars]);
      std::memcpy(chain.back().get(), from, chars * sizeof(char16_t));
      from = chain.back().get();
    }
    sink += from[chars / 2];
    chain.clear();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("{\"chars\": %zu, \"buffers\": %zu, \"ms\": %.3f, \"sink\": %u}\n", chars, buffers, ms[ms.size() / 2],
              sink);
  return 0;
}
