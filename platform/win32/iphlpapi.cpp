/*
 * Answers the adapter-list call by collecting the host's interfaces and writing them as linked
 * fixed-size records into the caller's buffer. GetAdaptersInfo takes the test list when one is set
 * and HostAdapters' list otherwise, checks the buffer, then has RecordFor build each record and
 * sets its link. The test list is the only shared state and has its own mutex; the host is asked
 * afresh on each call that uses it.
 */
#include "platform/win32/iphlpapi.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <mutex>

namespace nubo::win32 {
namespace {

std::mutex g_testMutex;
std::optional<std::vector<AdapterFacts>> g_testAdapters;

UINT TypeFromHardware(unsigned short hatype) {
  switch (hatype) {
    case ARPHRD_ETHER:
      return MIB_IF_TYPE_ETHERNET;
    case ARPHRD_LOOPBACK:
      return MIB_IF_TYPE_LOOPBACK;
    case ARPHRD_PPP:
      return MIB_IF_TYPE_PPP;
    case ARPHRD_SLIP:
      return MIB_IF_TYPE_SLIP;
    case ARPHRD_IEEE802_TR:
      return MIB_IF_TYPE_TOKENRING;
    case ARPHRD_FDDI:
      return MIB_IF_TYPE_FDDI;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP:
      return IF_TYPE_IEEE80211;
    default:
      return MIB_IF_TYPE_OTHER;
  }
}

std::string Ipv4Text(const sockaddr* address) {
  if (!address || address->sa_family != AF_INET) return "0.0.0.0";
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(address);
  if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) return "0.0.0.0";
  return text;
}

// The caller passes the starting value, which lets AdapterGuidText draw two different hashes from
// one name. The bytes are taken as unsigned so that those above 127 do not sign-extend into the
// upper bits.
uint64_t Fnv1a(const std::string& text, uint64_t hash) {
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Copies text into a fixed char field, always terminated, cut when too long.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

void FillAddress(IP_ADDR_STRING& entry, const std::string& address, const std::string& mask, DWORD context) {
  entry.Next = nullptr;
  CopyText(entry.IpAddress.String, address);
  CopyText(entry.IpMask.String, mask);
  entry.Context = context;
}

IP_ADAPTER_INFO RecordFor(const AdapterFacts& facts) {
  IP_ADAPTER_INFO record;
  // Clears the fields not set below, such as the DHCP server and lease times, and the padding too,
  // since the whole struct is later copied to the caller byte by byte.
  std::memset(&record, 0, sizeof record);
  record.ComboIndex = facts.index;
  CopyText(record.AdapterName, AdapterGuidText(facts.name));
  CopyText(record.Description, facts.name);
  // Cut to the size of the field, because a test list may carry a longer address.
  record.AddressLength = static_cast<UINT>(std::min<size_t>(facts.address.size(), MAX_ADAPTER_ADDRESS_LENGTH));
  std::memcpy(record.Address, facts.address.data(), record.AddressLength);
  record.Index = facts.index;
  record.Type = facts.type;
  record.DhcpEnabled = FALSE;
  record.CurrentIpAddress = nullptr;
  FillAddress(record.IpAddressList, facts.ipAddress, facts.ipMask, facts.index);
  FillAddress(record.GatewayList, "0.0.0.0", "0.0.0.0", 0);
  record.HaveWins = FALSE;
  return record;
}

}  // namespace

std::string AdapterGuidText(const std::string& interfaceName) {
  uint64_t high = Fnv1a(interfaceName, 0xcbf29ce484222325ull);
  // Seeded from the first hash, so the second half differs from it yet still depends on the name
  // alone.
  uint64_t low = Fnv1a(interfaceName, high ^ 0x9e3779b97f4a7c15ull);
  // The text takes 38 characters (32 digits, 4 dashes, 2 braces) and a terminator.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}

std::vector<AdapterFacts> HostAdapters() {
  std::vector<AdapterFacts> adapters;
  ifaddrs* list = nullptr;
  // A failure looks like a host without adapters, which GetAdaptersInfo answers with
  // ERROR_NO_DATA.
  if (getifaddrs(&list) != 0) return adapters;
  // getifaddrs lists every link-layer entry before the addresses; an interface's facts gather
  // from all its entries.
  std::vector<bool> haveIp;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_name || !entry->ifa_addr) continue;
    int family = entry->ifa_addr->sa_family;
    // Other families, IPv6 among them, neither create an adapter nor change one.
    if (family != AF_PACKET && family != AF_INET) continue;
    std::string name = entry->ifa_name;
    auto it = std::find_if(adapters.begin(), adapters.end(), [&](const AdapterFacts& a) { return a.name == name; });
    if (it == adapters.end()) {
      AdapterFacts facts;
      facts.name = name;
      facts.index = if_nametoindex(entry->ifa_name);
      // A first guess from the flags, replaced once a link-layer entry is seen. It lets the
      // loopback filter below work even without such an entry.
      facts.type = (entry->ifa_flags & IFF_LOOPBACK) ? MIB_IF_TYPE_LOOPBACK : MIB_IF_TYPE_OTHER;
      adapters.push_back(facts);
      // Grows in step with adapters, as both are indexed by the same position.
      haveIp.push_back(false);
      // push_back may have moved the elements, so the old iterator cannot be used.
      it = adapters.end() - 1;
    }
    size_t at = static_cast<size_t>(it - adapters.begin());
    if (family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
      size_t length = std::min<size_t>(link->sll_halen, MAX_ADAPTER_ADDRESS_LENGTH);
      it->address.assign(link->sll_addr, link->sll_addr + length);
      it->type = TypeFromHardware(link->sll_hatype);
      if (link->sll_ifindex > 0) it->index = static_cast<DWORD>(link->sll_ifindex);
    } else if (!haveIp[at]) {
      // The first IPv4 address wins; further ones on the same interface are ignored.
      haveIp[at] = true;
      it->ipAddress = Ipv4Text(entry->ifa_addr);
      it->ipMask = Ipv4Text(entry->ifa_netmask);
    }
  }
  freeifaddrs(list);
  // The platform's list leaves out the loopback interface and goes by interface index.
  std::erase_if(adapters, [](const AdapterFacts& a) { return a.type == MIB_IF_TYPE_LOOPBACK; });
  std::stable_sort(adapters.begin(), adapters.end(),
                   [](const AdapterFacts& a, const AdapterFacts& b) { return a.index < b.index; });
  return adapters;
}

void SetAdaptersForTesting(std::optional<std::vector<AdapterFacts>> adapters) {
  std::lock_guard<std::mutex> lock(g_testMutex);
  g_testAdapters = std::move(adapters);
}

}  // namespace nubo::win32

DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, PULONG sizePointer) {
  using namespace nubo::win32;
  if (!sizePointer) return ERROR_INVALID_PARAMETER;
  std::optional<std::vector<AdapterFacts>> fixed;
  {
    std::lock_guard<std::mutex> lock(g_testMutex);
    // Copied under the lock, so the slower work below runs without it.
    fixed = g_testAdapters;
  }
  std::vector<AdapterFacts> adapters = fixed ? std::move(*fixed) : HostAdapters();
  if (adapters.empty()) return ERROR_NO_DATA;

  constexpr size_t kRecord = sizeof(IP_ADAPTER_INFO);
  // Checked before the multiplication, so the size cannot be cut short when it is narrowed to
  // ULONG.
  if (adapters.size() > std::numeric_limits<ULONG>::max() / kRecord) return ERROR_NOT_ENOUGH_MEMORY;
  ULONG needed = static_cast<ULONG>(adapters.size() * kRecord);
  // Asking with a null buffer is how a caller learns the size. On success *sizePointer is left as
  // it was.
  if (!adapterInfo || *sizePointer < needed) {
    *sizePointer = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  // Each record is copied in whole, so a buffer without the struct's alignment is fine too.
  auto* out = reinterpret_cast<BYTE*>(adapterInfo);
  for (size_t i = 0; i < adapters.size(); ++i) {
    IP_ADAPTER_INFO record = RecordFor(adapters[i]);
    // Links point into the caller's buffer, not at the local record. With three adapters, record 0
    // points to out + kRecord and record 2 ends the list with null.
    record.Next = i + 1 < adapters.size() ? reinterpret_cast<IP_ADAPTER_INFO*>(out + (i + 1) * kRecord) : nullptr;
    std::memcpy(out + i * kRecord, &record, kRecord);
  }
  return ERROR_SUCCESS;
}
