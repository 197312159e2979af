/*
 * Checks which opens of one file may exist side by side, comparing real opens with a rule computed
 * from their access and share bits. Opens are made here through the kernel calls or in a helper
 * process by text commands, and Opener hides the difference so that one check serves both. The
 * larger tests run through tables or cross products, while the others hold a file open and try to
 * append, rename, delete, recreate or copy it. An open counts until it is closed or its process
 * ends, so the order of opening and closing is part of what each test states.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/platform/kernel_fixture.h"
#include "tests/support/other_process.h"

extern char** environ;

namespace nubo::win32::kernel_test {
namespace {

using ShareModes = KernelTest;

// The share-mode test's helper (share_opener.cpp): a second process that opens files through the
// layer on command.
struct OtherProcess : nubo::test::OtherProcess {
  OtherProcess() : nubo::test::OtherProcess(NUBO_SHARE_OPENER) {}
};

// An open's outcome, wherever it was made: the handle's number in its process, or the error.
struct Opened {
  bool ok = false;
  DWORD error = 0;
  // An index into the opener's own list of handles, not a HANDLE value, so it has meaning only for
  // the Opener or helper that gave it. It stays -1 when the open failed.
  long id = -1;
};

// Turns the helper's answer into an outcome: "ok 3" gives ok with id 3, and "error 32" gives a
// failure with error 32. Whatever does not begin with the word "ok" counts as a failure, and
// without a number after it the error stays 0.
Opened Parse(const std::string& answer) {
  std::istringstream in(answer);
  std::string word;
  in >> word;
  Opened o;
  o.ok = word == "ok";
  if (o.ok) {
    in >> o.id;
  } else {
    in >> o.error;
  }
  return o;
}

// Opens files in this process or in the helper, the same way.
class Opener {
 public:
  explicit Opener(OtherProcess* other) : other_(other) {}
  Opened Open(const std::u16string& path, DWORD access, DWORD share, DWORD disposition) {
    if (other_) {
      // The numbers go out in decimal, as the helper reads them. The path comes last because the
      // helper takes the whole rest of the line for it, so it may contain spaces.
      std::ostringstream command;
      command << "open " << access << " " << share << " " << disposition << " " << Utf8FromUtf16(path);
      return Parse(other_->Ask(command.str()));
    }
    HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Opened{false, GetLastError(), -1};
    local_.push_back(h);
    // Handles are appended and not removed when closed, so an index handed out earlier keeps
    // pointing at the same handle. The helper numbers its handles in the same way.
    return Opened{true, 0, static_cast<long>(local_.size() - 1)};
  }
  // Closing an open that failed counts as success, so a caller that has already reported the
  // failed open does not get a second failure from the close.
  bool Close(const Opened& o) {
    if (!o.ok) return true;
    if (other_) return other_->Ask("close " + std::to_string(o.id)) == "ok";
    return CloseHandle(local_[static_cast<size_t>(o.id)]) == TRUE;
  }
  const char* where() const { return other_ ? "other process" : "this process"; }

 private:
  OtherProcess* other_;
  std::vector<HANDLE> local_;
};

constexpr DWORD kAccesses[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE, DELETE};
// These are the eight combinations of the three share bits. With the four accesses they make 32
// kinds of open, and so 32 x 32 = 1,024 pairs in one cross product.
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
  // Each access becomes the share bit that permits it, so that it can be masked directly against
  // the other open's share mode. GENERIC_READ | GENERIC_WRITE gives FILE_SHARE_READ |
  // FILE_SHARE_WRITE.
  DWORD bits = 0;
  if (access & GENERIC_READ) bits |= FILE_SHARE_READ;
  if (access & GENERIC_WRITE) bits |= FILE_SHARE_WRITE;
  if (access & DELETE) bits |= FILE_SHARE_DELETE;
  return bits;
}

// The rule: each open must share all that the other uses.
bool Compatible(DWORD firstAccess, DWORD firstShare, DWORD secondAccess, DWORD secondShare) {
  // Masking with the inverted share mode leaves the uses that the other side does not permit. A
  // reader sharing read and write, then a writer sharing read, leaves nothing on either side and
  // passes. If that writer shares only write, the first half is still 0 but the second leaves
  // FILE_SHARE_READ, so the pair is refused.
  return (Uses(secondAccess) & ~firstShare) == 0 && (Uses(firstAccess) & ~secondShare) == 0;
}

// Every first open against every second open, each made in this process or in another.
void CheckCrossProduct(const std::u16string& path, Opener& firsts, Opener& seconds) {
  for (DWORD firstAccess : kAccesses) {
    for (DWORD firstShare : kShares) {
      Opened first = firsts.Open(path, firstAccess, firstShare, OPEN_EXISTING);
      // The inner loops mean nothing without a first open. A fatal assertion returns from this
      // function only, so a test that calls it twice still makes its second call.
      ASSERT_TRUE(first.ok) << firsts.where() << " error " << first.error;
      for (DWORD secondAccess : kAccesses) {
        for (DWORD secondShare : kShares) {
          SCOPED_TRACE(::testing::Message()
                       << std::hex << "first " << firstAccess << "/" << firstShare << " in " << firsts.where()
                       << ", second " << secondAccess << "/" << secondShare << " in " << seconds.where());
          // A refusal that set no error would leave the marker instead of passing on a sharing
          // violation left over from the pair before. This covers opens made in this process,
          // because the helper reports its own last error.
          SetLastError(kMarker);
          Opened second = seconds.Open(path, secondAccess, secondShare, OPEN_EXISTING);
          if (Compatible(firstAccess, firstShare, secondAccess, secondShare)) {
            EXPECT_TRUE(second.ok) << "error " << second.error;
            // The second open has to be gone before the next pair, or it would take part in that
            // decision as a third open.
            EXPECT_TRUE(seconds.Close(second));
          } else {
            EXPECT_FALSE(second.ok);
            EXPECT_EQ(second.error, ERROR_SHARING_VIOLATION);
          }
        }
      }
      EXPECT_TRUE(firsts.Close(first));
    }
  }
}

TEST_F(ShareModes, EverySecondOpenFollowsTheRule) {
  WriteHostFile(Host("m"), "x");
  Opener here(nullptr);
  // One Opener plays both parts here, so the first and second handles share its list and are told
  // apart by their ids.
  CheckCrossProduct(Win(u"m"), here, here);
}

// Share modes hold between processes as they do inside one.
TEST_F(ShareModes, EverySecondOpenInAnotherProcessFollowsTheRule) {
  WriteHostFile(Host("m"), "x");
  OtherProcess other;
  ASSERT_TRUE(other.running());
  Opener here(nullptr), there(&other);
  CheckCrossProduct(Win(u"m"), here, there);
  // The roles are swapped as well, since holding an open that others must see and noticing an open
  // made elsewhere are separate abilities.
  CheckCrossProduct(Win(u"m"), there, here);
}

// The helper holds the file sharing nothing, which must refuse both a reader and a delete in this
// process. After it is killed, the same file must be free again.
TEST_F(ShareModes, AnOpenDiesWithTheProcessThatHeldIt) {
  WriteHostFile(Host("held"), "x");
  OtherProcess other;
  Opener there(&other);
  // The share mode of 0 makes this open clash with each access tried below, whatever those opens
  // share themselves.
  ASSERT_TRUE(there.Open(Win(u"held"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING).ok);
  SetLastError(kMarker);
  ExpectFailure(Open(u"held", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE,
                ERROR_SHARING_VIOLATION);
  ExpectFailure(DeleteFileW(Win(u"held").c_str()), FALSE, ERROR_SHARING_VIOLATION);

  // SIGKILL leaves the helper no chance to close its handle or run any cleanup, so its hold on the
  // file must end without its help.
  other.End(SIGKILL);

  // This open shares nothing and wants both read and write, so a remnant of the dead process's
  // open would refuse it. It is tried once, without waiting or retrying.
  HANDLE again = Open(u"held", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

// What one copy of the program does with a file stream in "append" mode: open, append blocks of
// its own byte, close. The outcome: "refused <error>" or "wrote <bytes>".
std::string AppendAsAStream(OtherProcess& process, const std::u16string& path, char byte, size_t blocks,
                            size_t blockSize) {
  std::ostringstream open;
  // OPEN_ALWAYS creates the file if it is absent. Sharing only reading is what keeps a second
  // writer out: the helper moves to the end of the file once, when it opens, so two writers
  // admitted together would start from the same place and overwrite each other.
  open << "open " << GENERIC_WRITE << " " << FILE_SHARE_READ << " " << OPEN_ALWAYS << " " << Utf8FromUtf16(path);
  Opened stream = Parse(process.Ask(open.str()));
  if (!stream.ok) return "refused " + std::to_string(stream.error);
  std::ostringstream append;
  // The byte is sent as a number because the helper reads an integer: 'b' travels as 98.
  append << "append " << stream.id << " " << blocks << " " << blockSize << " " << int(byte);
  std::string wrote = process.Ask(append.str());
  // The close comes before the result is returned, so once this function is done the file is free
  // for the other process.
  process.Ask("close " + std::to_string(stream.id));
  // "ok 8192000" becomes "wrote 8192000", the three characters of "ok " being cut off. An error
  // answer is passed on unchanged, so it matches neither expected outcome and shows up in the
  // failure message.
  return wrote.rfind("ok ", 0) == 0 ? "wrote " + wrote.substr(3) : wrote;
}

// Two copies of the program appending 2,000 x 4 KiB to one file kept about half of it, and both
// were told every write had succeeded.
TEST_F(ShareModes, TwoProcessesAppendingToOneFileLoseNothing) {
  constexpr size_t kBlocks = 2000, kBlock = 4096;
  // 2,000 blocks of 4,096 bytes make 8,192,000 bytes, the total the helper must report for a
  // complete append.
  const std::string whole = "wrote " + std::to_string(kBlocks * kBlock);
  {
    SCOPED_TRACE("one holds the file while the other tries");
    OtherProcess first, second;
    Opened held = Parse(first.Ask("open " + std::to_string(GENERIC_WRITE) + " " + std::to_string(FILE_SHARE_READ) +
                                  " " + std::to_string(OPEN_ALWAYS) + " " + Utf8FromUtf16(Win(u"log"))));
    ASSERT_TRUE(held.ok);
    EXPECT_EQ(AppendAsAStream(second, Win(u"log"), 'b', kBlocks, kBlock),
              "refused " + std::to_string(ERROR_SHARING_VIOLATION));
    // 97 is the code of 'a', and the answer is the product 2000 x 4096. The refused attempt in
    // between must not have disturbed the holder's writing.
    EXPECT_EQ(first.Ask("append " + std::to_string(held.id) + " 2000 4096 97"), "ok 8192000");
    EXPECT_EQ(first.Ask("close " + std::to_string(held.id)), "ok");
    EXPECT_EQ(AppendAsAStream(second, Win(u"log"), 'b', kBlocks, kBlock), whole);
    // The second process opened after the first had closed, so its position was the end of the
    // finished 'a' blocks and its own follow them.
    EXPECT_EQ(ReadHostFile(Host("log")), std::string(kBlocks * kBlock, 'a') + std::string(kBlocks * kBlock, 'b'));
  }
  {
    SCOPED_TRACE("both at once");
    OtherProcess one, two;
    std::string outcome[2];
    // Each thread talks to its own helper and writes its own element of outcome, so no lock is
    // needed as long as the results are read after both joins.
    std::thread a([&] { outcome[0] = AppendAsAStream(one, Win(u"race"), 'x', kBlocks, kBlock); });
    std::thread b([&] { outcome[1] = AppendAsAStream(two, Win(u"race"), 'y', kBlocks, kBlock); });
    a.join();
    b.join();
    const std::string refused = "refused " + std::to_string(ERROR_SHARING_VIOLATION);
    size_t wrote = 0;
    for (const std::string& o : outcome) {
      // Both results are legitimate for either process: the opens may overlap, which refuses one,
      // or one append may finish before the other opens.
      EXPECT_TRUE(o == whole || o == refused) << o;
      if (o == whole) ++wrote;
    }
    EXPECT_GE(wrote, 1u);
    // Every byte a process was told it wrote is in the file, in whole blocks of its own.
    std::string bytes = ReadHostFile(Host("race"));
    // One success must leave 8,192,000 bytes and two must leave 16,384,000. A smaller file would
    // mean that writes reported as done were lost.
    ASSERT_EQ(bytes.size(), wrote * kBlocks * kBlock);
    for (size_t at = 0; at < bytes.size(); at += kBlocks * kBlock) {
      // Each whole append is compared with its own first byte repeated, so the check holds
      // whichever process came first and fails if the two were interleaved.
      EXPECT_EQ(bytes.substr(at, kBlocks * kBlock), std::string(kBlocks * kBlock, bytes[at]));
    }
  }
}

// A second open tried against the writing stream, with the answer it should get.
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
  // Sharing is checked from both sides: the reader that shares only reading is refused although
  // the stream shares reading, because the stream itself writes. The second writer and the deleter
  // fail on what the stream does not share.
  const StreamCase cases[] = {
      {"reader sharing all", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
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
      // Closed at once so that the next case meets the stream alone.
      CloseHandle(other);
    } else {
      ExpectFailure(other, INVALID_HANDLE_VALUE, ERROR_SHARING_VIOLATION);
    }
  }
  EXPECT_TRUE(CloseHandle(stream));
}

// The share mode of the open that holds the file, and the error that both a rename and a delete
// must then give.
struct NameChangeCase {
  DWORD share;
  DWORD error;  // ERROR_SUCCESS: allowed
};

// A test folder, by both its names.
struct Folder {
  std::filesystem::path host;
  std::u16string win;
  std::filesystem::path Host(const std::u16string& name) const { return host / Utf8FromUtf16(name); }
  std::u16string Win(const std::u16string& name) const { return win + u"\\" + name; }
};

void CheckNameChanges(const Folder& folder, Opener& holder);

TEST_F(ShareModes, DeleteAndRenameNeedEveryOpenToShareDelete) {
  Opener here(nullptr);
  CheckNameChanges(Folder{HostDir(), Win()}, here);
}

TEST_F(ShareModes, DeleteAndRenameNeedEveryOpenInOtherProcessesToShareDelete) {
  OtherProcess other;
  Opener there(&other);
  CheckNameChanges(Folder{HostDir(), Win()}, there);
}

// For each case the holder keeps a file open for reading while this process renames it and then
// deletes it. Both need the holder to share deletion, and the other share bits make no difference.
void CheckNameChanges(const Folder& test, Opener& holder) {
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
    // Each case gets a fresh name, d0, d1 and so on, so that a file moved or deleted by one case
    // cannot affect the next.
    std::u16string name = u"d" + Utf16FromUtf8(std::to_string(n++));
    std::u16string renamed = name + u".moved";
    WriteHostFile(test.Host(name), "keep");
    Opened open = holder.Open(test.Win(name), GENERIC_READ, c.share, OPEN_EXISTING);
    ASSERT_TRUE(open.ok);

    SetLastError(kMarker);
    BOOL moved = MoveFileW(test.Win(name).c_str(), test.Win(renamed).c_str());
    if (!moved) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    // The delete must aim at the name the file has now. After a successful rename the old name
    // would only give a file not found.
    std::u16string current = moved ? renamed : name;
    SetLastError(kMarker);
    BOOL deleted = DeleteFileW(test.Win(current).c_str());
    if (c.error == ERROR_SUCCESS) {
      EXPECT_TRUE(moved);
      EXPECT_TRUE(deleted);
      // The name disappears at once, although the holder's handle is still open and is closed only
      // further down.
      EXPECT_FALSE(std::filesystem::exists(test.Host(current)));
    } else {
      EXPECT_FALSE(moved);
      ExpectFailure(deleted, FALSE, c.error);
      EXPECT_EQ(ReadHostFile(test.Host(name)), "keep");
    }
    EXPECT_TRUE(holder.Close(open));
    // Closed, nothing holds the name any more.
    if (c.error != ERROR_SUCCESS) {
      EXPECT_TRUE(DeleteFileW(test.Win(name).c_str()));
    }
  }
}

TEST_F(ShareModes, ARefusedRecreateLeavesTheContent) {
  WriteHostFile(Host("c"), "content");
  HANDLE reader = Open(u"c", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // Both dispositions empty an existing file, so the order inside the open matters: the clash with
  // the reader, which does not share writing, has to be found before the content is touched.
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
  // A hard link gives one file two names. The refusal through "two" shows that share modes belong
  // to the file and not to the path used to open it.
  ASSERT_EQ(link(Host("one").c_str(), Host("two").c_str()), 0);
  WriteHostFile(Host("other"), "y");
  HANDLE exclusive = Open(u"one", GENERIC_READ, 0, OPEN_EXISTING);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  SetLastError(kMarker);
  ExpectFailure(Open(u"two", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE,
                ERROR_SHARING_VIOLATION);
  // A different file in the same folder can still be opened, so the exclusive open does not reach
  // beyond its own file.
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
  // The writer shares reading, yet the copy is refused, so the copy's own open of the source does
  // not share writing.
  ExpectFailure(CopyFileW(Win(u"src").c_str(), Win(u"dst").c_str(), TRUE), FALSE, ERROR_SHARING_VIOLATION);
  // A refused copy must not leave an empty destination. The retry below depends on this too, since
  // its last argument, TRUE, makes it fail if the destination exists.
  EXPECT_FALSE(std::filesystem::exists(Host("dst")));
  EXPECT_TRUE(CloseHandle(writer));
  EXPECT_TRUE(CopyFileW(Win(u"src").c_str(), Win(u"dst").c_str(), TRUE));
  EXPECT_EQ(ReadHostFile(Host("dst")), "bytes");
}

}  // namespace
}  // namespace nubo::win32::kernel_test
