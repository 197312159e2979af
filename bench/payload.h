// The bytes every benchmark writes or decodes, made the same way in each program and in the peers'
// payload file: a fixed pseudo-random sequence, so every run and every peer sees the same payloads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

inline constexpr size_t kKiB = 1024;
inline constexpr size_t kMiB = 1024 * 1024;

// Payload i of `size` bytes (splitmix64 from a seed per payload).
inline std::vector<uint8_t> PayloadBytes(size_t index, size_t size) {
  uint64_t state = 0x9E3779B97F4A7C15ull * (index + 1);
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; i += 8) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    for (size_t k = 0; k < 8 && i + k < size; ++k) bytes[i + k] = static_cast<uint8_t>(z >> (8 * k));
  }
  return bytes;
}

// Lower-case digit pairs, the way a movie writes them.
template <typename String>
String HexText(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  String text;
  text.resize(bytes.size() * 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    text[2 * i] = static_cast<typename String::value_type>(kDigits[bytes[i] >> 4]);
    text[2 * i + 1] = static_cast<typename String::value_type>(kDigits[bytes[i] & 15]);
  }
  return text;
}

// 32-bit FNV-1a over bytes (cheap to repeat in JavaScript), to check that two programs decoded the
// same thing.
inline uint32_t Checksum(const uint8_t* data, size_t size, uint32_t hash = 2166136261u) {
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

}  // namespace bench
