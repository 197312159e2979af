/*
 * Makes a uniquely named folder on construction, keeps its path in root_, and deletes the whole
 * tree on destruction unless Keep() was called. The file helpers resolve their relative names
 * through Host().
 */
#include "tests/support/temp_folder.h"

#include <stdlib.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <stdexcept>

#include "tests/support/host_files.h"

namespace nubo::test {

namespace fs = std::filesystem;

TempFolder::TempFolder(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
#ifdef _WIN32
  // No mkdtemp here: a fresh name, made only if nothing has it yet.
  std::error_code ec;
  bool made = _mktemp_s(pattern.data(), pattern.size() + 1) == 0 && fs::create_directory(pattern, ec);
#else
  // mkdtemp fills in the X's in place, so pattern holds the real name afterwards.
  bool made = mkdtemp(pattern.data()) != nullptr;
#endif
  if (!made) throw std::runtime_error("cannot make a temporary folder " + pattern);
  root_ = pattern;
}

TempFolder::~TempFolder() {
  if (kept_) return;
  // With an error_code, a failed removal is not thrown out of the destructor.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

// Joining "" to root_ would add a trailing separator, so the empty name is handled apart.
fs::path TempFolder::Host(const std::string& relative) const { return relative.empty() ? root_ : root_ / relative; }

std::u16string TempFolder::WindowsPath(const std::string& relative) const { return WindowsPathOf(Host(relative)); }

void TempFolder::Write(const std::string& relative, std::string_view bytes) const {
  WriteHostFile(Host(relative), bytes);
}

std::string TempFolder::Read(const std::string& relative) const { return ReadHostFile(Host(relative)); }

bool TempFolder::Exists(const std::string& relative) const { return HostExists(Host(relative)); }

// Missing parents are made too, so "a/b" works in an empty folder.
void TempFolder::MakeFolder(const std::string& relative) const { fs::create_directories(Host(relative)); }

}  // namespace nubo::test
