/*
 * Checks how GetAdaptersInfo answers size queries, how adapter facts become a chain of records,
 * and what it lists for the host. Most tests install a made-up list with SetAdaptersForTesting,
 * and the fixture removes it afterwards. ReadList makes the two calls, follows the Next links and
 * returns copies of the records. The last test leaves the host's list in place and compares it
 * with one gathered straight from the system.
 */
#include "platform/win32/iphlpapi.h"

#include <gtest/gtest.h>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <regex>

namespace nubo::win32 {
namespace {

// Puts the host's list back whatever the test did.
class AdapterList : public testing::Test {
 protected:
  // nullopt brings back the host's list, whereas an empty vector would mean a machine without
  // adapters. TearDown also runs after a failed assert, so the made-up list cannot leak into the
  // next test.
  void TearDown() override { SetAdaptersForTesting(std::nullopt); }

  // The list read with the shell's two calls: a one-byte probe, then the size it asked for.
  // Records are copied out, so the buffer can sit at any offset.
  std::vector<IP_ADAPTER_INFO> ReadList(size_t offset = 0) {
    BYTE probe = 0;
    ULONG size = 1;
    // One byte is too small for any record, so the call must fail and put the needed size into
    // size, which the next lines rely on.
    EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(&probe), &size), ERROR_BUFFER_OVERFLOW);
    // The filler is not zero, so a field or terminator that was never written does not pass for an
    // empty one. The buffer is a member because the Next pointers in the returned copies still
    // point into it; the next ReadList replaces it.
    storage_.assign(size + offset, 0xCD);
    auto* buffer = reinterpret_cast<PIP_ADAPTER_INFO>(storage_.data() + offset);
    EXPECT_EQ(GetAdaptersInfo(buffer, &size), ERROR_SUCCESS);
    std::vector<IP_ADAPTER_INFO> records;
    const BYTE* next = reinterpret_cast<const BYTE*>(buffer);
    // The cap ends the walk if the links ever form a ring.
    while (next && records.size() < 100000) {
      // Every record must lie wholly inside the buffer, from its first byte to its last.
      EXPECT_GE(next, storage_.data());
      EXPECT_LE(next + sizeof(IP_ADAPTER_INFO), storage_.data() + storage_.size());
      IP_ADAPTER_INFO record;
      // With an odd offset the record is not aligned, so it is copied bytewise instead of being
      // read through a pointer of its type.
      std::memcpy(&record, next, sizeof record);
      records.push_back(record);
      next = reinterpret_cast<const BYTE*>(record.Next);
    }
    return records;
  }

  std::vector<BYTE> storage_;
};

AdapterFacts Facts(std::string name, std::vector<BYTE> address, DWORD index) {
  AdapterFacts facts;
  facts.name = std::move(name);
  facts.address = std::move(address);
  facts.index = index;
  return facts;
}

// Two adapters need exactly two records. A null buffer or one that is a single byte short gets
// ERROR_BUFFER_OVERFLOW and the needed size, while a larger buffer is accepted.
TEST_F(AdapterList, SizeProtocolAsksForExactlyTheRecords) {
  SetAdaptersForTesting(
      std::vector<AdapterFacts>{Facts("eth0", {1, 2, 3, 4, 5, 6}, 2), Facts("eth1", {7, 8, 9, 10, 11, 12}, 3)});
  const ULONG needed = 2 * sizeof(IP_ADAPTER_INFO);
  ULONG size = 0;
  EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, needed);
  std::vector<BYTE> buffer(needed, 0xCD);
  // size was overwritten by the call before, so it is set again ahead of each call that depends on
  // it.
  size = needed - 1;
  EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, needed);
  // A short buffer is left untouched.
  EXPECT_EQ(buffer[0], 0xCD);
  size = needed + 100;
  EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size), ERROR_SUCCESS);
  EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(AdapterList, NoAdaptersIsNoData) {
  SetAdaptersForTesting(std::vector<AdapterFacts>{});
  std::vector<BYTE> buffer(4096);
  ULONG size = static_cast<ULONG>(buffer.size());
  EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size), ERROR_NO_DATA);
  // Having no adapters comes before the size check: even a null buffer with size 1 gets
  // ERROR_NO_DATA, not ERROR_BUFFER_OVERFLOW.
  size = 1;
  EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_NO_DATA);
}

// A list set by a test is passed on as given, loopback included and in its own order; only the
// host's list leaves loopback out.
TEST_F(AdapterList, RecordsCarryTheFactsInOrder) {
  AdapterFacts zero = Facts("lo", {0, 0, 0, 0, 0, 0}, 1);
  zero.type = MIB_IF_TYPE_LOOPBACK;
  zero.ipAddress = "127.0.0.1";
  zero.ipMask = "255.0.0.0";
  AdapterFacts eth = Facts("enp3s0", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, 7);
  eth.ipAddress = "192.0.2.15";
  eth.ipMask = "255.255.255.0";
  SetAdaptersForTesting(std::vector<AdapterFacts>{zero, eth});
  std::vector<IP_ADAPTER_INFO> list = ReadList(1);  // an unaligned buffer works as well
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0].Description, "lo");
  EXPECT_EQ(list[0].Type, static_cast<UINT>(MIB_IF_TYPE_LOOPBACK));
  EXPECT_EQ(list[0].AddressLength, 6u);
  // An address of six zero bytes is still an address: it keeps length 6 and is not treated as
  // missing.
  EXPECT_EQ(std::vector<BYTE>(list[0].Address, list[0].Address + 6), std::vector<BYTE>(6, 0));
  EXPECT_STREQ(list[0].IpAddressList.IpAddress.String, "127.0.0.1");
  EXPECT_STREQ(list[0].IpAddressList.IpMask.String, "255.0.0.0");
  EXPECT_EQ(list[1].Index, 7u);
  EXPECT_EQ(std::vector<BYTE>(list[1].Address, list[1].Address + 6), eth.address);
  EXPECT_STREQ(list[1].IpAddressList.IpAddress.String, "192.0.2.15");
  // Both chains must end in null, the adapter's IP addresses as well as the records, since callers
  // walk them until they find it.
  EXPECT_EQ(list[1].IpAddressList.Next, nullptr);
  EXPECT_EQ(list[1].Next, nullptr);
  // The interface name goes into Description; AdapterName holds the GUID text made from it.
  EXPECT_STREQ(list[1].AdapterName, AdapterGuidText("enp3s0").c_str());
}

TEST_F(AdapterList, OverlongFactsAreCutToTheirFields) {
  // Each fact is longer than its field. The 300-letter name must leave room for the terminator,
  // the 20 address bytes are cut to MAX_ADAPTER_ADDRESS_LENGTH, and the 19 digits of the IP text
  // are cut to 15 because its field has 16 bytes.
  AdapterFacts odd = Facts(std::string(300, 'n'), std::vector<BYTE>(20, 0xAB), 9);
  odd.ipAddress = "1234567890123456789";
  SetAdaptersForTesting(std::vector<AdapterFacts>{odd});
  std::vector<IP_ADAPTER_INFO> list = ReadList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].AddressLength, static_cast<UINT>(MAX_ADAPTER_ADDRESS_LENGTH));
  EXPECT_EQ(std::strlen(list[0].Description), sizeof list[0].Description - 1);
  EXPECT_STREQ(list[0].IpAddressList.IpAddress.String, "123456789012345");
}

TEST_F(AdapterList, MoreThanAHundredAdaptersAreAllListed) {
  std::vector<AdapterFacts> many;
  // The index and the last address byte differ for each adapter, so a lost, repeated or misplaced
  // record shows up below. 149 still fits in a BYTE.
  for (DWORD i = 0; i < 150; ++i) many.push_back(Facts("if" + std::to_string(i), {0, 0, 0, 0, 0, BYTE(i)}, i + 1));
  SetAdaptersForTesting(many);
  std::vector<IP_ADAPTER_INFO> list = ReadList();
  ASSERT_EQ(list.size(), 150u);
  for (DWORD i = 0; i < 150; ++i) {
    EXPECT_EQ(list[i].Index, i + 1);
    EXPECT_EQ(list[i].Address[5], BYTE(i));
  }
}

TEST(AdapterGuid, IsAStableGuidTextPerName) {
  const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  // The empty name must give well-formed text too.
  for (const char* name : {"lo", "eth0", "eth1", "wlp2s0", ""}) {
    EXPECT_TRUE(std::regex_match(AdapterGuidText(name), guid)) << name;
    EXPECT_EQ(AdapterGuidText(name), AdapterGuidText(name));
  }
  EXPECT_NE(AdapterGuidText("eth0"), AdapterGuidText("eth1"));
  // Both names have the same letters, so the text must depend on their order and not just on which
  // letters occur.
  EXPECT_NE(AdapterGuidText("lo"), AdapterGuidText("ol"));
}

// The host's interfaces that are not loopback, by index: what the platform would list.
std::vector<std::string> ExpectedHostNames() {
  // The index comes first in the pair, so the plain sort below orders by index.
  std::vector<std::pair<unsigned, std::string>> found;
  if (struct if_nameindex* all = if_nameindex()) {
    int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The array has no count; an entry with index 0 ends it.
    for (struct if_nameindex* at = all; at->if_index != 0; ++at) {
      struct ifreq request {};
      // The request starts zeroed and at most IFNAMSIZ - 1 characters are copied, so the name
      // stays terminated.
      std::strncpy(request.ifr_name, at->if_name, IFNAMSIZ - 1);
      // If the socket or the flag query fails, the interface counts as not loopback and stays in
      // the list.
      bool loopback = probe >= 0 && ioctl(probe, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_LOOPBACK);
      if (!loopback) found.emplace_back(at->if_index, at->if_name);
    }
    if (probe >= 0) close(probe);
    // The array belongs to the caller and has to be released with this call.
    if_freenameindex(all);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& [index, name] : found) names.push_back(name);
  return names;
}

// The loopback interface came first, so the shell's "first adapter" was always 00-00-00-00-00-00.
TEST_F(AdapterList, TheHostsListHasNoLoopbackAndGoesByIndex) {
  const std::vector<std::string> expected = ExpectedHostNames();
  // A machine with nothing but loopback, such as an isolated container, has no adapter to list, so
  // the right answer there is ERROR_NO_DATA.
  if (expected.empty()) {
    ULONG size = 0;
    EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_NO_DATA);
    return;
  }
  std::vector<IP_ADAPTER_INFO> list = ReadList();
  std::vector<std::string> names;
  for (const IP_ADAPTER_INFO& record : list) {
    names.push_back(record.Description);
    EXPECT_NE(record.Type, static_cast<UINT>(MIB_IF_TYPE_LOOPBACK)) << record.Description;
    EXPECT_STREQ(record.AdapterName, AdapterGuidText(record.Description).c_str());
    // Description is the interface name, so the system can be asked for its index directly.
    EXPECT_EQ(record.Index, if_nametoindex(record.Description));
  }
  EXPECT_EQ(names, expected);
  std::vector<AdapterFacts> host = HostAdapters();
  // Stops here if the counts differ, because the loop below indexes both lists with the same i.
  ASSERT_EQ(host.size(), list.size());
  for (size_t i = 0; i < host.size(); ++i) EXPECT_STREQ(list[i].Description, host[i].name.c_str());
}

}  // namespace
}  // namespace nubo::win32
