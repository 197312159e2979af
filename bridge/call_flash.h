// Calls into the movie. Until the movie has called "createComplete" they wait in its context and
// are then sent in order; every caller in the shell goes through CallFlash.
#pragma once

#include <span>
#include <string>

#include "bridge/bridge_context.h"

// Sends the call now; the movie's answer is not used. A call the control refuses (no published
// function of that name, no control at all) is dropped.
void CallFlashNow(BridgeContext& context, const std::u16string& name, std::span<const std::u16string> arguments);

// Holds the call back at the end of the context's queue.
void QueueCall(BridgeContext& context, const std::u16string& name, std::span<const std::u16string> arguments);

// CallFlashNow once the movie is ready, QueueCall before.
void CallFlash(BridgeContext& context, const std::u16string& name, std::span<const std::u16string> arguments);

// Sends every held-back call, in order, and marks the movie ready.
void FlushPendingCalls(BridgeContext& context);
