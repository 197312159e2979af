/*
 * Converts in two passes, one to measure and one to write; a count of zero from either, as for
 * empty input, gives empty text.
 */
#include "environment/ansi_text.h"

#include "platform/win32/text.h"

std::u16string AnsiToWide(const std::string& text) {
  int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::u16string();
  std::u16string wide(static_cast<size_t>(length) + 1, u'\0');
  int written = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  if (written <= 0) return std::u16string();
  wide.resize(static_cast<size_t>(written));
  if (!wide.empty() && wide[0] == u'\uFEFF') wide.erase(0, 1);
  return wide;
}
