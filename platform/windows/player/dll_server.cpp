// nubo-player.dll: the stand-in player as an in-process COM server.
//
// The platform's COM finds the module through the registry (CLSID\{...}\InprocServer32, apartment
// threaded, written by DllRegisterServer when regsvr32 runs) and asks DllGetClassObject for a class
// factory; the factory creates controls through the class table that the player fills when it
// registers its control class. A control does not report its end to the server, so the module
// answers DllCanUnloadNow with S_FALSE once it has made one: staying loaded is the safe side.
#include <atomic>
#include <mutex>
#include <string>

#include "platform/player/player_control.h"
#include "platform/player/shockwave_flash.h"
#include "platform/win32/com.h"

namespace {

HMODULE gModule = nullptr;
// Live factories and LockServer(TRUE) calls share this count, so either kind alone holds the
// module.
std::atomic<long> gLocks{0};
// Counts up only: one successful CreateInstance keeps DllCanUnloadNow at S_FALSE for the rest of
// the module's life.
std::atomic<long> gObjectsMade{0};
std::once_flag gRegistered;

// Runs on the first DllGetClassObject, not in DllMain, where the loader lock limits what may be
// done; concurrent callers wait for that one registration and later ones skip it.
void EnsureClasses() {
  std::call_once(gRegistered, [] { nubo::player::RegisterPlayerControlClass(); });
}

// One factory serves one class id. It owns itself: the count starts at 0, so its creator must take
// a reference before using it, and the last Release deletes it.
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(REFCLSID clsid) : clsid_(clsid) { ++gLocks; }
  ~ClassFactory() { --gLocks; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ is gone after the delete.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    const HRESULT hr = nubo::win32::CreateRegisteredObject(clsid_, riid, ppv);
    if (SUCCEEDED(hr)) ++gObjectsMade;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      ++gLocks;
    } else {
      --gLocks;
    }
    return S_OK;
  }

 private:
  CLSID clsid_;
  std::atomic<ULONG> refs_{0};
};

std::u16string ClassKey() {
  WCHAR text[64] = {};
  StringFromGUID2(ShockwaveFlashObjects::CLSID_ShockwaveFlash, text, 64);
  return std::u16string(u"CLSID\\") + text;
}

// A null name writes the key's default value. The byte count includes the terminator that REG_SZ
// data needs: "Apartment" is 9 characters, so (9 + 1) * 2 = 20 bytes.
HRESULT SetValue(HKEY key, const char16_t* name, const std::u16string& value) {
  const LONG status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                     static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
  return HRESULT_FROM_WIN32(status);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    gModule = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  EnsureClasses();
  if (!nubo::win32::IsClassRegistered(clsid)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new ClassFactory(clsid);
  // With this temporary reference the Release below settles the outcome: after a successful query
  // the caller's reference remains, after a failed one the count reaches 0 and the factory is
  // deleted.
  factory->AddRef();
  const HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return gLocks.load() == 0 && gObjectsMade.load() == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  WCHAR path[MAX_PATH] = {};
  // gModule names this DLL; a null module would give the host program's path. A result of MAX_PATH
  // means the path was cut short, and such a path must not be registered.
  const DWORD length = GetModuleFileNameW(gModule, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return SELFREG_E_CLASS;
  const std::u16string classKey = ClassKey();
  HKEY server = nullptr;
  // Creates missing parent keys too, so the class key exists when it is opened below.
  LONG status = RegCreateKeyExW(HKEY_CLASSES_ROOT, (classKey + u"\\InprocServer32").c_str(), 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &server, nullptr);
  if (status != ERROR_SUCCESS) return SELFREG_E_CLASS;
  HRESULT hr = SetValue(server, nullptr, std::u16string(path, length));
  if (SUCCEEDED(hr)) hr = SetValue(server, u"ThreadingModel", u"Apartment");
  RegCloseKey(server);
  if (FAILED(hr)) return SELFREG_E_CLASS;
  HKEY base = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, classKey.c_str(), 0, KEY_WRITE, &base) == ERROR_SUCCESS) {
    hr = SetValue(base, nullptr, u"NuboContainer stand-in player");
    RegCloseKey(base);
  }
  return SUCCEEDED(hr) ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  const LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey().c_str());
  // A key that is already gone counts as success, so unregistering twice works.
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
