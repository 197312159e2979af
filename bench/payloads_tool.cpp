// Writes the benchmark payloads for the Node.js peers: one line of lower-case hex per payload, the
// same texts the bridge benchmarks decode. Prints the checksum of the payload bytes as JSON, so the
// runner can check that a peer decoded the same bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/payload.h"

int main(int argc, char** argv) {
  std::string out;
  size_t count = 4, size = 64 * bench::kKiB;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
    else if (std::strcmp(argv[i], "--count") == 0) count = std::strtoull(argv[i + 1], nullptr, 10);
    else if (std::strcmp(argv[i], "--size") == 0) size = std::strtoull(argv[i + 1], nullptr, 10);
    else return std::fprintf(stderr, "payloads: unknown option %s\n", argv[i]), 1;
  }
  if (out.empty()) return std::fprintf(stderr, "payloads: --out FILE\n"), 1;
  FILE* file = std::fopen(out.c_str(), "wb");
  if (!file) return std::perror("payloads"), 1;
  uint32_t checksum = 2166136261u;
  for (size_t i = 0; i < count; ++i) {
    const auto bytes = bench::PayloadBytes(i, size);
    checksum = bench::Checksum(bytes.data(), bytes.size(), checksum);
    const std::string line = bench::HexText<std::string>(bytes) + "\n";
    if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) return std::perror("payloads"), 1;
  }
  if (std::fclose(file) != 0) return std::perror("payloads"), 1;
  std::printf("{\"count\": %zu, \"size\": %zu, \"checksum\": %u}\n", count, size, checksum);
  return 0;
}
