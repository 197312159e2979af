/*
 * Checks the handle table through insert, lookup and remove, and the translation of errno values
 * into platform error numbers. A failed lookup answers null and sets the last error, so the tests
 * put another value there first.
 */
#include "platform/win32/handles.h"

#include <gtest/gtest.h>

#include "platform/win32/errors.h"

namespace nubo::win32 {
namespace {

struct Probe : KernelObject {};

// The first handle is removed before the second is inserted, which is when a recycling table would
// give the same value again.
TEST(HandleTable, ValuesAreNeverReusedAfterRemoval) {
  HANDLE first = InsertHandle(std::make_shared<Probe>());
  ASSERT_NE(RemoveHandle(first), nullptr);
  HANDLE second = InsertHandle(std::make_shared<Probe>());
  EXPECT_NE(first, second);
  SetLastError(0xABCD);
  EXPECT_EQ(LookupHandle(first), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_NE(LookupHandle(second), nullptr);
  RemoveHandle(second);
}

TEST(HandleTable, ReservedValuesAndWrongKindAreInvalid) {
  // A second kind of object, so that a live handle can be asked for as the wrong type.
  struct Other : KernelObject {};
  HANDLE h = InsertHandle(std::make_shared<Probe>());
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    SetLastError(0);
    EXPECT_EQ(LookupHandle(bad), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  SetLastError(0);
  EXPECT_EQ(LookupHandleAs<Other>(h), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_NE(LookupHandleAs<Probe>(h), nullptr);
  RemoveHandle(h);
}

TEST(ErrnoMapping, CommonHostErrorsBecomePlatformNumbers) {
  struct Row {
    int err;
    DWORD code;
  } rows[] = {{ENOENT, ERROR_FILE_NOT_FOUND},
              {EACCES, ERROR_ACCESS_DENIED},
              {EEXIST, ERROR_ALREADY_EXISTS},
              {ENOSPC, ERROR_DISK_FULL},
              {EBADF, ERROR_INVALID_HANDLE}};
  for (const Row& row : rows) {
    EXPECT_EQ(SetLastErrorFromErrno(row.err), row.code) << row.err;
    EXPECT_EQ(GetLastError(), row.code);
  }
}

}  // namespace
}  // namespace nubo::win32
