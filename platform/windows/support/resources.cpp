// The program's resource tables are compiled into its module by the resource compiler here, so
// handing them to the layer at start has nothing left to do.
#include "platform/win32/resources.h"

namespace nubo::win32 {

void RegisterResources(HINSTANCE, ResourceTable) {}

}  // namespace nubo::win32
