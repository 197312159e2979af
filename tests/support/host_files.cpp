/*
 * Wraps the standard file streams and filesystem calls for use in tests. Failures to read or look
 * up mostly show in the returned value, while a failed write throws, so a broken setup stops a
 * test early.
 */
#include "tests/support/host_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/win32/paths.h"

namespace nubo::test {

namespace fs = std::filesystem;

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostFile(const fs::path& path, std::string_view bytes) {
  std::error_code ignored;
  // A failure here is ignored because the stream check below then catches it.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check also sees errors from the last bytes.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

bool HostExists(const fs::path& path) {
  std::error_code ignored;
  return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

std::vector<std::string> HostNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(folder, ec)) names.push_back(item.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::u16string WindowsPathOf(const fs::path& path) { return nubo::win32::WindowsPathFromHost(path.string()); }

std::string Narrow(const std::u16string& text) {
  std::string narrow;
  narrow.reserve(text.size());
  // Keeps the low byte only: 0x0141 becomes 0x41.
  for (char16_t c : text) narrow.push_back(static_cast<char>(c));
  return narrow;
}

}  // namespace nubo::test
