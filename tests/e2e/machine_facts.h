// What the machine is, as the layer reads it: the values the program's answers are compared with.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The hardware address texts of the adapters, in the order the layer lists them
// ("00-1a-2b-3c-4d-5e", lower case, always six bytes).
std::vector<std::string> AdapterAddresses();
// The first listed adapter's text (the "macAddress" parameter), none without adapters.
std::optional<std::string> FirstAdapterAddress();
// The first address that is not all zero (what GetAdapterInfo answers), empty when none.
std::string FirstRealAdapterAddress();

}  // namespace e2e
