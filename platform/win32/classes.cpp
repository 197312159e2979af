// Window classes: registered per process, names compared without regard to ASCII letter case.
// The system classes "Static", "Button" (controls.cpp) and "#32770" (dialogs) exist
// from the first call on.
#include <algorithm>

#include "platform/win32/user_state.h"

namespace nubo::win32::user {
namespace {

// Allocated on first use and never freed, so the list stays usable while other static objects are
// destroyed at exit. Access is meant to happen under StateLock.
std::vector<std::shared_ptr<WindowClass>>& Classes() {
  static auto* classes = new std::vector<std::shared_ptr<WindowClass>>;
  return *classes;
}

// The system classes are added before any other, so they take 0xC000 to 0xC002 and the first class
// of the program gets 0xC003. Unregistering does not give a number back.
ATOM g_nextAtom = 0xC000;

// Letters outside A to Z stay as they are, so two names that differ only in the case of an
// accented letter are different classes.
char16_t Folded(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// The test for the terminator stops the loop before it can read past the end of b. The last line
// rejects a longer b: "Button" does not match "Buttons".
bool SameName(const std::u16string& a, LPCWSTR b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == 0 || Folded(a[i]) != Folded(b[i])) return false;
  }
  return b[i] == 0;
}

std::shared_ptr<WindowClass> FindClass(LPCWSTR nameOrAtom) {
  // Must come first, since null would otherwise pass IS_INTRESOURCE and be searched for as atom 0.
  if (nameOrAtom == nullptr) return nullptr;
  for (auto& cls : Classes()) {
    // Decides how the argument is read: an atom is compared as a number and never dereferenced,
    // and only a real pointer reaches SameName.
    if (IS_INTRESOURCE(nameOrAtom)) {
      if (cls->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom))) return cls;
    } else if (SameName(cls->name, nameOrAtom)) {
      return cls;
    }
  }
  return nullptr;
}

// The background can be a brush handle or, as for the dialog class, a small colour number cast to
// one. The extra bytes of the dialog class reach one LONG_PTR past DWLP_USER, so the value at that
// offset fits whole.
void AddSystemClass(const char16_t* name, WNDPROC proc, int windowExtra, HBRUSH background = nullptr) {
  auto cls = std::make_shared<WindowClass>();
  cls->name = name;
  cls->atom = g_nextAtom++;
  cls->proc = proc;
  cls->windowExtra = windowExtra;
  cls->background = background;
  cls->system = true;
  Classes().push_back(cls);
}

}  // namespace

// Every entry that searches or changes the list calls this first. The flag has no protection of
// its own, so the caller holds the state lock.
void RegisterSystemClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  AddSystemClass(u"Static", StaticWindowProc, 0);
  AddSystemClass(u"Button", ButtonWindowProc, 0);
  // Dialogs show the button face colour behind their controls.
  AddSystemClass(u"#32770", DialogWindowProc, DWLP_USER + static_cast<int>(sizeof(LONG_PTR)),
                 reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)));
}

// Unlike FindClass, sets the last error when nothing matches. The returned pointer keeps the class
// alive even if it is unregistered later.
std::shared_ptr<WindowClass> LookupClass(LPCWSTR nameOrAtom) {
  RegisterSystemClasses();
  std::shared_ptr<WindowClass> cls = FindClass(nameOrAtom);
  if (!cls) SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
  return cls;
}

}  // namespace nubo::win32::user

using namespace nubo::win32::user;

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* windowClass) {
  // The order matters: null is ruled out before any field is read, and an atom is ruled out before
  // the first character of the name is.
  if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXW) || windowClass->lpszClassName == nullptr ||
      IS_INTRESOURCE(windowClass->lpszClassName) || windowClass->lpszClassName[0] == 0 || windowClass->cbClsExtra < 0 ||
      windowClass->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Guard lock(StateLock());
  RegisterSystemClasses();
  // The system names are taken as well, in any letter case, so registering "BUTTON" fails. The
  // instance plays no part in the comparison.
  if (FindClass(windowClass->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_shared<WindowClass>();
  // The name is copied, so the caller's string may go away after the call.
  cls->name = windowClass->lpszClassName;
  cls->atom = g_nextAtom++;
  cls->style = windowClass->style;
  cls->proc = windowClass->lpfnWndProc;
  cls->classExtra = windowClass->cbClsExtra;
  cls->windowExtra = windowClass->cbWndExtra;
  cls->instance = windowClass->hInstance;
  cls->icon = windowClass->hIcon;
  cls->smallIcon = windowClass->hIconSm;
  cls->cursor = windowClass->hCursor;
  cls->background = windowClass->hbrBackground;
  Classes().push_back(cls);
  return cls->atom;
}

BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE) {
  Guard lock(StateLock());
  RegisterSystemClasses();
  std::shared_ptr<WindowClass> cls = FindClass(className);
  // A system class is reported as if it did not exist, so the program cannot remove it.
  if (!cls || cls->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // A class with windows stays registered; they have to be destroyed first.
  if (cls->windowCount > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  auto& all = Classes();
  // The search cannot miss, because FindClass took the pointer from this same list under the same
  // lock.
  all.erase(std::find(all.begin(), all.end(), cls));
  return TRUE;
}

int WINAPI GetClassNameW(HWND window, LPWSTR buffer, int bufferLength) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return 0;
  if (buffer == nullptr || bufferLength <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::u16string& name = target->cls->name;
  // One unit is kept for the terminator: "Button" in a buffer of 4 becomes "But" and returns 3. A
  // buffer of 1 gets an empty string and returns 0.
  int count = std::min<int>(static_cast<int>(name.size()), bufferLength - 1);
  std::copy(name.begin(), name.begin() + count, buffer);
  buffer[count] = 0;
  return count;
}

namespace {

// One accessor per index: reads the field and, when a new value is given, stores it.
bool ClassField(WindowClass& cls, int index, ULONG_PTR* value, const LONG_PTR* replacement) {
  // Stores the old value before writing the new one, so a set returns what was there before. It
  // suits pointer-typed fields only; the integer fields below need static_cast.
  auto swap = [&](auto& field) {
    *value = reinterpret_cast<ULONG_PTR>(field);
    if (replacement) field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(*replacement);
  };
  switch (index) {
    case GCLP_HBRBACKGROUND:
      swap(cls.background);
      return true;
    case GCLP_HCURSOR:
      swap(cls.cursor);
      return true;
    case GCLP_HICON:
      swap(cls.icon);
      return true;
    case GCLP_HICONSM:
      swap(cls.smallIcon);
      return true;
    case GCLP_HMODULE:
      swap(cls.instance);
      return true;
    case GCLP_WNDPROC:
      swap(cls.proc);
      return true;
    case GCL_STYLE:
      *value = cls.style;
      if (replacement) cls.style = static_cast<UINT>(*replacement);
      return true;
    case GCL_CBWNDEXTRA:
      *value = static_cast<ULONG_PTR>(cls.windowExtra);
      // The extra sizes can be read but not set: a replacement yields false, which AccessClass
      // reports as ERROR_INVALID_INDEX.
      return replacement == nullptr;
    case GCL_CBCLSEXTRA:
      *value = static_cast<ULONG_PTR>(cls.classExtra);
      return replacement == nullptr;
    default:
      return false;
  }
}

// The window only serves to find its class, so a change applies to the shared class object. Zero
// can be a field's real value and does not prove failure.
ULONG_PTR AccessClass(HWND window, int index, const LONG_PTR* replacement) {
  Guard lock(StateLock());
  std::shared_ptr<Window> target = LookupWindow(window);
  if (!target) return 0;
  ULONG_PTR value = 0;
  if (!ClassField(*target->cls, index, &value, replacement)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return value;
}

}  // namespace

ULONG_PTR WINAPI GetClassLongPtrW(HWND window, int index) { return AccessClass(window, index, nullptr); }

ULONG_PTR WINAPI SetClassLongPtrW(HWND window, int index, LONG_PTR value) { return AccessClass(window, index, &value); }

// Keeps the lower 32 bits, which is enough for the style and the sizes; pointer fields on a 64-bit
// host need GetClassLongPtrW.
DWORD WINAPI GetClassLongW(HWND window, int index) { return static_cast<DWORD>(GetClassLongPtrW(window, index)); }

// The value is sign-extended on the way: style 0x80000000 arrives as 0xFFFFFFFF80000000 on a
// 64-bit host, and the cast to UINT in ClassField cuts it back.
DWORD WINAPI SetClassLongW(HWND window, int index, LONG value) {
  return static_cast<DWORD>(SetClassLongPtrW(window, index, value));
}
