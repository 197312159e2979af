// Owners in the types: a holder gives back what it holds when it goes, once. Each kind has its
// traits: the value that means "nothing held" and the call that gives one back. A plain kernel
// handle is empty when null; a file or find handle is empty when it holds INVALID_HANDLE_VALUE,
// the value its opening call fails with, so the two never mix. A window is destroyed, and a COM
// reference (com_ptr<T>) released; a com_ptr holds exactly one reference, or none.
#pragma once

#include <utility>

#include "platform/win32/files.h"
#include "platform/win32/objects.h"
#include "platform/win32/user.h"

namespace nubo::win32 {

template <class Traits>
class unique_any {
 public:
  using pointer = typename Traits::pointer;

  unique_any() noexcept = default;
  explicit unique_any(pointer value) noexcept : value_(value) {}
  unique_any(unique_any&& other) noexcept : value_(other.release()) {}
  unique_any& operator=(unique_any&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  unique_any(const unique_any&) = delete;
  unique_any& operator=(const unique_any&) = delete;
  ~unique_any() { reset(); }

  pointer get() const noexcept { return value_; }
  pointer operator->() const noexcept { return value_; }  // for holders of interfaces
  explicit operator bool() const noexcept { return value_ != Traits::invalid(); }

  pointer release() noexcept { return std::exchange(value_, Traits::invalid()); }
  void reset(pointer value = Traits::invalid()) noexcept {
    pointer old = std::exchange(value_, value);
    if (old != Traits::invalid()) Traits::close(old);
  }
  // For out-parameters: drops what is held and lends the slot.
  pointer* put() noexcept {
    reset();
    return &value_;
  }
  // The same for calls that hand out an interface as void** (QueryInterface, CoCreateInstance).
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

 private:
  pointer value_ = Traits::invalid();
};

struct handle_traits {
  using pointer = HANDLE;
  static pointer invalid() noexcept { return nullptr; }
  static void close(pointer value) noexcept { CloseHandle(value); }
};

struct file_traits {
  using pointer = HANDLE;
  static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(pointer value) noexcept { CloseHandle(value); }
};

struct find_traits {
  using pointer = HANDLE;
  static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(pointer value) noexcept { FindClose(value); }
};

struct window_traits {
  using pointer = HWND;
  static pointer invalid() noexcept { return nullptr; }
  static void close(pointer value) noexcept { DestroyWindow(value); }
};

// Gives back the one reference it holds; the reference is the holder's from the start (a call's
// out-parameter, or one the caller added).
template <class T>
struct com_traits {
  using pointer = T*;
  static pointer invalid() noexcept { return nullptr; }
  static void close(pointer value) noexcept { value->Release(); }
};

using unique_handle = unique_any<handle_traits>;
using unique_hfile = unique_any<file_traits>;
using unique_hfind = unique_any<find_traits>;
using unique_hwnd = unique_any<window_traits>;
template <class T>
using com_ptr = unique_any<com_traits<T>>;

}  // namespace nubo::win32
