// Windows build: the platform's COM declarations (see base.h), and the layer's class table, which
// the player's in-process server answers DllGetClassObject from.
#pragma once

#include <functional>

#include "platform/win32/base.h"

namespace nubo::win32 {

using ClassFactory = std::function<HRESULT(REFIID riid, void** ppv)>;
void RegisterClassObject(REFCLSID clsid, ClassFactory factory);
bool UnregisterClassObject(REFCLSID clsid);
bool IsClassRegistered(REFCLSID clsid);
// Creates an object of a class of the table; REGDB_E_CLASSNOTREG when it holds none.
HRESULT CreateRegisteredObject(REFCLSID clsid, REFIID riid, void** ppv);

// A BSTR of `length` characters for a caller that writes them all; the platform's own allocation.
inline BSTR AllocateBstrToFill(UINT length) { return SysAllocStringLen(nullptr, length); }

}  // namespace nubo::win32
