// The one keyboard layout the headless desktop has: US English. Layer-internal.
#pragma once

#include <optional>

#include "platform/win32/user.h"

namespace nubo::win32::user {

// The character a key gives (TranslateMessage); 0 for none.
WCHAR CharacterOfKey(WPARAM virtualKey, bool shift, bool control);

struct KeyStroke {
  int virtualKey = 0;
  bool shift = false;
};
// The key (and whether Shift is needed) that types the character; none for a character the
// layout has no key for.
std::optional<KeyStroke> KeyOfCharacter(char16_t character);

}  // namespace nubo::win32::user
