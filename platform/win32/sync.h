// Events, critical sections and threads. Thread ids come from GetCurrentThreadId (base.h): a
// counter, never reused. Waiting is WaitForSingleObject (objects.h).
#pragma once

#include "platform/win32/base.h"
#include "platform/win32/objects.h"

#define CREATE_SUSPENDED 0x00000004u

// ---- events ---------------------------------------------------------------------------------
// Named events are not offered: a name fails with ERROR_NOT_SUPPORTED rather than giving an
// event that nobody else could open.
HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                           LPCWSTR lpName);
BOOL WINAPI SetEvent(HANDLE hEvent);
BOOL WINAPI ResetEvent(HANDLE hEvent);

// ---- critical sections ----------------------------------------------------------------------
// Recursive, as the platform's: the owner may enter again and leaves as often as it entered.
struct CRITICAL_SECTION {
  alignas(16) unsigned char opaque[64];
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// ---- threads ----------------------------------------------------------------------------------
// The handle is waitable and signalled once the start routine has returned; its value is the
// exit code. A thread cannot be created suspended here (CREATE_SUSPENDED fails with
// ERROR_NOT_SUPPORTED).
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);

uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned(__stdcall* start_address)(void*), void* arglist,
                         unsigned initflag, unsigned* thrdaddr);
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                           LPDWORD lpThreadId);
BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
