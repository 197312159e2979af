#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/platform/kernel_fixture.h"

namespace nubo::win32::kernel_test {
namespace {

using ShareModes = KernelTest;

constexpr DWORD kAccesses[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE, DELETE};
constexpr DWORD kShares[] = {0,
                             FILE_SHARE_READ,
                             FILE_SHARE_WRITE,
                             FILE_SHARE_DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_DELETE,
                             FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};

// The access an open uses, in share bits.
DWORD Uses(DWORD access) {
  DWORD bits = 0;
  if (access & GENERIC_READ) bits |= FILE_SHARE_READ;
  if (access & GENERIC_WRITE) bits |= FILE_SHARE_WRITE;
  if (access & DELETE) bits |= FILE_SHARE_DELETE;
  return bits;
}

// The rule: each open must share all that the other uses.
bool Compatible(DWORD firstAccess, DWORD firstShare, DWORD secondAccess, DWORD secondShare) {
  return (Uses(secondAccess) & ~firstShare) == 0 && (Uses(firstAccess) & ~secondShare) == 0;
}

TEST_F(ShareModes, EverySecondOpenFollowsTheRule) {
  WriteHostFile(Host("m"), "x");
  for (DWORD firstAccess : kAccesses) {
    for (DWORD firstShare : kShares) {
      HANDLE first = Open(u"m", firstAccess, firstShare, OPEN_EXISTING);
      ASSERT_NE(first, INVALID_HANDLE_VALUE);
      for (DWORD secondAccess : kAccesses) {
        for (DWORD secondShare : kShares) {
          SCOPED_TRACE(::testing::Message() << std::hex << "first " << firstAccess << "/"
                                            << firstShare << ", second " << secondAccess << "/"
                                            << secondShare);
          SetLastError(kMarker);
          HANDLE second = Open(u"m", secondAccess, secondShare, OPEN_EXISTING);
          if (Compatible(firstAccess, firstShare, secondAccess, secondShare)) {
            EXPECT_NE(second, INVALID_HANDLE_VALUE);
            CloseHandle(second);
          } else {
            ExpectFailure(second, INVALID_HANDLE_VALUE, ERROR_SHARING_VIOLATION);
          }
        }
      }
      EXPECT_TRUE(CloseHandle(first));
    }
  }
}

struct StreamCase {
  const char* name;
  DWORD access;
  DWORD share;
  bool allowed;
};

// A stream open for writing that shares reading, as the file stream service opens one.
TEST_F(ShareModes, AWritingStreamLetsOthersReadOnly) {
  HANDLE stream = Open(u"s", GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
  ASSERT_NE(stream, INVALID_HANDLE_VALUE);
  const StreamCase cases[] = {
      {"reader sharing all", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
       true},
      {"reader sharing read and write", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {"reader sharing read only", GENERIC_READ, FILE_SHARE_READ, false},
      {"second writer", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {"deleter", DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(kMarker);
    HANDLE other = Open(u"s", c.access, c.share, OPEN_EXISTING);
    if (c.allowed) {
      EXPECT_NE(other, INVALID_HANDLE_VALUE);
      CloseHandle(other);
    } else {
      ExpectFailure(other, INVALID_HANDLE_VALUE, ERROR_SHARING_VIOLATION);
    }
  }
  EXPECT_TRUE(CloseHandle(stream));
}

struct NameChangeCase {
  DWORD share;
  DWORD error;  // ERROR_SUCCESS: allowed
};

TEST_F(ShareModes, DeleteAndRenameNeedEveryOpenToShareDelete) {
  const NameChangeCase cases[] = {
      {0, ERROR_SHARING_VIOLATION},
      {FILE_SHARE_READ, ERROR_SHARING_VIOLATION},
      {FILE_SHARE_READ | FILE_SHARE_WRITE, ERROR_SHARING_VIOLATION},
      {FILE_SHARE_DELETE, ERROR_SUCCESS},
      {FILE_SHARE_READ | FILE_SHARE_DELETE, ERROR_SUCCESS},
  };
  int n = 0;
  for (const NameChangeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "share " << c.share);
    std::u16string name = u"d" + Utf16FromUtf8(std::to_string(n++));
    std::u16string renamed = name + u".moved";
    WriteHostFile(Host(Utf8FromUtf16(name)), "keep");
    HANDLE open = Open(name, GENERIC_READ, c.share, OPEN_EXISTING);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);

    SetLastError(kMarker);
    BOOL moved = MoveFileW(Win(name).c_str(), Win(renamed).c_str());
    if (!moved) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    std::u16string current = moved ? renamed : name;
    SetLastError(kMarker);
    BOOL deleted = DeleteFileW(Win(current).c_str());
    if (c.error == ERROR_SUCCESS) {
      EXPECT_TRUE(moved);
      EXPECT_TRUE(deleted);
      EXPECT_FALSE(std::filesystem::exists(Host(Utf8FromUtf16(current))));
    } else {
      EXPECT_FALSE(moved);
      ExpectFailure(deleted, FALSE, c.error);
      EXPECT_EQ(ReadHostFile(Host(Utf8FromUtf16(name))), "keep");
    }
    EXPECT_TRUE(CloseHandle(open));
    // Closed, nothing holds the name any more.
    if (c.error != ERROR_SUCCESS) {
      EXPECT_TRUE(DeleteFileW(Win(name).c_str()));
    }
  }
}

TEST_F(ShareModes, ARefusedRecreateLeavesTheContent) {
  WriteHostFile(Host("c"), "content");
  HANDLE reader = Open(u"c", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  for (DWORD disposition : {CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    SetLastError(kMarker);
    ExpectFailure(Open(u"c", GENERIC_WRITE, FILE_SHARE_READ, disposition), INVALID_HANDLE_VALUE,
                  ERROR_SHARING_VIOLATION);
  }
  EXPECT_EQ(ReadHostFile(Host("c")), "content") << "truncated before the share check";
  EXPECT_TRUE(CloseHandle(reader));
}

TEST_F(ShareModes, EveryNameOfAFileCountsAndClosingFreesIt) {
  WriteHostFile(Host("one"), "x");
  ASSERT_EQ(link(Host("one").c_str(), Host("two").c_str()), 0);
  WriteHostFile(Host("other"), "y");
  HANDLE exclusive = Open(u"one", GENERIC_READ, 0, OPEN_EXISTING);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  SetLastError(kMarker);
  ExpectFailure(Open(u"two", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE,
                ERROR_SHARING_VIOLATION);
  HANDLE unrelated = Open(u"other", GENERIC_READ, 0, OPEN_EXISTING);
  EXPECT_NE(unrelated, INVALID_HANDLE_VALUE);
  CloseHandle(unrelated);
  EXPECT_TRUE(CloseHandle(exclusive));
  HANDLE again = Open(u"two", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST_F(ShareModes, CopyReadsOnlyWhatItMayShare) {
  WriteHostFile(Host("src"), "bytes");
  HANDLE writer = Open(u"src", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  SetLastError(kMarker);
  ExpectFailure(CopyFileW(Win(u"src").c_str(), Win(u"dst").c_str(), TRUE), FALSE,
                ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(std::filesystem::exists(Host("dst")));
  EXPECT_TRUE(CloseHandle(writer));
  EXPECT_TRUE(CopyFileW(Win(u"src").c_str(), Win(u"dst").c_str(), TRUE));
  EXPECT_EQ(ReadHostFile(Host("dst")), "bytes");
}

}  // namespace
}  // namespace nubo::win32::kernel_test
