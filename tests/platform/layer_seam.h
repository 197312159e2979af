// What the layer's tests need of the layer beyond the platform's API, in one place, so that the
// same cases build for Windows and run on the platform itself: there the desktop, the fault
// switches and the handle table are the platform's own, and each hook does what the platform
// allows (or nothing). A case that holds a choice of the layer, or that Wine gets wrong, says so
// with one of the skips below; tests/platform/README.md lists each of them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/win32/base.h"
#include "platform/win32/com.h"
#ifndef _WIN32
#include "platform/win32/desktop.h"
#include "platform/win32/fault.h"
#include "platform/win32/handles.h"
#endif

namespace nubo::test {

// The layer's desktop back to its defaults; the platform's desktop is the machine's.
inline void ResetDesktop() {
#ifndef _WIN32
  nubo::win32::desktop::Reset();
#endif
}

#ifdef _WIN32
inline BOOL CALLBACK DestroyThreadWindow(HWND window, LPARAM) {
  DestroyWindow(window);
  return TRUE;
}
#endif

// Destroys the calling thread's windows and empties its queue, for the next test.
inline void ClearCallingThread() {
#ifdef _WIN32
  EnumThreadWindows(GetCurrentThreadId(), DestroyThreadWindow, 0);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
#else
  nubo::win32::desktop::ClearCallingThread();
#endif
}

// No fault switch stays armed past a test (the platform has none).
inline void ResetFaults() {
#ifndef _WIN32
  nubo::win32::fault::Reset();
#endif
}

// The process's open kernel handles, to show that a test left none open.
inline size_t OpenHandleCount() {
#ifdef _WIN32
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return count;
#else
  return nubo::win32::LiveHandleCount();
#endif
}

#ifdef _WIN32
inline BOOL CALLBACK CollectOwnWindow(HWND window, LPARAM out) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char16_t cls[16] = {};
  GetClassNameW(window, cls, 16);
  // The input-method window the platform gives each thread is no window of ours.
  if (process == GetCurrentProcessId() && std::u16string_view(cls) != u"IME") {
    reinterpret_cast<std::vector<HWND>*>(out)->push_back(window);
  }
  return TRUE;
}
#endif

// The process's top-level windows, front first.
inline std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
#ifdef _WIN32
  EnumWindows(CollectOwnWindow, reinterpret_cast<LPARAM>(&out));
#else
  for (const auto& info : nubo::win32::desktop::TopLevelWindows()) out.push_back(info.handle);
#endif
  return out;
}

// The colour of a solid brush; none for any other brush or handle.
inline std::optional<COLORREF> SolidBrushColor(HBRUSH brush) {
#ifdef _WIN32
  LOGBRUSH info{};
  if (GetObjectW(brush, sizeof info, &info) != sizeof info || info.lbStyle != BS_SOLID) return std::nullopt;
  return info.lbColor;
#else
  return nubo::win32::desktop::SolidBrushColor(brush);
#endif
}

// An in-process class of the test, creatable while the holder lives: in the layer's class table,
// or on the platform as a class object registered for the calling apartment (which must exist).
class ScopedTestClass {
 public:
  using Factory = std::function<HRESULT(REFIID, void**)>;
  ScopedTestClass(REFCLSID clsid, Factory factory) : clsid_(clsid) {
#ifdef _WIN32
    object_ = new ClassObject(std::move(factory));
    CoRegisterClassObject(clsid, object_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
#else
    nubo::win32::RegisterClassObject(clsid, std::move(factory));
#endif
  }
  ~ScopedTestClass() {
#ifdef _WIN32
    CoRevokeClassObject(cookie_);
    object_->Release();
#else
    nubo::win32::UnregisterClassObject(clsid_);
#endif
  }
  ScopedTestClass(const ScopedTestClass&) = delete;
  ScopedTestClass& operator=(const ScopedTestClass&) = delete;

 private:
#ifdef _WIN32
  class ClassObject final : public IClassFactory {
   public:
    explicit ClassObject(Factory factory) : factory_(std::move(factory)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
      if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
      }
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
      ULONG left = --refs_;
      if (left == 0) delete this;
      return left;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
      if (!ppv) return E_POINTER;
      *ppv = nullptr;
      if (outer) return CLASS_E_NOAGGREGATION;
      return factory_(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

   private:
    Factory factory_;
    ULONG refs_ = 1;
  };
  ClassObject* object_ = nullptr;
  DWORD cookie_ = 0;
#endif
  CLSID clsid_;
};

// Whether this run is under Wine rather than on the platform itself.
inline bool UnderWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleW(u"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
  return false;
#endif
}

}  // namespace nubo::test

// A case that holds a documented choice of the layer (case-sensitive names, the headless
// desktop...): it runs on the layer only.
#ifdef _WIN32
#define NUBO_LAYER_ONLY(reason) GTEST_SKIP() << "the layer's choice: " << reason
#else
#define NUBO_LAYER_ONLY(reason) static_cast<void>(0)
#endif

// A case the platform passes and Wine does not: skipped under Wine only.
#define NUBO_WINE_GAP(reason) \
  if (nubo::test::UnderWine()) GTEST_SKIP() << "Wine's gap: " << reason
