// Processes, the end of this one, and debugger output.
#pragma once

#include "platform/win32/base.h"
#include "platform/win32/objects.h"

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFOW* LPSTARTUPINFOW;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

// The executable is lpApplicationName (a Windows path), else the first word of the command line;
// the command line, split by the platform's quoting rules, becomes the arguments (NULL: just the
// executable). The new process shares standard input and output, inherits no handle, is started
// in a session of its own and does not end with this one. Failures to start it (ERROR_FILE_NOT_
// FOUND, ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT) are known when the call returns. STARTUPINFOW
// is read for nothing (any cb); an environment block and CREATE_SUSPENDED are not offered
// (ERROR_NOT_SUPPORTED). hThread waits like hProcess and gives the same exit code.
BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation);

// STILL_ACTIVE while it runs; then its exit status (a process ended by signal n gives 128 + n).
BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);

// Ends the process at once: standard output and error are flushed, nothing else runs (no static
// destructors, no waiting for other threads).
[[noreturn]] void WINAPI ExitProcess(UINT uExitCode);

// Writes the text to standard error as UTF-8, adding a line end if it has none.
void WINAPI OutputDebugStringW(LPCWSTR lpOutputString);
void WINAPI OutputDebugStringA(LPCSTR lpOutputString);
