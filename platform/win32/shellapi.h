// The shell's "open" of a document: ShellExecuteW by file association.
//
// Model: one association is known, ".vbs" (compared case-insensitively), opened by the stand-in
// script host as a process of its own: it is detached (its own session, reparented away from the
// caller, standard input from /dev/null), so it is neither a zombie of the caller nor ended with
// it, and the caller may exit right after. The document reaches the script host as one entry of
// its argument vector; no command line is ever formed and no shell is involved. The script host
// is the setting NUBO_SCRIPT_HOST (a host path) if set, else nubo-wscript next to the running
// executable, else the one of the build. Parameters and the show command are ignored.
//
// The result is an HINSTANCE-typed number: above 32 on success; otherwise the error, also left
// as the last error (SE_ERR_NOASSOC leaves ERROR_NO_ASSOCIATION).
#pragma once

#include <optional>
#include <string>

#include "platform/win32/base.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

#ifndef ERROR_BAD_FORMAT
#define ERROR_BAD_FORMAT 11u
#endif
#ifndef ERROR_NO_ASSOCIATION
#define ERROR_NO_ASSOCIATION 1155u
#endif

// The verb is "open" or null (the default verb, which is "open"); other verbs have no
// association. A relative file is taken in the directory, when one is given, which is also the
// new process's working directory.
HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd);

namespace nubo::win32 {

// The host path of the script host that ".vbs" opens with, or none when there is none.
// Layer-internal (tests use it).
std::optional<std::string> ScriptHostExecutable();

}  // namespace nubo::win32
