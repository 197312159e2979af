/*
 * Defines the shared process state; while the hook is null, RestartSelf skips waiting.
 */
#include "services/process_state.h"

std::u16string exePath;
std::u16string appDir;
std::u16string updateDir;
bool updatePending = false;
bool restartAfterUpdate = false;
bool (*finishAcceptedFileWork)(DWORD milliseconds) = nullptr;
