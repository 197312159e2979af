#include "environment/adapter_table.h"

#include <exception>
#include <vector>

#include "environment/ansi_text.h"
#include "platform/win32/iphlpapi.h"

AdapterRecord adapterTable[kAdapterCapacity];
int32_t adapterCount = 0;

namespace {

constexpr char kZeroAddress[] = "00-00-00-00-00-00";

// The record's fixed text fields, without reading past them when a terminator is missing.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string(field, length);
}

void FillTable(const IP_ADAPTER_INFO* adapter) {
  for (; adapter != nullptr && adapterCount < kAdapterCapacity; adapter = adapter->Next) {
    AdapterRecord& record = adapterTable[adapterCount];
    record.deviceName = "\\Device\\NPF_" + FieldText(adapter->AdapterName);
    record.ipAddress = FieldText(adapter->IpAddressList.IpAddress.String);
    record.macText = FormatMacText(adapter->Address);
    record.index = adapter->Index;
    ++adapterCount;
  }
}

}  // namespace

void LoadAdapterTable() {
  // The table is built afresh: a failure leaves it empty, a second load never doubles it.
  adapterCount = 0;
  try {
    BYTE probe[1] = {0};
    ULONG size = 1;
    if (GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(probe), &size) != ERROR_BUFFER_OVERFLOW) return;
    // Kept as IP_ADAPTER_INFO elements so the records the platform writes are aligned.
    std::vector<IP_ADAPTER_INFO> buffer((size + sizeof(IP_ADAPTER_INFO) - 1) / sizeof(IP_ADAPTER_INFO));
    if (GetAdaptersInfo(buffer.data(), &size) != ERROR_SUCCESS) return;
    FillTable(buffer.data());
  } catch (const std::exception&) {
    adapterCount = 0;
  }
}

std::string FormatMacText(const BYTE* address) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 6; ++i) {
    if (i > 0) text += '-';
    text += kDigits[address[i] >> 4];
    text += kDigits[address[i] & 0x0F];
  }
  return text;
}

std::u16string FirstAdapterAddress() {
  for (int32_t i = 0; i < adapterCount; ++i) {
    if (adapterTable[i].macText != kZeroAddress) return AnsiToWide(adapterTable[i].macText);
  }
  return std::u16string();
}
