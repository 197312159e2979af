// The DirectDraw interface ids that the toolchain's GUID library leaves out (IID_IDirectDraw3,
// which the Flash site serves as a service), defined from the platform's header.
#include <windows.h>
#include <initguid.h>
#include <ddraw.h>
