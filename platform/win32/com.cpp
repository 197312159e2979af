// BSTRs, variants, apartments and the in-process class registry.
//
// Registry model: one process-wide table from class id to factory, guarded by one (recursive) lock.
// The layer's own class (DirectDraw) enters the table the first time anything touches it; other
// libraries register theirs by an explicit call (the player control: start-up and the tests'
// setup call nubo::player::RegisterPlayerControlClass). Factories run outside the lock, so an
// object may create others while it is made.
#include <malloc.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/win32/com.h"
#include "platform/win32/ddraw.h"
#include "platform/win32/fault.h"

// ---- BSTR ---------------------------------------------------------------------------------------
namespace {

constexpr size_t kPrefix = sizeof(UINT);

UINT* PrefixOf(BSTR s) { return reinterpret_cast<UINT*>(reinterpret_cast<char*>(s) - kPrefix); }

// The heap keeps large blocks for the next one. By default the C library maps every block from
// 32 MiB up afresh and unmaps it when it is freed, so each large file write from a movie (its
// request BSTR, then the argument the router copies out of it) paid for its memory one page fault
// at a time, more than for all its copying. Free memory beyond the trim threshold still goes back.
[[gnu::constructor]] void KeepLargeBlocks() {
  constexpr int kLarge = 256 << 20;
  mallopt(M_MMAP_THRESHOLD, kLarge);
  mallopt(M_TRIM_THRESHOLD, kLarge);
}

}  // namespace

BSTR nubo::win32::AllocateBstrToFill(UINT length) {
  if (nubo::win32::fault::Check(nubo::win32::fault::Call::SysAllocString).fire) return nullptr;
  // The byte count must fit the 32-bit prefix, with room for the prefix and the terminator.
  if (length > (0xFFFFFFFFu - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR)) return nullptr;
  const size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
  char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  const UINT byteCount = static_cast<UINT>(bytes);
  std::memcpy(block, &byteCount, kPrefix);
  BSTR s = reinterpret_cast<BSTR>(block + kPrefix);
  s[length] = 0;
  return s;
}

BSTR WINAPI SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  BSTR s = nubo::win32::AllocateBstrToFill(ui);
  if (!s) return nullptr;
  if (strIn) {
    std::memcpy(s, strIn, static_cast<size_t>(ui) * sizeof(OLECHAR));
  } else {
    std::memset(s, 0, static_cast<size_t>(ui) * sizeof(OLECHAR));
  }
  return s;
}

BSTR WINAPI SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  UINT n = 0;
  while (psz[n] != 0) ++n;
  return SysAllocStringLen(psz, n);
}

void WINAPI SysFreeString(BSTR bstrString) {
  if (bstrString) std::free(PrefixOf(bstrString));
}

UINT WINAPI SysStringByteLen(BSTR bstr) { return bstr ? *PrefixOf(bstr) : 0; }

UINT WINAPI SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(OLECHAR); }

// ---- VARIANT --------------------------------------------------------------------------------------
void WINAPI VariantInit(VARIANTARG* pvarg) {
  if (!pvarg) return;
  std::memset(pvarg, 0, sizeof(*pvarg));
  pvarg->vt = VT_EMPTY;
}

HRESULT WINAPI VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  switch (pvarg->vt) {
    case VT_BSTR:
      SysFreeString(pvarg->bstrVal);
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (pvarg->punkVal) pvarg->punkVal->Release();
      break;
    default:
      break;
  }
  VariantInit(pvarg);
  return S_OK;
}

// ---- apartments -------------------------------------------------------------------------------------
namespace {

struct Apartment {
  unsigned count = 0;
  DWORD mode = 0;  // COINIT_APARTMENTTHREADED or COINIT_MULTITHREADED
};
thread_local Apartment tApartment;

}  // namespace

HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  constexpr DWORD kKnown = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;
  if (pvReserved || (dwCoInit & ~kKnown) != 0) return E_INVALIDARG;
  const DWORD mode = dwCoInit & COINIT_APARTMENTTHREADED;
  if (tApartment.count > 0) {
    if (tApartment.mode != mode) return RPC_E_CHANGED_MODE;
    ++tApartment.count;
    return S_FALSE;
  }
  tApartment.count = 1;
  tApartment.mode = mode;
  return S_OK;
}

HRESULT WINAPI CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

void WINAPI CoUninitialize() {
  if (tApartment.count > 0) --tApartment.count;
}

bool nubo::win32::ThreadHasApartment() { return tApartment.count > 0; }

// ---- the class registry --------------------------------------------------------------------------------
namespace {

struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

struct Registry {
  std::recursive_mutex lock;
  bool builtInsDone = false;
  std::map<GUID, nubo::win32::ClassFactory, GuidLess> classes;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry();  // never destroyed: objects may outlive main
  return *registry;
}

// Called with the lock held; the flag is set first so the providers' own registrations pass.
void EnsureBuiltIns(Registry& r) {
  if (r.builtInsDone) return;
  r.builtInsDone = true;
  nubo::win32::RegisterDirectDrawClass();
}

}  // namespace

void nubo::win32::RegisterClassObject(REFCLSID clsid, ClassFactory factory) {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  EnsureBuiltIns(r);
  if (factory) {
    r.classes[clsid] = std::move(factory);
  } else {
    r.classes.erase(clsid);
  }
}

bool nubo::win32::UnregisterClassObject(REFCLSID clsid) {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  EnsureBuiltIns(r);
  return r.classes.erase(clsid) > 0;
}

bool nubo::win32::IsClassRegistered(REFCLSID clsid) {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  EnsureBuiltIns(r);
  return r.classes.count(clsid) > 0;
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!nubo::win32::ThreadHasApartment()) return CO_E_NOTINITIALIZED;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;

  nubo::win32::ClassFactory factory;
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    EnsureBuiltIns(r);
    auto it = r.classes.find(rclsid);
    if (it == r.classes.end() || (dwClsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
    factory = it->second;
  }
  void* object = nullptr;
  HRESULT hr = E_OUTOFMEMORY;
  try {
    hr = factory(riid, &object);
  } catch (...) {
    return E_OUTOFMEMORY;  // nothing may leave a COM call as an exception
  }
  if (FAILED(hr)) {
    // A factory that failed hands nothing out, whatever it left in its out parameter.
    return hr;
  }
  if (!object) return E_NOINTERFACE;
  *ppv = object;
  return hr;
}
