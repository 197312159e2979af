// Kernel objects in general: closing a handle, waiting on one, and the security attributes that
// every creating call takes (and this layer ignores: there is one user and nothing is inherited).
#pragma once

#include "platform/win32/base.h"

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259u

// Closes a file, event, thread or process handle. Find handles close with FindClose only.
BOOL WINAPI CloseHandle(HANDLE hObject);

// Events, threads and processes; any other handle fails with ERROR_INVALID_HANDLE.
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
