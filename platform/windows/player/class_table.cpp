// The classes this module serves, by class id: the player registers its control here as it does
// in the layer's COM registry on Linux, and DllGetClassObject answers from the table.
#include <mutex>
#include <utility>
#include <vector>

#include "platform/win32/com.h"

namespace nubo::win32 {
namespace {

struct Entry {
  CLSID clsid;
  ClassFactory factory;
};

std::mutex gLock;
std::vector<Entry>& Table() {
  static auto* table = new std::vector<Entry>();
  return *table;
}

}  // namespace

void RegisterClassObject(REFCLSID clsid, ClassFactory factory) {
  std::lock_guard<std::mutex> guard(gLock);
  for (Entry& entry : Table()) {
    if (IsEqualCLSID(entry.clsid, clsid)) {
      entry.factory = std::move(factory);
      return;
    }
  }
  Table().push_back({clsid, std::move(factory)});
}

bool UnregisterClassObject(REFCLSID clsid) {
  std::lock_guard<std::mutex> guard(gLock);
  for (auto it = Table().begin(); it != Table().end(); ++it) {
    if (IsEqualCLSID(it->clsid, clsid)) {
      Table().erase(it);
      return true;
    }
  }
  return false;
}

bool IsClassRegistered(REFCLSID clsid) {
  std::lock_guard<std::mutex> guard(gLock);
  for (const Entry& entry : Table()) {
    if (IsEqualCLSID(entry.clsid, clsid)) return true;
  }
  return false;
}

HRESULT CreateRegisteredObject(REFCLSID clsid, REFIID riid, void** ppv) {
  ClassFactory factory;
  {
    std::lock_guard<std::mutex> guard(gLock);
    for (const Entry& entry : Table()) {
      if (IsEqualCLSID(entry.clsid, clsid)) factory = entry.factory;
    }
  }
  if (!factory) return REGDB_E_CLASSNOTREG;
  return factory(riid, ppv);
}

}  // namespace nubo::win32
