/*
 * Checks temporary folder paths, temporary file names, the running program's path and the current
 * directory by comparing the UTF-16 answers of the Win32 calls with host files and host paths.
 * Tests on the kernel fixture work in one host folder, which Host() names on the host side and
 * Win() in Windows form. Before a call that must fail, a marker goes into the last error, so an
 * error left by earlier code cannot pass for the expected one. The current directory belongs to
 * the whole process, so the test that changes it puts it back before checking its results.
 */
#include <gtest/gtest.h>

#include "platform/win32/user.h"

#include <filesystem>
#include <regex>
#include <string>

#include "tests/platform/kernel_fixture.h"

namespace nubo::win32::kernel_test {
namespace {

using TempFiles = KernelTest;

// Builds the text from the returned length, not from the terminator, so a wrong count shows up in
// the comparison. The path must fit MAX_PATH: for a short buffer the return value is the size
// needed and the buffer stays unwritten.
std::u16string TempPath() {
  WCHAR buffer[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, buffer);
  return std::u16string(buffer, length);
}

TEST_F(TempFiles, TempPathIsTheHostTempFolderWithATrailingBackslash) {
  NUBO_LAYER_ONLY("the temporary folder follows TMPDIR through the path mapping");
  {
    ScopedEnv env("TMPDIR", HostDir().string());
    EXPECT_EQ(TempPath(), Win() + u"\\");
  }
  {
    ScopedEnv env("TMPDIR", std::nullopt);
    EXPECT_EQ(TempPath(), u"Z:\\tmp\\");
  }
  // This value already ends in a separator, and the answer still has a single backslash at its
  // end.
  ScopedEnv env("TMPDIR", "/var/tmp/");
  EXPECT_EQ(TempPath(), u"Z:\\var\\tmp\\");
  // Too small: nothing written, the size needed (terminator included) returned.
  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(GetTempPathW(4, small), 12u);
  EXPECT_EQ(small[0], u'x');
  EXPECT_EQ(GetTempPathW(0, nullptr), 12u);
}

// One call and the name it must give; unique is both the number passed in and the expected return
// value.
struct NameCase {
  const char16_t* folder;
  const char16_t* prefix;
  UINT unique;
  const char16_t* name;
};

TEST_F(TempFiles, GivenNumbersOnlyFormTheName) {
  NUBO_WINE_GAP("GetTempFileNameW with a number of its own still needs the folder to exist");
  // The prefix is cut to three characters (vlox gives vlo) and may be null or empty. The name
  // takes the low 16 bits of the number, so 0x12345 gives 2345 while the call still returns
  // 0x12345. Digits are upper case without leading zeros, and a folder ending in a backslash or
  // slash gets no second separator.
  const NameCase cases[] = {
      {u"C:\\t", u"vlox", 0x1A2B, u"C:\\t\\vlo1A2B.tmp"},
      {u"C:\\t\\", u"ab", 0x12345, u"C:\\t\\ab2345.tmp"},
      {u"Z:\\x", nullptr, 1, u"Z:\\x\\1.tmp"},
      {u"Z:\\x/", u"", 0xF, u"Z:\\x/F.tmp"},
  };
  for (const NameCase& c : cases) {
    WCHAR name[MAX_PATH];
    EXPECT_EQ(GetTempFileNameW(c.folder, c.prefix, c.unique, name), c.unique);
    EXPECT_EQ(std::u16string(name), c.name);
  }
  WCHAR name[MAX_PATH];
  // The fixture's folder exists, so a call that did create a file would succeed here and be
  // noticed.
  GetTempFileNameW(Win().c_str(), u"vlox", 7, name);
  EXPECT_FALSE(std::filesystem::exists(Host("vlo7.tmp"))) << "a given number created a file";
}

TEST_F(TempFiles, NumberZeroCreatesANewFileEachTime) {
  NUBO_WINE_GAP("the number in a made-up name is written in lower-case hexadecimal");
  WCHAR first[MAX_PATH], second[MAX_PATH];
  // With number zero the call picks the number itself and creates the file. The first file still
  // exists during the second call, so the two names must differ.
  UINT a = GetTempFileNameW(Win().c_str(), u"vlox", 0, first);
  UINT b = GetTempFileNameW(Win().c_str(), u"vlox", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(std::u16string(first), std::u16string(second));
  for (auto [unique, name] : {std::pair{a, first}, std::pair{b, second}}) {
    std::string text = Utf8FromUtf16(name);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, std::regex(".*\\\\vlo([0-9A-F]{1,4})\\.tmp"))) << text;
    // The digits in the name, read as hexadecimal, must be the number the call returned.
    EXPECT_EQ(std::stoul(match[1], nullptr, 16), unique);
    auto host = HostPathFromWindows(name);
    ASSERT_TRUE(host.has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(*host));
    EXPECT_EQ(std::filesystem::file_size(*host), 0u);
    EXPECT_TRUE(DeleteFileW(name)) << "the created file is left open";
  }
}

TEST_F(TempFiles, TempNamesFailOnBadFolders) {
  NUBO_LAYER_ONLY(
      "a missing folder answers ERROR_PATH_NOT_FOUND; the documentation names no error, Wine answers ERROR_DIRECTORY");
  WCHAR name[MAX_PATH];
  SetLastError(kMarker);
  ExpectFailure(GetTempFileNameW(Win(u"absent").c_str(), u"v", 0, name), 0u, ERROR_PATH_NOT_FOUND);
  // The folder has 3 + 244 = 247 characters. A separator, a full 8.3 name of 12 and the terminator
  // bring it to 261, one over MAX_PATH. The name made from the prefix v would be shorter and fit,
  // so the limit does not depend on the prefix.
  std::u16string tooLong = u"Z:\\" + std::u16string(MAX_PATH - 16, u'x');
  SetLastError(kMarker);
  ExpectFailure(GetTempFileNameW(tooLong.c_str(), u"v", 0, name), 0u, ERROR_BUFFER_OVERFLOW);
  SetLastError(kMarker);
  ExpectFailure(GetTempFileNameW(nullptr, u"v", 0, name), 0u, ERROR_INVALID_PARAMETER);
}

TEST(ModuleFileName, IsTheRunningExecutableInWindowsForm) {
  NUBO_LAYER_ONLY("the module path is the Z:\\ form of the host path");
  WCHAR buffer[MAX_PATH];
  SetLastError(kMarker);
  DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::u16string path(buffer, length);
  // The kernel's own link to the executable gives an answer that does not come from the code under
  // test.
  std::string host = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(path, WindowsPathFromHost(host));
  EXPECT_EQ(path.rfind(u"Z:\\", 0), 0u);
  EXPECT_EQ(HostPathFromWindows(path), host);
  EXPECT_EQ(buffer[length], 0);
}

std::u16string ModulePath() {
  WCHAR buffer[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  EXPECT_EQ(buffer[length], 0);
  return std::u16string(buffer, length);
}

TEST(ModuleFileName, NamesThisProgram) {
  WCHAR buffer[MAX_PATH];
  std::u16string path = ModulePath();
  // Depends on the name of the built test program: renaming that target breaks this check.
  EXPECT_NE(path.find(u"platform_temp_files"), std::u16string::npos);
  std::optional<std::string> host = HostPathFromWindows(path);
  ASSERT_TRUE(host);
  EXPECT_TRUE(std::filesystem::is_regular_file(*host));
  SetLastError(kMarker);
  ExpectFailure(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1234), buffer, MAX_PATH), 0u, ERROR_MOD_NOT_FOUND);
  // The process's own instance names the program too.
  WCHAR own[MAX_PATH];
  DWORD ownLength = GetModuleFileNameW(GetModuleHandleW(nullptr), own, MAX_PATH);
  EXPECT_EQ(std::u16string(own, ownLength), path);
}

TEST(ModuleFileName, IsCutToTheBufferAndTerminated) {
  NUBO_WINE_GAP("a path cut to the buffer is not terminated, as before Windows Vista");
  // As the platform does since Vista: cut, terminated, the buffer size returned, the error set.
  const std::u16string path = ModulePath();
  WCHAR small[6];
  SetLastError(kMarker);
  // The returned 6 counts the terminator, so five characters of the path remain.
  ExpectFailure(GetModuleFileNameW(nullptr, small, 6), 6u, ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(small), path.substr(0, 5));
}

TEST_F(TempFiles, CurrentDirectoryIsSetAndReadInWindowsForm) {
  // The results below are collected first and checked after the old directory is restored. An
  // ASSERT that returned in between would leave later tests running inside the temporary folder.
  auto old = std::filesystem::current_path();
  std::filesystem::create_directory(Host("here"));
  WriteHostFile(Host("file"), "");
  EXPECT_TRUE(SetCurrentDirectoryW(Win(u"here").c_str()));
  WCHAR buffer[MAX_PATH];
  DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
  std::u16string current(buffer, length);
  // The relative name must resolve against the directory just set; the file is looked for on the
  // host side further down.
  HANDLE created = CreateFileW(u"new.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  EXPECT_TRUE(SetCurrentDirectoryW(u".."));
  WCHAR parent[MAX_PATH];
  DWORD parentLength = GetCurrentDirectoryW(MAX_PATH, parent);
  SetLastError(kMarker);
  BOOL missing = SetCurrentDirectoryW(u"absent");
  DWORD missingError = GetLastError();
  SetLastError(kMarker);
  BOOL onFile = SetCurrentDirectoryW(u"file");
  DWORD onFileError = GetLastError();
  WCHAR small[3];
  DWORD needed = GetCurrentDirectoryW(3, small);
  std::filesystem::current_path(old);

  EXPECT_EQ(current, Win(u"here"));
  EXPECT_EQ(std::u16string(parent, parentLength), Win());
  ASSERT_NE(created, INVALID_HANDLE_VALUE);
  CloseHandle(created);
  EXPECT_TRUE(std::filesystem::exists(Host("here") / "new.txt"));
  EXPECT_FALSE(missing);
  EXPECT_EQ(missingError, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(onFile);
  EXPECT_EQ(onFileError, ERROR_DIRECTORY);
  EXPECT_EQ(needed, parentLength + 1);
}

}  // namespace
}  // namespace nubo::win32::kernel_test
