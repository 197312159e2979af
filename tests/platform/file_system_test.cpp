/*
 * Runs the Win32 directory, delete, move, copy and attribute calls on a real folder of the host
 * and checks both the result and the last error. Files are prepared and inspected from the host
 * side through Host and the standard library, while the calls under test get the matching path
 * from Win. Where an error is checked, kMarker is stored first, so a success must leave it alone
 * and a failure must replace it. The rows of a table run in order on the same folder, so later
 * rows depend on what earlier ones did.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/platform/kernel_fixture.h"

namespace nubo::win32::kernel_test {
namespace {

using FileSystem = KernelTest;

// One call on a path below the test folder. Rows that succeed expect kMarker as their error,
// meaning that the call left it untouched.
struct DirectoryCase {
  const char16_t* path;
  BOOL result;
  DWORD error;
};

TEST_F(FileSystem, CreateDirectoryMakesOneLevelOnly) {
  WriteHostFile(Host("file"), "");
  // The second row meets the folder that the first one made, and the third needs it as a parent
  // and also ends in a separator. A parent that is a file counts as a missing path, just like one
  // that does not exist.
  const DirectoryCase cases[] = {
      {u"a", TRUE, kMarker},
      {u"a", FALSE, ERROR_ALREADY_EXISTS},
      {u"a\\b\\", TRUE, kMarker},
      {u"missing\\deeper", FALSE, ERROR_PATH_NOT_FOUND},
      {u"file", FALSE, ERROR_ALREADY_EXISTS},
      {u"file\\under", FALSE, ERROR_PATH_NOT_FOUND},
  };
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(Utf8FromUtf16(c.path));
    SetLastError(kMarker);
    EXPECT_EQ(CreateDirectoryW(Win(c.path).c_str(), nullptr), c.result);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(std::filesystem::is_directory(Host("a") / "b"));
  // The refused call must not have made the missing parent on its way.
  EXPECT_FALSE(std::filesystem::exists(Host("missing")));
}

#ifndef _WIN32  // the layer's fault switch
TEST_F(FileSystem, ArmedCreateDirectoryFails) {
  fault::Arm(fault::Call::CreateDirectory, 1, fault::Effect::Fail, ERROR_ACCESS_DENIED);
  SetLastError(kMarker);
  ExpectFailure(CreateDirectoryW(Win(u"x").c_str(), nullptr), FALSE, ERROR_ACCESS_DENIED);
  // The armed failure comes instead of the work, so nothing is left on disk.
  EXPECT_FALSE(std::filesystem::exists(Host("x")));
}
#endif

TEST_F(FileSystem, RemoveDirectoryRemovesOnlyEmptyFolders) {
  std::filesystem::create_directories(Host("full") / "inner");
  std::filesystem::create_directory(Host("empty"));
  WriteHostFile(Host("file"), "");
  // The second row finds its folder already removed. As the parent is still there, the error is
  // file not found, while a missing parent in the last row gives path not found.
  const DirectoryCase cases[] = {
      {u"empty", TRUE, kMarker},
      {u"empty", FALSE, ERROR_FILE_NOT_FOUND},
      {u"full", FALSE, ERROR_DIR_NOT_EMPTY},
      {u"file", FALSE, ERROR_DIRECTORY},
      {u"gone\\x", FALSE, ERROR_PATH_NOT_FOUND},
  };
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(Utf8FromUtf16(c.path));
    SetLastError(kMarker);
    EXPECT_EQ(RemoveDirectoryW(Win(c.path).c_str()), c.result);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The refusal must not have emptied part of the folder first.
  EXPECT_TRUE(std::filesystem::exists(Host("full") / "inner"));
}

TEST_F(FileSystem, DeleteFileRemovesFilesOnly) {
  WriteHostFile(Host("f"), "");
  std::filesystem::create_directory(Host("dir"));
  const DirectoryCase cases[] = {
      {u"f", TRUE, kMarker},
      {u"f", FALSE, ERROR_FILE_NOT_FOUND},
      {u"nowhere\\f", FALSE, ERROR_PATH_NOT_FOUND},
      {u"dir", FALSE, ERROR_ACCESS_DENIED},
  };
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(Utf8FromUtf16(c.path));
    SetLastError(kMarker);
    EXPECT_EQ(DeleteFileW(Win(c.path).c_str()), c.result);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(std::filesystem::is_directory(Host("dir")));
  SetLastError(kMarker);
  ExpectFailure(DeleteFileW(nullptr), FALSE, ERROR_PATH_NOT_FOUND);
}

TEST_F(FileSystem, MoveFileRenamesFilesAndFoldersButReplacesNothing) {
  WriteHostFile(Host("a"), "A");
  WriteHostFile(Host("b"), "B");
  std::filesystem::create_directories(Host("res") / "inner");
  EXPECT_TRUE(MoveFileW(Win(u"a").c_str(), Win(u"c").c_str()));
  EXPECT_EQ(ReadHostFile(Host("c")), "A");
  EXPECT_FALSE(std::filesystem::exists(Host("a")));
  EXPECT_TRUE(MoveFileW(Win(u"res").c_str(), Win(u"res2").c_str()));
  // A folder moves with its contents.
  EXPECT_TRUE(std::filesystem::is_directory(Host("res2") / "inner"));

  SetLastError(kMarker);
  ExpectFailure(MoveFileW(Win(u"c").c_str(), Win(u"b").c_str()), FALSE, ERROR_ALREADY_EXISTS);
  // Both files are read back, since a refused move must harm neither the source nor the target.
  EXPECT_EQ(ReadHostFile(Host("b")), "B");
  EXPECT_EQ(ReadHostFile(Host("c")), "A");
  SetLastError(kMarker);
  // The source has been renamed to c above, so it is the missing file. In the next call the source
  // exists and the target's folder is what is missing, hence the different error.
  ExpectFailure(MoveFileW(Win(u"a").c_str(), Win(u"d").c_str()), FALSE, ERROR_FILE_NOT_FOUND);
  SetLastError(kMarker);
  ExpectFailure(MoveFileW(Win(u"c").c_str(), Win(u"none\\c").c_str()), FALSE, ERROR_PATH_NOT_FOUND);
}

TEST_F(FileSystem, MoveFileExReplacesAFileInOneStepUnlessItIsHeld) {
  WriteHostFile(Host("new"), "NEW");
  WriteHostFile(Host("old"), "OLD");
  std::filesystem::create_directories(Host("folder"));
  EXPECT_TRUE(MoveFileExW(Win(u"new").c_str(), Win(u"old").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadHostFile(Host("old")), "NEW");
  EXPECT_FALSE(std::filesystem::exists(Host("new")));

  // A destination open without delete sharing stays as it is, as on the platform.
  WriteHostFile(Host("next"), "NEXT");
  // Shares reading only, so replacing the file, which needs delete sharing, has to be refused
  // while this handle is open.
  HANDLE held = CreateFileW(Win(u"old").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SetLastError(kMarker);
  ExpectFailure(MoveFileExW(Win(u"next").c_str(), Win(u"old").c_str(), MOVEFILE_REPLACE_EXISTING), FALSE,
                ERROR_SHARING_VIOLATION);
  // Closed before the remaining cases, so that their errors cannot come from the open handle.
  CloseHandle(held);
  EXPECT_EQ(ReadHostFile(Host("old")), "NEW");
  SetLastError(kMarker);
  // The flag lets a file replace a file, never a folder.
  ExpectFailure(MoveFileExW(Win(u"next").c_str(), Win(u"folder").c_str(), MOVEFILE_REPLACE_EXISTING), FALSE,
                ERROR_ACCESS_DENIED);
  // Without the flag it is MoveFileW: nothing is replaced.
  SetLastError(kMarker);
  ExpectFailure(MoveFileExW(Win(u"next").c_str(), Win(u"old").c_str(), 0), FALSE, ERROR_ALREADY_EXISTS);
  // After three refusals the source is still in place with its contents.
  EXPECT_EQ(ReadHostFile(Host("next")), "NEXT");
}

#ifndef _WIN32  // the layer's fault switch
TEST_F(FileSystem, ArmedMoveFileFailsAndMovesNothing) {
  WriteHostFile(Host("a"), "A");
  fault::Arm(fault::Call::MoveFile, 1, fault::Effect::Fail, ERROR_ACCESS_DENIED);
  SetLastError(kMarker);
  ExpectFailure(MoveFileW(Win(u"a").c_str(), Win(u"b").c_str()), FALSE, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(std::filesystem::exists(Host("a")));
  EXPECT_FALSE(std::filesystem::exists(Host("b")));
}
#endif

TEST_F(FileSystem, CopyFileCopiesBytesAndHonoursFailIfExists) {
  std::string bytes(200000, '\0');
  // The values run through all 256 bytes before repeating, zeros included, because 7 shares no
  // factor with 256. Index 37 gives 259, stored as 3. A copy that stopped at a zero or changed
  // some bytes would not compare equal.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  WriteHostFile(Host("src"), bytes);
  WriteHostFile(Host("old"), "old");
  // Failing if the target exists does no harm here, since there is no target yet.
  EXPECT_TRUE(CopyFileW(Win(u"src").c_str(), Win(u"new").c_str(), TRUE));
  EXPECT_EQ(ReadHostFile(Host("new")), bytes);
  SetLastError(kMarker);
  ExpectFailure(CopyFileW(Win(u"src").c_str(), Win(u"old").c_str(), TRUE), FALSE, ERROR_FILE_EXISTS);
  EXPECT_EQ(ReadHostFile(Host("old")), "old");
  // The 200000 bytes replace a file of three, and the comparison that follows covers the full
  // length.
  EXPECT_TRUE(CopyFileW(Win(u"src").c_str(), Win(u"old").c_str(), FALSE));
  EXPECT_EQ(ReadHostFile(Host("old")), bytes);
  SetLastError(kMarker);
  ExpectFailure(CopyFileW(Win(u"absent").c_str(), Win(u"x").c_str(), FALSE), FALSE, ERROR_FILE_NOT_FOUND);
}

TEST_F(FileSystem, AttributesTellFoldersFromFiles) {
  WriteHostFile(Host("file"), "");
  WriteHostFile(Host("locked"), "");
  // Mode 0444 takes away every write permission, which is reported as the read-only attribute.
  chmod(Host("locked").c_str(), 0444);
  std::filesystem::create_directory(Host("dir"));
  // The attributes are compared whole, so an extra bit would fail the test too.
  EXPECT_EQ(GetFileAttributesW(Win(u"dir").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(Win(u"file").c_str()), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesW(Win(u"locked").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  SetLastError(kMarker);
  ExpectFailure(GetFileAttributesW(Win(u"none").c_str()), INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND);
  SetLastError(kMarker);
  ExpectFailure(GetFileAttributesW(Win(u"none\\x").c_str()), INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND);
}

}  // namespace
}  // namespace nubo::win32::kernel_test
