// The machine's network adapters, read once at start-up, in the order the platform lists them.
// Only the address text is read later (the "macAddress" parameter and GetAdapterInfo).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/base.h"

struct AdapterRecord {
  std::string deviceName;  // "\Device\NPF_" + the adapter's name
  std::string ipAddress;   // its first IP address
  std::string macText;     // FormatMacText of its hardware address
  uint32_t index = 0;      // its interface index
};

constexpr int kAdapterCapacity = 100;
extern AdapterRecord adapterTable[kAdapterCapacity];
extern int32_t adapterCount;

// Fills adapterTable from GetAdaptersInfo (first 100 adapters); any failure leaves it empty.
void LoadAdapterTable();

// The first six bytes as lower-case hex pairs joined by "-": 00-1a-2b-3c-4d-5e.
std::string FormatMacText(const BYTE* address);

// The address text of the first adapter whose address is not all zero, or empty when none.
std::u16string FirstAdapterAddress();
