#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/kernel_fixture.h"

namespace nubo::win32::kernel_test {
namespace {

struct Entry {
  std::string name;
  DWORD attributes;
  DWORD size;
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << e.name << "/" << std::hex << e.attributes << "/" << std::dec << e.size;
}

// Lists with the platform's three calls, the way the update step walks a folder.
std::vector<Entry> List(const std::u16string& pattern, DWORD* error) {
  std::vector<Entry> entries;
  WIN32_FIND_DATAW data;
  SetLastError(kMarker);
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return entries;
  }
  do {
    entries.push_back({Utf8FromUtf16(data.cFileName), data.dwFileAttributes, data.nFileSizeLow});
  } while (FindNextFileW(find, &data));
  *error = GetLastError();
  EXPECT_TRUE(FindClose(find));
  return entries;
}

class Listing : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    WriteHostFile(Host("b.txt"), "12345");
    WriteHostFile(Host("A.swf"), "1");
    WriteHostFile(Host("c.TXT"), "");
    std::filesystem::create_directory(Host("res"));
    std::filesystem::create_directory(Host(".svn"));
  }
};

constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY;
constexpr DWORD kFile = FILE_ATTRIBUTE_ARCHIVE;

struct PatternCase {
  const char16_t* pattern;
  std::vector<Entry> entries;
};

TEST_F(Listing, PatternsListDotsFirstThenNamesInOrder) {
  const Entry dot{".", kDir, 0}, dotdot{"..", kDir, 0}, svn{".svn", kDir, 0},
      swf{"A.swf", kFile, 1}, b{"b.txt", kFile, 5}, c{"c.TXT", kFile, 0}, res{"res", kDir, 0};
  const PatternCase cases[] = {
      {u"\\*", {dot, dotdot, svn, swf, b, c, res}},
      {u"\\\\*", {dot, dotdot, svn, swf, b, c, res}},  // the "dir\\*" listing form
      {u"/*", {dot, dotdot, svn, swf, b, c, res}},
      {u"\\*.*", {dot, dotdot, svn, swf, b, c, res}},
      {u"\\*.txt", {b, c}},
      {u"\\?.SWF", {swf}},
      {u"\\b.txt", {b}},
      {u"\\r*", {res}},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(Utf8FromUtf16(c.pattern));
    DWORD error = 0;
    EXPECT_EQ(List(Win() + c.pattern, &error), c.entries);
    EXPECT_EQ(error, ERROR_NO_MORE_FILES);
  }
}

TEST_F(Listing, FailuresSayWhetherTheFolderOrTheNameIsMissing) {
  struct Case {
    std::u16string pattern;
    DWORD error;
  } cases[] = {
      {Win(u"*.dll"), ERROR_FILE_NOT_FOUND},
      {Win(u"absent\\*"), ERROR_PATH_NOT_FOUND},
      {Win(u"b.txt\\*"), ERROR_PATH_NOT_FOUND},
      {Win() + u"\\", ERROR_FILE_NOT_FOUND},
      {Win(u"a|b"), ERROR_INVALID_NAME},
      {u"", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromUtf16(c.pattern));
    DWORD error = 0;
    EXPECT_TRUE(List(c.pattern, &error).empty());
    EXPECT_EQ(error, c.error);
  }
  WIN32_FIND_DATAW data;
  SetLastError(kMarker);
  ExpectFailure(FindFirstFileW(nullptr, &data), INVALID_HANDLE_VALUE, ERROR_PATH_NOT_FOUND);
  SetLastError(kMarker);
  ExpectFailure(FindFirstFileW(Win(u"*").c_str(), nullptr), INVALID_HANDLE_VALUE,
                ERROR_INVALID_PARAMETER);
}

TEST_F(Listing, ADrivesRootHasNoDotEntries) {
  DWORD error = 0;
  std::vector<Entry> root = List(u"Z:\\*", &error);
  ASSERT_FALSE(root.empty());
  EXPECT_NE(root.front().name, ".");
  EXPECT_NE(root.front().name, "..");
}

TEST_F(Listing, RelativePatternsListTheCurrentDirectory) {
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(HostDir());
  DWORD error = 0;
  std::vector<Entry> bare = List(u"*.txt", &error);
  std::vector<Entry> inFolder = List(u"res\\\\*", &error);
  std::filesystem::current_path(old);
  EXPECT_EQ(bare, (std::vector<Entry>{{"b.txt", kFile, 5}, {"c.TXT", kFile, 0}}));
  EXPECT_EQ(inFolder, (std::vector<Entry>{{".", kDir, 0}, {"..", kDir, 0}}));
}

TEST_F(Listing, FindHandlesCloseOnlyWithFindClose) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Win(u"*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  SetLastError(kMarker);
  ExpectFailure(CloseHandle(find), FALSE, ERROR_INVALID_HANDLE);
  EXPECT_TRUE(FindNextFileW(find, &data)) << "CloseHandle closed a find handle";
  EXPECT_TRUE(FindClose(find));
  SetLastError(kMarker);
  ExpectFailure(FindNextFileW(find, &data), FALSE, ERROR_INVALID_HANDLE);
  SetLastError(kMarker);
  ExpectFailure(FindClose(find), FALSE, ERROR_INVALID_HANDLE);
}

TEST_F(Listing, ASnapshotDoesNotChangeWithTheFolder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Win(u"*.txt").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::filesystem::remove(Host("c.TXT"));
  WriteHostFile(Host("d.txt"), "");
  ASSERT_TRUE(FindNextFileW(find, &data));
  EXPECT_EQ(Utf8FromUtf16(data.cFileName), "c.TXT");
  SetLastError(kMarker);
  ExpectFailure(FindNextFileW(find, &data), FALSE, ERROR_NO_MORE_FILES);
  FindClose(find);
}

}  // namespace
}  // namespace nubo::win32::kernel_test
