// The adapter list of the IP helper: GetAdaptersInfo and its IP_ADAPTER_INFO records.
//
// Model: one record per host network interface, in the order the host lists them. The hardware
// address comes from the interface's link layer (the loopback interface has the all-zero one),
// the IP address and mask from its first IPv4 address ("0.0.0.0" when it has none). AdapterName
// is a GUID text made from the interface name, so it is the same on every run; Description is
// the interface name. The records are laid out one after another in the caller's buffer, linked
// through Next. Tests can replace the host's list with a fixed one (SetAdaptersForTesting).
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/base.h"

#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8

#define MIB_IF_TYPE_OTHER 1
#define MIB_IF_TYPE_ETHERNET 6
#define MIB_IF_TYPE_TOKENRING 9
#define MIB_IF_TYPE_FDDI 15
#define MIB_IF_TYPE_PPP 23
#define MIB_IF_TYPE_LOOPBACK 24
#define MIB_IF_TYPE_SLIP 28
#define IF_TYPE_IEEE80211 71

#ifndef ERROR_NO_DATA
#define ERROR_NO_DATA 232u
#endif

struct IP_ADDRESS_STRING {
  char String[4 * 4];
};
typedef IP_ADDRESS_STRING* PIP_ADDRESS_STRING;
typedef IP_ADDRESS_STRING IP_MASK_STRING;
typedef IP_MASK_STRING* PIP_MASK_STRING;

struct IP_ADDR_STRING {
  IP_ADDR_STRING* Next;
  IP_ADDRESS_STRING IpAddress;
  IP_MASK_STRING IpMask;
  DWORD Context;
};
typedef IP_ADDR_STRING* PIP_ADDR_STRING;

struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO* Next;
  DWORD ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
  UINT DhcpEnabled;
  PIP_ADDR_STRING CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;
  IP_ADDR_STRING GatewayList;
  IP_ADDR_STRING DhcpServer;
  BOOL HaveWins;
  IP_ADDR_STRING PrimaryWinsServer;
  IP_ADDR_STRING SecondaryWinsServer;
  time_t LeaseObtained;
  time_t LeaseExpires;
};
typedef IP_ADAPTER_INFO* PIP_ADAPTER_INFO;
typedef ULONG* PULONG;

// Fills the buffer with the adapter list. A null size is ERROR_INVALID_PARAMETER; a buffer that is
// null or smaller than the list gets ERROR_BUFFER_OVERFLOW with *size set to what is needed;
// no adapters at all is ERROR_NO_DATA. Success is ERROR_SUCCESS. The result is the error; the
// last error is left alone, as the platform's IP helper does.
DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, PULONG sizePointer);

namespace nubo::win32 {

// One adapter as the layer knows it, before it is laid out as a record.
struct AdapterFacts {
  std::string name;           // the interface name ("eth0"); AdapterName is made from it
  std::vector<BYTE> address;  // hardware address, at most MAX_ADAPTER_ADDRESS_LENGTH bytes used
  std::string ipAddress = "0.0.0.0";
  std::string ipMask = "0.0.0.0";
  DWORD index = 0;
  UINT type = MIB_IF_TYPE_ETHERNET;
};

// Test-only: GetAdaptersInfo answers this list instead of the host's (an empty list means a
// machine without adapters); none goes back to the host's list. Process-wide.
void SetAdaptersForTesting(std::optional<std::vector<AdapterFacts>> adapters);

// The host's interfaces as GetAdaptersInfo reports them, as the platform lists its adapters: no
// loopback interface, in interface-index order (ignores the test list).
std::vector<AdapterFacts> HostAdapters();

// The GUID text ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}") made from an interface name.
std::string AdapterGuidText(const std::string& interfaceName);

}  // namespace nubo::win32
