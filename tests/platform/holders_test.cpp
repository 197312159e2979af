/*
 * Checks that the owning holders for handles, COM references and windows give back what they own
 * exactly once, whether by leaving scope, reset or put, and that moved-from, released or empty
 * holders give back nothing. Ownership is observed from outside: SetEvent on the raw handle, the
 * process's handle count, a counting COM object and IsWindow.
 */
#include "platform/win32/holders.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/win32/com.h"
#include "tests/platform/kernel_fixture.h"

namespace nubo::win32::kernel_test {
namespace {

using Holders = KernelTest;

HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// Works for event handles only, since it tries to signal the event and takes failure to mean
// closed.
bool IsOpen(HANDLE event) { return SetEvent(event) != FALSE; }

TEST_F(Holders, AHandleIsClosedOnceWhenItsHolderGoes) {
  HANDLE raw = NewEvent();
  {
    unique_handle holder(raw);
    EXPECT_TRUE(holder);
    EXPECT_EQ(holder.get(), raw);
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));
}

TEST_F(Holders, MovingAndReleasingHandOverOwnership) {
  HANDLE raw = NewEvent();
  unique_handle first(raw);
  unique_handle second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(second.get(), raw);
  HANDLE released = second.release();
  EXPECT_FALSE(second);
  EXPECT_TRUE(IsOpen(released)) << "release closed the handle";
  unique_handle third;
  third = unique_handle(released);
  HANDLE other = NewEvent();
  third.reset(other);
  EXPECT_FALSE(IsOpen(released)) << "reset kept the old handle open";
  EXPECT_TRUE(IsOpen(other));
  *third.put() = NewEvent();
  // The right side of an assignment is evaluated first, so the new event exists before put closes
  // the old one and cannot take over its value.
  EXPECT_FALSE(IsOpen(other)) << "put kept the old handle open";
  EXPECT_TRUE(third);
}

// Emptiness is the failure value of the call that fills each kind of holder.
TEST_F(Holders, FilesAreEmptyWhenInvalidAndPlainHandlesWhenNull) {
  NUBO_WINE_GAP("GetProcessHandleCount answers 0, so the closed handles cannot be counted");
  // The marker must survive three destructors. A close attempted on an empty value could fail and
  // replace it.
  SetLastError(kMarker);
  {
    unique_hfile failedOpen(INVALID_HANDLE_VALUE);
    unique_hfind failedFind(INVALID_HANDLE_VALUE);
    unique_handle none(nullptr);
    EXPECT_FALSE(failedOpen);
    EXPECT_FALSE(failedFind);
    EXPECT_FALSE(none);
  }
  EXPECT_EQ(GetLastError(), kMarker) << "an empty holder tried to close something";

  unique_hfile file(Open(u"f", GENERIC_WRITE, 0, CREATE_ALWAYS));
  ASSERT_TRUE(file);
  WIN32_FIND_DATAW data;
  unique_hfind find(FindFirstFileW(Win(u"*").c_str(), &data));
  ASSERT_TRUE(find);
  // Counted while both are open, so the two resets must lower it by exactly two.
  size_t open = nubo::test::OpenHandleCount();
  file.reset();
  find.reset();
  EXPECT_EQ(nubo::test::OpenHandleCount(), open - 2);
  EXPECT_EQ(file.get(), INVALID_HANDLE_VALUE);
}

// Counts its references and fails a test that releases more than it was given.
class Counted : public IUnknown {
 public:
  // Clears the out-parameter even though it refuses, as COM asks, so a caller is not left with a
  // stale pointer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  // Does not delete the object, which lets a test keep it on the stack and read refs after the
  // last release.
  ULONG STDMETHODCALLTYPE Release() override {
    EXPECT_GT(refs, 0) << "released a reference nobody held";
    return static_cast<ULONG>(--refs);
  }
  int refs = 0;
};

HRESULT HandOut(Counted& object, void** out) {
  object.AddRef();
  *out = &object;
  return S_OK;
}

TEST_F(Holders, AComReferenceIsReleasedOnceAndMovesWithItsHolder) {
  Counted object;
  {
    com_ptr<IUnknown> first;
    EXPECT_FALSE(first);
    ASSERT_EQ(HandOut(object, first.put_void()), S_OK);
    EXPECT_EQ(object.refs, 1) << "taking over an out-parameter adds no reference";
    EXPECT_EQ(first.get(), &object);
    com_ptr<IUnknown> second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(object.refs, 1) << "a move adds or gives back nothing";
    // The count goes from 1 to 0 when put_void empties the holder, then back to 1 through HandOut.
    HandOut(object, second.put_void());
    EXPECT_EQ(object.refs, 1) << "put_void gives back what was held before lending the slot";
    EXPECT_EQ(second->AddRef(), 2u);
    // Balances the AddRef above, so that the holder's own release at the end of the block brings
    // the count to 0.
    second->Release();
  }
  EXPECT_EQ(object.refs, 0);

  com_ptr<IUnknown> kept;
  HandOut(object, kept.put_void());
  IUnknown* raw = kept.release();
  EXPECT_EQ(object.refs, 1) << "release hands the reference over";
  raw->Release();
}

TEST_F(Holders, AWindowIsDestroyedWhenItsHolderGoes) {
  HWND raw = CreateWindowExW(0, u"Static", u"held", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr),
                             nullptr);
  ASSERT_NE(raw, nullptr);
  {
    unique_hwnd window(raw);
    EXPECT_TRUE(IsWindow(raw));
  }
  EXPECT_FALSE(IsWindow(raw));
  SetLastError(kMarker);
  { unique_hwnd none; }
  EXPECT_EQ(GetLastError(), kMarker) << "an empty holder destroyed something";
}

}  // namespace
}  // namespace nubo::win32::kernel_test
