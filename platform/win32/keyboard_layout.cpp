// The US English layout: letters, digits, the punctuation keys, Space, Tab, Enter, Backspace and
// Escape. Ctrl with a letter gives its control character.
#include "platform/win32/keyboard_layout.h"

namespace nubo::win32::user {
namespace {

struct Punctuation {
  int key;
  char16_t plain, shifted;
};

// Both directions scan this table in order. Keys and characters are unique in it, so the order of
// the rows doesn't matter.
constexpr Punctuation kPunctuation[] = {
    {VK_OEM_1, u';', u':'},      {VK_OEM_PLUS, u'=', u'+'}, {VK_OEM_COMMA, u',', u'<'}, {VK_OEM_MINUS, u'-', u'_'},
    {VK_OEM_PERIOD, u'.', u'>'}, {VK_OEM_2, u'/', u'?'},    {VK_OEM_3, u'`', u'~'},     {VK_OEM_4, u'[', u'{'},
    {VK_OEM_5, u'\\', u'|'},     {VK_OEM_6, u']', u'}'},    {VK_OEM_7, u'\'', u'"'},
};

// Indexed by the digit on the key: index 0 holds ')', so Shift with 2 gives '@'.
constexpr char16_t kShiftedDigits[] = u")!@#$%^&*(";

}  // namespace

WCHAR CharacterOfKey(WPARAM key, bool shift, bool control) {
  if (key >= 'A' && key <= 'Z') {
    // 'A' gives 1 and 'Z' gives 26. Shift makes no difference here.
    if (control) return static_cast<WCHAR>(key - 'A' + 1);
    // A letter's key code equals its upper-case character, so only the unshifted case is
    // converted: 'B' becomes 'B' - 'A' + 'a', which is 'b'.
    return static_cast<WCHAR>(shift ? key : key - 'A' + 'a');
  }
  // Stops Ctrl with any other key from typing its plain character; Ctrl with Enter also gives
  // none.
  if (control) return 0;
  if (key >= '0' && key <= '9') return shift ? kShiftedDigits[key - '0'] : static_cast<WCHAR>(key);
  for (const Punctuation& p : kPunctuation) {
    if (static_cast<WPARAM>(p.key) == key) return shift ? p.shifted : p.plain;
  }
  switch (key) {
    case VK_BACK:
      return 0x08;
    case VK_TAB:
      return 0x09;
    case VK_RETURN:
      return 0x0D;
    case VK_ESCAPE:
      return 0x1B;
    case VK_SPACE:
      return u' ';
    default:
      return 0;
  }
}

std::optional<KeyStroke> KeyOfCharacter(char16_t c) {
  if (c >= u'a' && c <= u'z') return KeyStroke{c - u'a' + 'A', false};
  if (c >= u'A' && c <= u'Z') return KeyStroke{c, true};
  if (c >= u'0' && c <= u'9') return KeyStroke{c, false};
  // The bound of 10 leaves out the string's terminator, which would otherwise match a zero
  // character.
  for (int i = 0; i < 10; ++i) {
    if (kShiftedDigits[i] == c) return KeyStroke{'0' + i, true};
  }
  for (const Punctuation& p : kPunctuation) {
    if (p.plain == c) return KeyStroke{p.key, false};
    if (p.shifted == c) return KeyStroke{p.key, true};
  }
  switch (c) {
    case u' ':
      return KeyStroke{VK_SPACE, false};
    case u'\t':
      return KeyStroke{VK_TAB, false};
    case u'\r':
    // Both line ends press Enter, but CharacterOfKey gives back only '\r', so '\n' does not
    // survive a round trip.
    case u'\n':
      return KeyStroke{VK_RETURN, false};
    case 0x08:
      return KeyStroke{VK_BACK, false};
    case 0x1B:
      return KeyStroke{VK_ESCAPE, false};
    default:
      return std::nullopt;
  }
}

}  // namespace nubo::win32::user
