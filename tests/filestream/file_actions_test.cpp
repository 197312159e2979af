// The file work of the three actions, run directly on the test thread against real files.
#include "filestream/file_action.h"

#include <gtest/gtest.h>

#include "platform/win32/fault.h"
#include "platform/win32/files.h"
#include "platform/win32/utf.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_folder.h"

namespace {

using nubo::win32::fault::Call;
using nubo::win32::fault::Effect;

// The helpers build an action with a null first argument, call execute() at once and hand back its
// result fields, so the worker, the notices and the replies take no part here.
class FileActions : public ::testing::Test {
 protected:
  // Armed faults live outside the fixture. Resetting before and after keeps a fault that one test
  // armed but did not reach from hitting the next test.
  void SetUp() override { nubo::win32::fault::Reset(); }
  void TearDown() override { nubo::win32::fault::Reset(); }

  // The handle outlives the action that opened it: the tests go on writing through it, so a test
  // that gets a usable handle has to Close it.
  HANDLE Open(const std::string& name, const std::u16string& mode) {
    CFileOpenAction open(nullptr, u"k", folder.WindowsPath(name), mode);
    open.execute();
    return open.handle;
  }
  // Takes hex text, two digits to a byte, and returns the finished action so that the caller can
  // read succeeded and written from it.
  CFileWriteBytesAction Write(HANDLE handle, const std::u16string& data) {
    CFileWriteBytesAction write(nullptr, u"k", handle, data);
    write.execute();
    return write;
  }
  // A close that worked shows itself by clearing the action's handle, so this helper is only for
  // handles that can still be closed.
  void Close(HANDLE handle) {
    CFileCloseAction close(nullptr, u"k", handle);
    close.execute();
    EXPECT_EQ(close.handle, nullptr);
  }

  nubo::test::TempFolder folder{"nubo-filestream"};
};

// The null pointers tell a missing file from an empty one. When opens is false, writable plays no
// part, because the row ends before the write.
struct ModeCase {
  const char* what;
  std::u16string mode;
  const char* before;  // nullptr: the file does not exist
  bool opens;
  bool writable;
  const char* after;  // nullptr: the file does not exist afterwards
};

// Each row has a file of its own, so no row sees another's content. A row that opens is also
// written and closed: "xyz" opened to append and given 0102 ends as "xyz\x01\x02".
TEST_F(FileActions, ModeTable) {
  const ModeCase cases[] = {
      {"read a missing file", u"read", nullptr, false, false, nullptr},
      {"read an existing file", u"read", "xyz", true, false, "xyz"},
      {"write creates", u"write", nullptr, true, true, "A"},
      {"write starts an existing file empty", u"write", "xyz", true, true, "A"},
      {"append creates", u"append", nullptr, true, true, "\x01\x02"},
      {"append writes after the content", u"append", "xyz", true, true, "xyz\x01\x02"},
      {"a capital letter is another mode", u"Write", "xyz", false, false, "xyz"},
      {"unknown mode creates nothing", u"READ", nullptr, false, false, nullptr},
      {"empty mode", u"", nullptr, false, false, nullptr},
      {"trailing space", u"append ", nullptr, false, false, nullptr},
  };
  int index = 0;
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "file" + std::to_string(index++);
    if (c.before) folder.Write(name, c.before);
    HANDLE handle = Open(name, c.mode);
    ASSERT_NE(handle, nullptr) << "an open always yields a handle or the failure value";
    EXPECT_EQ(handle != INVALID_HANDLE_VALUE, c.opens);
    // A refused open must leave the disk as it was: a missing file stays missing and an existing
    // one keeps its content.
    if (handle == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(folder.Exists(name), c.after != nullptr);
      if (c.after) {
        EXPECT_EQ(folder.Read(name), c.after);
      }
      continue;
    }
    // Append rows write the two bytes 01 02 and the others the single byte 41, so a writable
    // stream counts 2 or 1. The handle opened to read counts 0.
    CFileWriteBytesAction write = Write(handle, c.mode == u"append" ? u"0102" : u"41");
    EXPECT_EQ(write.succeeded, c.writable);
    EXPECT_EQ(write.written, c.writable ? (c.mode == u"append" ? 2u : 1u) : 0u);
    Close(handle);
    // Stops here on a null pointer, which must not reach the std::string made from it below.
    ASSERT_TRUE(c.after);
    EXPECT_EQ(folder.Read(name), std::string(c.after));
  }
}

// "a\0b.txt" used to open (and create) "a".
TEST_F(FileActions, APathHoldingNulOpensNothing) {
  for (const std::u16string mode : {u"read", u"write", u"append"}) {
    SCOPED_TRACE(nubo::win32::Utf8FromUtf16(mode));
    folder.Write("a", "keep");
    std::u16string path = folder.WindowsPath("a");
    // The NUL is added as a character of its own, since text taken from a literal would end at it
    // and the path would be plain "a".
    path += u'\0';
    path += u"b.txt";
    CFileOpenAction open(nullptr, u"k", path, mode);
    // A marker value, so that the ERROR_INVALID_NAME checked below can only have been set by
    // execute().
    SetLastError(0xC0FFEE);
    open.execute();
    EXPECT_EQ(open.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_EQ(folder.Read("a"), "keep") << "the name cut short at the NUL was opened";
    EXPECT_FALSE(folder.Exists("ab.txt"));
    // The first run shows that an existing "a" is neither opened nor emptied. With "a" gone, the
    // second shows that it is not created either.
    std::filesystem::remove(folder.HostPath("a"));
    open.execute();
    EXPECT_FALSE(folder.Exists("a"));
  }
}

TEST_F(FileActions, OthersMayReadButNotWriteAnOpenStream) {
  HANDLE stream = Open("shared", u"write");
  ASSERT_NE(stream, INVALID_HANDLE_VALUE);
  const std::u16string path = folder.WindowsPath("shared");
  // The reader has to share writing, because the stream already holds write access; without
  // FILE_SHARE_WRITE its own open would be the one that conflicts.
  HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  SetLastError(0xC0FFEE);
  // This open shares both reading and writing, so the refusal comes from what the stream itself
  // does not share.
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // A second stream on the same file is refused too.
  EXPECT_EQ(Open("shared", u"append"), INVALID_HANDLE_VALUE);
  Close(stream);
  // The same open that was refused above works once the stream is closed, so it was the open
  // stream that stood in its way.
  HANDLE again = Open("shared", u"append");
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  Close(again);
}

struct WriteCase {
  const char* what;
  std::u16string data;
  bool succeeded;
  DWORD written;
  std::string content;
};

// An odd last digit becomes the high half of one more byte: "ABC" gives AB and C0, two bytes.
// Upper and lower case digits may be mixed. Empty data counts 0 bytes and still reports failure.
TEST_F(FileActions, WriteTable) {
  const WriteCase cases[] = {
      {"one pair", u"41", true, 1, "A"},
      {"odd length", u"ABC", true, 2, "\xAB\xC0"},
      {"empty data writes nothing and is no success", u"", false, 0, ""},
      {"text", u"48656c6C6f", true, 5, "Hello"},
  };
  int index = 0;
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("w").append(std::to_string(index++));
    HANDLE handle = Open(name, u"write");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CFileWriteBytesAction write = Write(handle, c.data);
    EXPECT_EQ(write.succeeded, c.succeeded);
    EXPECT_EQ(write.written, c.written);
    Close(handle);
    EXPECT_EQ(folder.Read(name), c.content);
  }
}

TEST_F(FileActions, WriteWithoutAUsableHandleFails) {
  HANDLE readOnly = Open("r", u"read");
  EXPECT_EQ(readOnly, INVALID_HANDLE_VALUE);  // no such file
  folder.Write("r", "abc");
  readOnly = Open("r", u"read");
  ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
  HANDLE closed = Open("c", u"write");
  Close(closed);
  // Four handles that cannot take a write: none at all, the value of a failed open, one opened
  // only to read, and one already closed. Each must fail with a count of 0.
  for (HANDLE handle : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, readOnly, closed}) {
    CFileWriteBytesAction write = Write(handle, u"4142");
    EXPECT_FALSE(write.succeeded);
    EXPECT_EQ(write.written, 0u);
  }
  Close(readOnly);
  EXPECT_EQ(folder.Read("r"), "abc");
  EXPECT_EQ(folder.Read("c"), "");
}

// Regression: a finished write kept its hex text until its reply had run, so a burst of large
// writes held all of them at once (200 writes of 8 Mi digits peaked at 3.3 GB).
TEST_F(FileActions, AFinishedWriteHoldsNoneOfItsText) {
  const std::u16string big(size_t{1} << 20, u'4');
  HANDLE handle = Open("big", u"write");
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // The text must be let go on both ways out, after a write that worked and after one refused for
  // want of a handle.
  for (HANDLE target : {handle, static_cast<HANDLE>(nullptr)}) {
    CFileWriteBytesAction write(nullptr, u"k", target, big);
    write.execute();
    EXPECT_EQ(write.succeeded, target == handle);
    EXPECT_TRUE(write.data.empty());
    // An empty string can still own its old buffer, so the capacity is checked too. The limit of
    // 64 leaves room for the small buffer a string keeps inside itself.
    EXPECT_LT(write.data.capacity(), 64u) << "the text's storage is still held";
  }
  Close(handle);
  EXPECT_EQ(folder.Read("big").size(), big.size() / 2);
}

TEST_F(FileActions, ShortWriteGoesOnWithTheRest) {
  HANDLE handle = Open("short", u"write");
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // Only the first WriteFile call comes up short. The action must call again with the remaining
  // bytes and add up the counts, 8 in all, with no byte lost or repeated.
  nubo::win32::fault::Arm(Call::WriteFile, 1, Effect::Short);
  CFileWriteBytesAction write = Write(handle, u"0102030405060708");
  EXPECT_TRUE(write.succeeded);
  EXPECT_EQ(write.written, 8u);
  Close(handle);
  EXPECT_EQ(folder.Read("short"), std::string("\x01\x02\x03\x04\x05\x06\x07\x08"));
}

// A 2 MiB write onto a 1 MiB disk replied "" with 0, or "true" with 1048576: the reply must be
// "" with the bytes that reached the file.
TEST_F(FileActions, AWriteThatFillsTheDiskCountsWhatReachedTheFile) {
  using nubo::test::SmallDisk;
  using nubo::test::SmallDiskKind;
  // Two digits make one byte, so 4 times the disk's size in digits is a write of twice what the
  // disk holds.
  const std::u16string hex(4 * nubo::test::kSmallDiskBytes, u'7');
  for (SmallDiskKind kind : {SmallDiskKind::FileSizeLimit, SmallDiskKind::Tmpfs}) {
    SCOPED_TRACE(SmallDisk::Name(kind));
    const std::string place = kind == SmallDiskKind::Tmpfs ? "tmpfs" : "limit";
    std::filesystem::create_directory(folder.HostPath(place));
    SmallDisk disk(kind, folder.HostPath(place));
    if (!disk.ready()) continue;  // not allowed to mount here
    HANDLE handle = Open(place + "/big", u"write");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CFileWriteBytesAction write = Write(handle, hex);
    EXPECT_FALSE(write.succeeded);
    EXPECT_EQ(write.written, nubo::test::kSmallDiskBytes);
    Close(handle);
    EXPECT_EQ(folder.Read(place + "/big"), std::string(nubo::test::kSmallDiskBytes, '\x77'));
  }
}

TEST_F(FileActions, FailingWriteCountsNothing) {
  HANDLE handle = Open("full", u"write");
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // The failure comes on the first call, before any byte is written. The file exists all the same,
  // because the open had created it.
  nubo::win32::fault::Arm(Call::WriteFile, 1, Effect::Fail, ERROR_DISK_FULL);
  CFileWriteBytesAction write = Write(handle, u"0102");
  EXPECT_FALSE(write.succeeded);
  EXPECT_EQ(write.written, 0u);
  Close(handle);
  EXPECT_EQ(folder.Read("full"), "");
}

TEST_F(FileActions, CloseOfNoHandleOrAClosedOneFails) {
  CFileCloseAction none(nullptr, u"k", nullptr);
  none.execute();
  EXPECT_EQ(none.handle, nullptr);  // stays none: the reply counts it as closed

  HANDLE handle = Open("twice", u"write");
  Close(handle);
  CFileCloseAction again(nullptr, u"k", handle);
  again.execute();
  // A failed close leaves the handle in place where a successful one clears it. That difference is
  // the only result a close action has.
  EXPECT_EQ(again.handle, handle);  // a handle already closed is not closed again

  CFileCloseAction failed(nullptr, u"k", INVALID_HANDLE_VALUE);
  failed.execute();
  EXPECT_EQ(failed.handle, INVALID_HANDLE_VALUE);
}

}  // namespace
