/*
 * Checks the translation between Windows paths and host paths in both directions, along with the
 * error codes for paths that cannot be translated. Z: stands for the host's root, while any other
 * drive letter is a folder of that name in lower case under the drive root. The fixture points the
 * drive root and the current directory into the test's own folder, because both influence the
 * results. Tables of cases run through HostPathFromWindows and WindowsPathFromHost, and some feed
 * the result of one into the other.
 */
#include "platform/win32/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/platform/kernel_fixture.h"

namespace nubo::win32::kernel_test {
namespace {

// The current directory is the test's folder and the drive root a folder inside it.
class PathMapping : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    drives_ = HostDir() / "drives";
    env_.emplace("NUBO_DRIVE_ROOT", drives_.string());
    oldCwd_ = std::filesystem::current_path();
    // Changed only after the old directory has been saved, since TearDown has to return there.
    std::filesystem::current_path(HostDir());
  }
  void TearDown() override {
    // The process leaves the test's folder before the base class tears down, so it is not left
    // standing in a directory that may go away.
    std::filesystem::current_path(oldCwd_);
    env_.reset();
    KernelTest::TearDown();
  }
  // "{cwd}" and "{drives}" stand for the test's folders.
  std::string Expand(std::string text) const {
    for (auto [key, value] :
         {std::pair{std::string("{cwd}"), HostDir().string()}, std::pair{std::string("{drives}"), drives_.string()}}) {
      // A placeholder counts only at the very start of the text; rfind with position 0 tests for a
      // prefix. With "{drives}/c" the result is the drive root followed by "/c".
      if (text.rfind(key, 0) == 0) text = value + text.substr(key.size());
    }
    return text;
  }

  std::filesystem::path drives_;

 private:
  std::optional<ScopedEnv> env_;
  std::filesystem::path oldCwd_;
};

struct MappingCase {
  const char16_t* windows;
  const char* host;
};

// Both slashes separate, runs of them count as one and a trailing one is dropped. Going up from
// the root stays at the root, so Z:\..\..\etc is /etc. A path with no root, with or without Z:,
// starts at the current directory.
TEST_F(PathMapping, WindowsPathsBecomeHostPaths) {
  const MappingCase cases[] = {
      {u"Z:\\opt\\app\\x", "/opt/app/x"},
      {u"z:/opt/app/x", "/opt/app/x"},
      {u"Z:\\opt\\\\app//x\\", "/opt/app/x"},
      {u"Z:\\opt/app\\/\\x", "/opt/app/x"},
      {u"Z:\\", "/"},
      {u"Z:\\..\\..\\etc", "/etc"},
      {u"\\opt\\x", "/opt/x"},
      {u"\\\\opt\\x", "/opt/x"},
      {u"/opt/x", "/opt/x"},
      {u"rel\\file.txt", "{cwd}/rel/file.txt"},
      {u"rel", "{cwd}/rel"},
      {u".\\a\\..\\b", "{cwd}/b"},
      {u"Z:rel", "{cwd}/rel"},
      {u"update\\\\", "{cwd}/update"},
      {u"C:\\data\\new.swf", "{drives}/c/data/new.swf"},
      {u"c:/data", "{drives}/c/data"},
      {u"C:\\", "{drives}/c"},
      {u"C:rel", "{drives}/c/rel"},
  };
  for (const MappingCase& c : cases) {
    SetLastError(kMarker);
    auto host = HostPathFromWindows(c.windows);
    ASSERT_TRUE(host.has_value()) << Utf8FromUtf16(c.windows);
    EXPECT_EQ(*host, Expand(c.host)) << Utf8FromUtf16(c.windows);
  }
}

TEST_F(PathMapping, DriveFoldersExistFromFirstUse) {
  ASSERT_FALSE(std::filesystem::exists(drives_ / "d"));
  ASSERT_TRUE(HostPathFromWindows(u"D:\\anything\\below").has_value());
  EXPECT_TRUE(std::filesystem::is_directory(drives_ / "d"));
  // Translating a path creates the folder of the drive and nothing below it.
  EXPECT_FALSE(std::filesystem::exists(drives_ / "d" / "anything"));
}

TEST_F(PathMapping, RelativePathsFollowTheCurrentDirectory) {
  std::filesystem::create_directory(HostDir() / "sub");
  std::filesystem::current_path(HostDir() / "sub");
  EXPECT_EQ(HostPathFromWindows(u"x.txt"), (HostDir() / "sub" / "x.txt").string());
  EXPECT_EQ(HostPathFromWindows(u"..\\y"), (HostDir() / "y").string());
  // On C:, a drive-relative path on C: follows the current directory too.
  std::filesystem::create_directories(drives_ / "c" / "work");
  std::filesystem::current_path(drives_ / "c" / "work");
  // The same text gave {drives}/c/rel in the table above, when the current directory was not on
  // C:.
  EXPECT_EQ(HostPathFromWindows(u"C:rel"), (drives_ / "c" / "work" / "rel").string());
  EXPECT_EQ(FullWindowsPath(u"rel\\..\\x"), u"C:\\work\\x");
}

struct BadPathCase {
  std::u16string windows;
  DWORD error;
};

TEST_F(PathMapping, MalformedPathsFailWithThePlatformsError) {
  // Three characters for the drive and root plus MAX_PATH - 4 more. The limit includes the
  // terminator, so this length still maps and one more character is refused.
  std::u16string longest = u"Z:\\" + std::u16string(MAX_PATH - 4, u'x');  // MAX_PATH - 1 in all
  const BadPathCase cases[] = {
      {u"", ERROR_PATH_NOT_FOUND},
      {u"Z:\\a<b", ERROR_INVALID_NAME},
      {u"Z:\\a>b", ERROR_INVALID_NAME},
      {u"Z:\\a*b", ERROR_INVALID_NAME},
      {u"Z:\\a?b", ERROR_INVALID_NAME},
      {u"Z:\\a|b", ERROR_INVALID_NAME},
      {u"Z:\\a\"b", ERROR_INVALID_NAME},
      {u"Z:\\dir\\a:b", ERROR_INVALID_NAME},
      {u"Z:\\a\x01"
       u"b",
       ERROR_INVALID_NAME},
      {u"Z:\\\xD800x", ERROR_INVALID_NAME},
      {longest + u"y", ERROR_FILENAME_EXCED_RANGE},
      {u"Z:\\" + std::u16string(40000, u'x'), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const BadPathCase& c : cases) {
    SetLastError(kMarker);
    EXPECT_FALSE(HostPathFromWindows(c.windows).has_value()) << Utf8FromUtf16(c.windows);
    EXPECT_EQ(GetLastError(), c.error) << Utf8FromUtf16(c.windows);
  }
  EXPECT_EQ(HostPathFromWindows(longest), "/" + std::string(MAX_PATH - 4, 'x'));
  SetLastError(kMarker);
  // A null pointer gets the same error as the empty text in the table.
  EXPECT_FALSE(HostPathFromWindows(static_cast<const WCHAR*>(nullptr)).has_value());
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

struct ReverseCase {
  const char* host;
  const char16_t* windows;  // "{z}" stands for the host path in Z: form
};

TEST_F(PathMapping, HostPathsGetTheirWindowsForm) {
  std::u16string outside = u"Z:" + Utf16FromUtf8((drives_ / "zz" / "x").string());
  std::replace(outside.begin(), outside.end(), u'/', u'\\');
  const ReverseCase cases[] = {
      {"/opt/app", u"Z:\\opt\\app"}, {"/", u"Z:\\"},
      {"//opt//x/", u"Z:\\opt\\x"},  {"{drives}/c/data", u"C:\\data"},
      {"{drives}/c", u"C:\\"},       {"{drives}/zz/x", u"{z}"},  // not a drive's folder: stays on Z:
  };
  for (const ReverseCase& c : cases) {
    // Compared as a string view, because comparing the bare pointers would test addresses instead
    // of text.
    std::u16string expected = c.windows == std::u16string_view(u"{z}") ? outside : c.windows;
    EXPECT_EQ(WindowsPathFromHost(Expand(c.host)), expected) << c.host;
  }
}

TEST_F(PathMapping, WindowsFormMapsBackToTheSameHostPath) {
  for (std::string host : {HostDir().string(), (drives_ / "e" / "deep" / "x").string()}) {
    EXPECT_EQ(HostPathFromWindows(WindowsPathFromHost(host)), host);
  }
}

struct NameCase {
  const char* host;
  std::u16string windows;
};

// The listing handed out names such as q"uote.txt that the path mapping then refused, so the
// update's script host could neither move nor delete them.
TEST_F(PathMapping, NamesThePlatformCannotHoldMapToPrivateUseCharactersAndBack) {
  // A character the platform forbids moves to 0xF000 plus its code, so the quote, 0x22, becomes
  // U+F022. A dot or space is moved only as the last character: "two.." keeps its first dot and
  // "inner. dot and space" is unchanged.
  const NameCase cases[] = {
      {"q\"uote.txt", u"q\uF022uote.txt"},
      {"st*r", u"st\uF02Ar"},
      {"a:b<c>d|e?f", u"a\uF03Ab\uF03Cc\uF03Ed\uF07Ce\uF03Ff"},
      {"back\\slash", u"back\uF05Cslash"},
      {"tab\tand\nnewline", u"tab\uF009and\uF00Anewline"},
      {"trailing.", u"trailing\uF02E"},
      {"trailing ", u"trailing\uF020"},
      {"two..", u"two.\uF02E"},
      {"...", u"..\uF02E"},
      {"inner. dot and space", u"inner. dot and space"},
      {" leading", u" leading"},
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt", u"caf\u00E9 \u65E5\u672C.txt"},
      {".", u"."},
      {"..", u".."},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(WindowsNameFromHost(c.host), c.windows);
    EXPECT_EQ(HostNameFromWindows(c.windows), std::string(c.host));
    // Whole paths go the same way, in every component.
    std::string host = HostDir().string() + "/" + c.host + "/x";
    // As components of a whole path these two are resolved rather than kept as names, so the round
    // trip does not apply.
    if (std::string_view(c.host) == "." || std::string_view(c.host) == "..") continue;
    std::u16string windows = WindowsPathFromHost(host);
    EXPECT_EQ(windows, Win(c.windows + u"\\x"));
    EXPECT_EQ(HostPathFromWindows(windows), host);
  }
  // A private-use character that the mapping would not make stays what it is.
  const std::u16string kept[] = {u"a\uF02Eb", u"\uF041", u"end\uF000", u"x\uF020y"};
  for (const std::u16string& name : kept) {
    EXPECT_EQ(WindowsNameFromHost(*HostNameFromWindows(name)), name);
  }
  // The platform's own forbidden characters are still refused in a path.
  SetLastError(kMarker);
  ExpectFailure(HostPathFromWindows(Win(u"q\"uote.txt")), std::nullopt, ERROR_INVALID_NAME);
}

}  // namespace
}  // namespace nubo::win32::kernel_test
