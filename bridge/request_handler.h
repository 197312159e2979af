// What a site runs for each FlashCall: the shell installs its call router through the container,
// so that nothing below the router has to know it.
#pragma once

#include <string>

struct BridgeContext;

// Serves one request text for the movie of the context and answers its text; never throws.
using RequestHandler = std::u16string (*)(std::u16string&& request, BridgeContext& context);
