// Reading the registered resource tables from inside the layer. Layer-internal.
#pragma once

#include <optional>

#include "platform/win32/resources.h"

namespace nubo::win32::user {

// The dialog template behind a name (MAKEINTRESOURCEW id); none with
// ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND set.
std::optional<DialogTemplate> FindDialogTemplate(HINSTANCE instance, LPCWSTR name);

}  // namespace nubo::win32::user
