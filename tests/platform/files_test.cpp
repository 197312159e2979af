/*
 * Exercises the Win32 file calls inside the fixture's folder and checks them from two sides: the
 * return value, count and last error of the call, and what ReadHostFile or std::filesystem then
 * finds on the host disk. Before a call whose last error matters, the last error is set to
 * kMarker, so a call that leaves it alone is noticed. The pointer of a handle is shared by reads,
 * writes, seeks and SetEndOfFile, so the order of calls within a test decides the expected
 * positions. Tests that arm a fault or need a small disk are built only off Windows.
 */
#include "platform/win32/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/kernel_fixture.h"
#ifndef _WIN32
#include "tests/support/small_disk.h"
#endif

namespace nubo::win32::kernel_test {
namespace {

using Files = KernelTest;

// Writes everything, continuing short writes as the shell's write loop does; the call count.
[[maybe_unused]] int WriteAll(HANDLE file, const std::string& bytes, bool* ok) {
  // Bytes stored so far, which is also the offset of the next write. With ten bytes and a first
  // write cut to five, done goes 0, 5, 10 and two calls are counted. Empty input makes no call and
  // reports success.
  DWORD done = 0;
  int calls = 0;
  *ok = true;
  while (done < bytes.size()) {
    DWORD written = 0;
    ++calls;
    // The loop ends only if a successful write stores at least one byte;
    // ShortWritesAreContinuedByTheCaller checks that for a one-byte write.
    if (!WriteFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr)) {
      *ok = false;
      break;
    }
    done += written;
  }
  return calls;
}

// Reads from the current file pointer, not from the start, so a caller that has just written must
// rewind first. A failed read ends the loop just as the end of the file does, and what was read
// until then is returned.
std::string ReadAll(HANDLE file) {
  std::string out;
  char buffer[7];  // small, so a read that stops early shows
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) out.append(buffer, read);
  return out;
}

// The fields opens and error are separate because success can carry an error number: CREATE_ALWAYS
// and OPEN_ALWAYS on an existing file return a handle and still leave ERROR_ALREADY_EXISTS.
struct DispositionCase {
  const char* name;
  DWORD disposition;
  bool existsBefore;
  bool opens;
  DWORD error;          // last error after the call
  const char* content;  // of the file afterwards; nullptr: no file
};

// Each row works on a file of its own, f0 to f9, so what one disposition leaves behind cannot
// change the starting state of the next.
TEST_F(Files, DispositionsCreateOpenAndTruncateAsThePlatform) {
  const DispositionCase cases[] = {
      {"create new, missing", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {"create new, existing", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {"create always, missing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"create always, existing", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {"open existing, missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"open existing, existing", OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {"open always, missing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"open always, existing", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {"truncate existing, missing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"truncate existing, existing", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  int n = 0;
  for (const DispositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = std::string("f").append(std::to_string(n++));
    if (c.existsBefore) WriteHostFile(Host(name), "old");
    // The successful rows expect ERROR_SUCCESS, so the call has to reset the last error itself;
    // otherwise the marker would still be there.
    SetLastError(kMarker);
    HANDLE file = Open(Utf16FromUtf8(name), GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(GetLastError(), c.error);
    if (file != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(file));
    }
    // Looked at only after the handle is closed, because it was opened without sharing. An empty
    // string means that the file exists with no bytes, which is different from nullptr.
    if (c.content) {
      EXPECT_EQ(ReadHostFile(Host(name)), c.content);
    } else {
      EXPECT_FALSE(std::filesystem::exists(Host(name)));
    }
  }
}

TEST_F(Files, WrittenBytesReadBackAndOverwriteFromTheStart) {
  WriteHostFile(Host("a.txt"), "xyz");
  // Sharing for reading is needed because the host file is read below while this handle is still
  // open.
  HANDLE file = Open(u"a.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "A", 1, &written, nullptr));
  EXPECT_EQ(written, 1u);
  // OPEN_ALWAYS keeps the old content and starts at position 0, so one byte replaces only the x
  // and the other two stay.
  EXPECT_EQ(ReadHostFile(Host("a.txt")), "Ayz");
  // The write left the pointer at 1; without going back, ReadAll would return "yz".
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
  EXPECT_EQ(ReadAll(file), "Ayz");
  // Starts at 99 so that the zero checked afterwards must have been stored by the call.
  DWORD read = 99;
  char byte;
  EXPECT_TRUE(ReadFile(file, &byte, 1, &read, nullptr));  // end of file: success, nothing read
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(Files, AppendStartsAtTheEnd) {
  WriteHostFile(Host("a.bin"), "abc");
  HANDLE file = Open(u"a.bin", GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The return value is the new position, here the old length of 3. Writing two bytes from there
  // gives the size of 5 checked below; without the move they would replace "ab".
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), 3u);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "\x01\x02", 2, &written, nullptr));
  EXPECT_EQ(GetFileSize(file, nullptr), 5u);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(ReadHostFile(Host("a.bin")), std::string("abc\x01\x02"));
}

// Each move builds on the one before: 4 from the start, 4 + 2 = 6, 6 - 1 = 5, then 10 - 3 = 7 from
// the end of the ten-byte file.
TEST_F(Files, FilePointerMovesFromEachOrigin) {
  WriteHostFile(Host("p"), "0123456789");
  HANDLE file = Open(u"p", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
  EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_CURRENT), 6u);
  EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_CURRENT), 5u);
  EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_END), 7u);
  SetLastError(kMarker);
  // 10 - 11 would be position -1, before the start of the file, which is refused with an error of
  // its own.
  ExpectFailure(SetFilePointer(file, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK);
  SetLastError(kMarker);
  ExpectFailure(SetFilePointer(file, 0, nullptr, 7), INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER);
  // Moving by zero from the current position is the way to ask where the pointer is. It is still
  // at 7 after both refused moves.
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 7u) << "a failed move moved";
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(Files, APointerPast4GiBNeedsItsHighPart) {
  NUBO_WINE_GAP("a position past 4 GiB read without its high part fails without a last error");
  WriteHostFile(Host("p"), "0123456789");
  HANDLE file = Open(u"p", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Beyond 4 GiB the high part carries the rest; a low part of all ones is no failure then.
  LONG high = 1;
  SetLastError(kMarker);
  // With a high part given, the low part is read as unsigned, so the position is 0x1FFFFFFFF. The
  // returned low half equals INVALID_SET_FILE_POINTER, and only the last error of NO_ERROR tells
  // this success from a failure.
  EXPECT_EQ(SetFilePointer(file, -1, &high, FILE_BEGIN), 0xFFFFFFFFu);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(GetLastError(), NO_ERROR);
  SetLastError(kMarker);
  // Even a move by zero fails here: the position needs more than 32 bits and the call has no place
  // to return the upper ones.
  ExpectFailure(SetFilePointer(file, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(Files, SetEndOfFileCutsAtThePointer) {
  WriteHostFile(Host("t"), "0123456789");
  HANDLE file = Open(u"t", GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The cut is made at the pointer, so this move decides the new length: the bytes "0123" stay and
  // the six after them go.
  SetFilePointer(file, 4, nullptr, FILE_BEGIN);
  EXPECT_TRUE(SetEndOfFile(file));
  // Starts at 7 to show that the call stores a zero high part for a small file instead of leaving
  // the variable alone.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 4u);
  EXPECT_EQ(high, 0u);
  EXPECT_TRUE(FlushFileBuffers(file));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(ReadHostFile(Host("t")), "0123");
}

TEST_F(Files, AccessNotAskedForIsDenied) {
  WriteHostFile(Host("r"), "data");
  // Both handles are open on one file at once, so each must share the access that the other one
  // asks for, or the second open would fail.
  HANDLE reader = Open(u"r", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  HANDLE writer = Open(u"r", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD count = 5;
  char buffer[4];
  SetLastError(kMarker);
  ExpectFailure(WriteFile(reader, "x", 1, &count, nullptr), FALSE, ERROR_ACCESS_DENIED);
  // A refused write also sets the count to zero; it held 5 before the call.
  EXPECT_EQ(count, 0u);
  SetLastError(kMarker);
  ExpectFailure(FlushFileBuffers(reader), FALSE, ERROR_ACCESS_DENIED);
  SetLastError(kMarker);
  ExpectFailure(ReadFile(writer, buffer, 4, &count, nullptr), FALSE, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(CloseHandle(reader));
  EXPECT_TRUE(CloseHandle(writer));
  EXPECT_EQ(ReadHostFile(Host("r")), "data");
}

TEST_F(Files, SetEndOfFileNeedsWriteAccess) {
  NUBO_WINE_GAP("SetEndOfFile on a handle without write access answers ERROR_INVALID_PARAMETER");
  WriteHostFile(Host("r"), "data");
  HANDLE reader = Open(u"r", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  SetLastError(kMarker);
  // The pointer is at 0, so a cut that slipped through would empty the file; finding "data"
  // afterwards shows that nothing was cut.
  ExpectFailure(SetEndOfFile(reader), FALSE, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(CloseHandle(reader));
  EXPECT_EQ(ReadHostFile(Host("r")), "data");
}

TEST_F(Files, MissingFoldersAndFoldersAreNotFiles) {
  std::filesystem::create_directory(Host("dir"));
  SetLastError(kMarker);
  // OPEN_ALWAYS creates a missing file but not a missing folder, and the error names the path,
  // unlike the ERROR_FILE_NOT_FOUND of a missing last part.
  ExpectFailure(Open(u"missing\\x.txt", GENERIC_WRITE, 0, OPEN_ALWAYS), INVALID_HANDLE_VALUE, ERROR_PATH_NOT_FOUND);
  SetLastError(kMarker);
  ExpectFailure(Open(u"dir", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED);
  SetLastError(kMarker);
  ExpectFailure(Open(u"dir", GENERIC_WRITE, 0, OPEN_ALWAYS), INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED);
}

// The path goes to CreateFileW exactly as given, so rows meant for the test folder build it with
// Win(), and the empty path really arrives empty.
struct BadOpenCase {
  const char* name;
  std::u16string path;
  DWORD access;
  DWORD disposition;
  DWORD error;
};

// Each open fails with its error and leaves the folder holding only the file "tw", untouched.
void ExpectBadOpensFail(const std::vector<BadOpenCase>& cases, const std::filesystem::path& folder) {
  // Created before the opens, so that the truncation case has content it could destroy. The folder
  // must hold nothing else, because the entries are counted at the end.
  WriteHostFile(folder / "tw", "keep");
  for (const BadOpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(kMarker);
    ExpectFailure(CreateFileW(c.path.c_str(), c.access, 0, nullptr, c.disposition, 0, nullptr), INVALID_HANDLE_VALUE,
                  c.error);
  }
  // A null path is tried on its own because the string in a case cannot hold one.
  SetLastError(kMarker);
  ExpectFailure(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE,
                ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  EXPECT_EQ(ReadHostFile(folder / "tw"), "keep");
}

// The valid dispositions run from 1 (CREATE_NEW) to 5 (TRUNCATE_EXISTING), so 0 and 6 are the
// nearest values outside. All of these rows ask for write access, so an argument let through could
// leave a new file to be counted.
TEST_F(Files, BadOpenArgumentsFailWithoutTouchingTheDisk) {
  ExpectBadOpensFail(
      {
          {"empty path", u"", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
          {"wildcard in name", Win(u"a*b"), GENERIC_WRITE, CREATE_ALWAYS, ERROR_INVALID_NAME},
          {"disposition 0", Win(u"d0"), GENERIC_WRITE, 0, ERROR_INVALID_PARAMETER},
          {"disposition 6", Win(u"d6"), GENERIC_WRITE, 6, ERROR_INVALID_PARAMETER},
      },
      HostDir());
}

// A single name of 300 characters is longer than the 255 a file name may have. The truncation aims
// at the existing "tw", whose content must survive.
TEST_F(Files, AnOverLongNameOrATruncationWithoutWriteAccessIsRefused) {
  NUBO_WINE_GAP(
      "TRUNCATE_EXISTING without write access opens and truncates; an over-long name answers ERROR_PATH_NOT_FOUND");
  ExpectBadOpensFail(
      {
          {"over-long path", Win(std::u16string(300, u'n')), GENERIC_WRITE, CREATE_ALWAYS, ERROR_FILENAME_EXCED_RANGE},
          {"truncate without write", Win(u"tw"), GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
      },
      HostDir());
}

TEST_F(Files, BadReadAndWriteArgumentsFail) {
  NUBO_LAYER_ONLY(
      "calls the platform leaves undefined (no count without an OVERLAPPED, an OVERLAPPED on a plain handle) are "
      "refused");
  // The file starts empty and every write below is refused, so a single stored byte would show in
  // the last check.
  HANDLE file = Open(u"b", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD count = 0;
  OVERLAPPED overlapped{};
  char buffer[4] = {};
  SetLastError(kMarker);
  ExpectFailure(WriteFile(file, "x", 1, nullptr, nullptr), FALSE, ERROR_INVALID_PARAMETER);
  SetLastError(kMarker);
  ExpectFailure(WriteFile(file, nullptr, 3, &count, nullptr), FALSE, ERROR_INVALID_PARAMETER);
  SetLastError(kMarker);
  ExpectFailure(WriteFile(file, "x", 1, &count, &overlapped), FALSE, ERROR_INVALID_PARAMETER);
  SetLastError(kMarker);
  ExpectFailure(ReadFile(file, buffer, 4, nullptr, nullptr), FALSE, ERROR_INVALID_PARAMETER);
  SetLastError(kMarker);
  ExpectFailure(ReadFile(file, nullptr, 4, &count, nullptr), FALSE, ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(ReadHostFile(Host("b")), "");
}

#ifndef _WIN32  // the layer's fault switch
TEST_F(Files, ShortWritesAreContinuedByTheCaller) {
  HANDLE file = Open(u"s", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The 1 picks the next WriteFile call. Of eight bytes only "abcd" is stored, and since this test
  // does not continue that write, "efgh" is missing from the final content.
  fault::Arm(fault::Call::WriteFile, 1, fault::Effect::Short);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "abcdefgh", 8, &written, nullptr));
  EXPECT_EQ(written, 4u) << "half the bytes";
  fault::Arm(fault::Call::WriteFile, 1, fault::Effect::Short);
  ASSERT_TRUE(WriteFile(file, "i", 1, &written, nullptr));
  // Half of one byte would round down to none, and a loop like WriteAll would then not move on.
  EXPECT_EQ(written, 1u) << "at least one byte";

  fault::Arm(fault::Call::WriteFile, 1, fault::Effect::Short);
  bool ok = false;
  // The first call stores five of the ten bytes and the second, with the fault used up, stores the
  // rest.
  EXPECT_EQ(WriteAll(file, "0123456789", &ok), 2);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(ReadHostFile(Host("s")), "abcdi0123456789");
}
#endif

#ifndef _WIN32  // a small disk needs mount and setrlimit
// A write that filled the disk part-way answered FALSE with the bytes it had stored, so callers
// counted them as lost (or, by another road, reported the whole write as done).
TEST_F(Files, AWriteThatFillsTheDiskSucceedsWithWhatItStoredAndTheNextOneFails) {
  using nubo::test::SmallDisk;
  using nubo::test::SmallDiskKind;
  // Twice what the disk holds: the first write has to stop half-way, and the second half is left
  // over for the write that must fail.
  const std::string bytes(2 * nubo::test::kSmallDiskBytes, 'z');
  for (SmallDiskKind kind : {SmallDiskKind::FileSizeLimit, SmallDiskKind::Tmpfs}) {
    SCOPED_TRACE(SmallDisk::Name(kind));
    const std::string folder = kind == SmallDiskKind::Tmpfs ? "tmpfs" : "limit";
    std::filesystem::create_directory(Host(folder));
    SmallDisk disk(kind, Host(folder).string());
    // Only the tmpfs kind may be unavailable, and then its round is skipped. For the file size
    // limit the assertion ends the test.
    if (!disk.ready()) {
      ASSERT_EQ(kind, SmallDiskKind::Tmpfs) << "a file size limit can always be set";
      continue;  // not allowed to mount here
    }
    HANDLE file = Open(Utf16FromUtf8(folder) + u"\\big", GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    SetLastError(kMarker);
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    EXPECT_EQ(written, nubo::test::kSmallDiskBytes);
    // A value that neither outcome would store, so the zero below proves that the failing call
    // reset the count.
    written = 77;
    SetLastError(kMarker);
    ExpectFailure(WriteFile(file, bytes.data() + nubo::test::kSmallDiskBytes,
                            static_cast<DWORD>(nubo::test::kSmallDiskBytes), &written, nullptr),
                  FALSE, ERROR_DISK_FULL);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(std::filesystem::file_size(Host(folder) / "big"), nubo::test::kSmallDiskBytes);
  }
}
#endif

#ifndef _WIN32  // the layer's fault switch
TEST_F(Files, FailingWritesWriteNothingAndSayWhy) {
  HANDLE file = Open(u"w", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The 2 lets the first write through and strikes the second, so the file should end up with "ab"
  // alone.
  fault::Arm(fault::Call::WriteFile, 2, fault::Effect::Fail, ERROR_DISK_FULL);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "ab", 2, &written, nullptr));
  written = 77;
  SetLastError(kMarker);
  ExpectFailure(WriteFile(file, "cd", 2, &written, nullptr), FALSE, ERROR_DISK_FULL);
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(ReadHostFile(Host("w")), "ab");
}
#endif

#ifndef _WIN32  // the layer's fault switch
TEST_F(Files, ArmedCreateFileFailsWithoutCreating) {
  fault::Arm(fault::Call::CreateFile, 1, fault::Effect::Fail, ERROR_ACCESS_DENIED);
  SetLastError(kMarker);
  ExpectFailure(Open(u"never", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED);
  // CREATE_ALWAYS would have made the file, so its absence shows that the armed failure comes
  // before anything is done on disk.
  EXPECT_FALSE(std::filesystem::exists(Host("never")));
  HANDLE file = Open(u"later", GENERIC_WRITE, 0, CREATE_ALWAYS);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << "a fault fires once";
  CloseHandle(file);
}
#endif

TEST_F(Files, ReadOnlyAttributeMakesAReadOnlyFile) {
  // The attribute is given at creation, and the handle from that same call is still granted
  // GENERIC_WRITE.
  HANDLE file =
      CreateFileW(Win(u"ro").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  // Only the one bit is compared, because a file may carry other attributes too.
  EXPECT_EQ(GetFileAttributesW(Win(u"ro").c_str()) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
}

}  // namespace
}  // namespace nubo::win32::kernel_test
