// What a site runs for each FlashCall: the shell installs its call router through the container,
// so that nothing below the router has to know it.
#pragma once

#include <cstddef>
#include <string>

struct BridgeContext;

// Serves one request text for the movie of the context and answers its text; never throws. The
// text is the event's own, valid while the call lasts: the handler copies out what it keeps.
using RequestHandler = std::u16string (*)(const char16_t* request, size_t length, BridgeContext& context);
