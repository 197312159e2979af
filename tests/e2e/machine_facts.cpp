/*
 * Reads the adapters afresh on each call and turns their hardware addresses into text; the two
 * pickers choose from that same list.
 */
#include "tests/e2e/machine_facts.h"

#include <cstdio>

#include "platform/win32/iphlpapi.h"

namespace e2e {

std::vector<std::string> AdapterAddresses() {
  ULONG size = 0;
  // With no buffer the call only reports the size needed; any other answer gives an empty list.
  if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW) return {};
  std::vector<unsigned char> buffer(size);
  auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  if (GetAdaptersInfo(list, &size) != ERROR_SUCCESS) return {};
  std::vector<std::string> texts;
  for (const IP_ADAPTER_INFO* a = list; a; a = a->Next) {
    // Six pairs of digits and five dashes make 17 characters, plus the terminating zero.
    char text[18];
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", a->Address[0], a->Address[1], a->Address[2],
                  a->Address[3], a->Address[4], a->Address[5]);
    texts.push_back(text);
  }
  return texts;
}

std::optional<std::string> FirstAdapterAddress() {
  std::vector<std::string> all = AdapterAddresses();
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::string FirstRealAdapterAddress() {
  for (const std::string& text : AdapterAddresses()) {
    if (text != "00-00-00-00-00-00") return text;
  }
  return "";
}

}  // namespace e2e
