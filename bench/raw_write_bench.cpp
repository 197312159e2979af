// The machine's limit for the write path: the decoded bytes of the same payloads written with
// write(2) in 64 KiB calls to a fresh file, from the open to the close; an untimed sixteenth of the
// job goes first to a file of its own, as the write path's does. Prints one JSON object.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/payload.h"

int main(int argc, char** argv) {
  std::string dir = ".";
  size_t total = 256 * bench::kMiB;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
    else if (std::strcmp(argv[i], "--bytes") == 0) total = std::strtoull(argv[i + 1], nullptr, 10);
    else return std::fprintf(stderr, "raw write: unknown option %s\n", argv[i]), 1;
  }
  constexpr size_t kChunk = 64 * bench::kKiB;
  std::vector<std::vector<uint8_t>> payloads;
  for (size_t i = 0; i < 4; ++i) payloads.push_back(bench::PayloadBytes(i, kChunk));
  const std::string file = dir + "/raw-write.bin";
  std::filesystem::remove(file);

  // The bytes written from the open to the close, or -1 when a call failed.
  const auto job = [&payloads](const std::string& target, size_t bytes) -> long long {
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return std::perror("raw write: open"), -1;
    size_t written = 0;
    for (size_t n = 0; written < bytes; ++n) {
      const std::vector<uint8_t>& payload = payloads[n % payloads.size()];
      size_t done = 0;
      while (done < payload.size()) {
        const ssize_t r = write(fd, payload.data() + done, payload.size() - done);
        if (r <= 0) return std::perror("raw write: write"), close(fd), -1;
        done += static_cast<size_t>(r);
      }
      written += done;
    }
    if (close(fd) != 0) return std::perror("raw write: close"), -1;
    return static_cast<long long>(written);
  };

  const long long warm = job(file + ".warm", std::max(kChunk, total / 16));
  std::filesystem::remove(file + ".warm");
  if (warm < 0) return 1;
  const auto start = std::chrono::steady_clock::now();
  const long long result = job(file, total);
  if (result < 0) return 1;
  const auto written = static_cast<size_t>(result);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const uintmax_t onDisk = std::filesystem::file_size(file);
  std::filesystem::remove(file);
  if (onDisk != written) return std::fprintf(stderr, "raw write: the file holds %ju bytes\n", onDisk), 1;
  std::printf("{\"bytes\": %zu, \"seconds\": %.6f, \"mb_per_s\": %.3f}\n", written, seconds,
              static_cast<double>(written) / seconds / 1e6);
  return 0;
}
