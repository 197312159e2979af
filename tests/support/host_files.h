// Files of the host, as the tests set them up and check them: whole files in and out, the names in
// a folder, and the Windows form of a host path that the shell is given.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nubo::test {

// The file's bytes; empty when it cannot be read.
std::string ReadHostFile(const std::filesystem::path& path);

// Makes the folders above the file, then writes it whole (an existing one starts empty); throws
// std::runtime_error when it cannot be written.
void WriteHostFile(const std::filesystem::path& path, std::string_view bytes);

// Whether anything is there, a dangling symbolic link as well.
bool HostExists(const std::filesystem::path& path);

// The names in a host folder, sorted; none when it does not exist.
std::vector<std::string> HostNames(const std::filesystem::path& folder);

// The Windows path the layer gives the host path ("Z:\..." unless a drive root maps it).
std::u16string WindowsPathOf(const std::filesystem::path& path);

// One byte per unit, for the 8-bit text of scripts (the tests' paths are ASCII).
std::string Narrow(const std::u16string& text);

}  // namespace nubo::test
