// Base types of the desktop API subset: integers of the platform's widths, handles, HRESULT and
// error numbers, GUIDs, rectangles and points, and the per-thread last error.
//
// Widths follow the platform, not the host: DWORD and LONG are 32 bits even on LP64, while the
// pointer-sized types (WPARAM, LPARAM, LRESULT, UINT_PTR) follow the host's pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// An int, not a C++ bool: any nonzero value means true, so test it against zero rather than
// comparing it with TRUE.
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef char CHAR;
// Always 16 bits, unlike wchar_t, which is 32 bits on Linux. Literals therefore need the u""
// prefix, and a character above U+FFFF takes two units.
typedef char16_t WCHAR;
// The pointer-sized integers are the ones that can carry a pointer and give it back; a trip
// through DWORD or LONG would drop the upper half on a 64-bit host.
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef int32_t HRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef void VOID;

typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef BOOL* LPBOOL;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;

#define TRUE 1
#define FALSE 0
#ifndef NULL
#define NULL nullptr
#endif

#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE
#define __stdcall

// Handles are opaque pointers. Kernel objects share one handle table (handles.h); windows,
// instances, brushes and the rest live in their own tables but keep the same "never reused" rule.
typedef void* HANDLE;
typedef HANDLE* LPHANDLE;
// Each name gets a struct of its own, so the compiler rejects an HMENU where an HWND is expected.
// Any of them still converts silently to HANDLE, which is a void pointer.
#define DECLARE_HANDLE(name) \
  struct name##__ {          \
    int unused;              \
  };                         \
  typedef struct name##__* name
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HACCEL);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HGDIOBJ);
DECLARE_HANDLE(HRSRC);
// An alias and not a new type, as is HCURSOR below, so overloads cannot tell the two names apart.
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;

// All bits set and therefore not null, so a null test does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

// The low part comes first: MAKEWORD(0x34, 0x12) is 0x1234. Both arguments are cut to a byte
// before they are joined.
#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a)&0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b)&0xff))) << 8))
// MAKELONG(0x5678, 0x1234) is 0x12345678. The result is signed, so a high word of 0x8000 or more
// makes it negative.
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a)&0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b)&0xffff))) << 16))
// The result is unsigned. A packed coordinate of -1 comes out as 65535 and needs a cast to SHORT
// to become negative again; the same holds for HIWORD.
#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
// Red sits in the lowest byte: RGB(0x11, 0x22, 0x33) is 0x00332211.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
// Stores a 16-bit number in a pointer type. The result must never be read as a string, so code
// that accepts either form asks IS_INTRESOURCE first.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
// True for a null pointer too, so code that treats null differently has to test for it beforehand.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu

// ---- HRESULT ---------------------------------------------------------------------------------
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
// Only the sign bit decides, so S_FALSE, which is 1, counts as success.
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define HRESULT_CODE(hr) ((hr)&0xFFFF)
// Passes through uint32_t so that constants from 0x80000000 up become negative HRESULT values, as
// FAILED expects.
#define NUBO_HR(v) (static_cast<HRESULT>(static_cast<uint32_t>(v)))
#define S_OK NUBO_HR(0x00000000u)
#define S_FALSE NUBO_HR(0x00000001u)
#define E_UNEXPECTED NUBO_HR(0x8000FFFFu)
#define E_NOTIMPL NUBO_HR(0x80004001u)
#define E_NOINTERFACE NUBO_HR(0x80004002u)
#define E_POINTER NUBO_HR(0x80004003u)
#define E_ABORT NUBO_HR(0x80004004u)
#define E_FAIL NUBO_HR(0x80004005u)
#define E_ACCESSDENIED NUBO_HR(0x80070005u)
#define E_HANDLE NUBO_HR(0x80070006u)
#define E_OUTOFMEMORY NUBO_HR(0x8007000Eu)
#define E_INVALIDARG NUBO_HR(0x80070057u)
#define REGDB_E_CLASSNOTREG NUBO_HR(0x80040154u)
#define CLASS_E_NOAGGREGATION NUBO_HR(0x80040110u)
#define CO_E_NOTINITIALIZED NUBO_HR(0x800401F0u)
#define RPC_E_CHANGED_MODE NUBO_HR(0x80010106u)
#define OLE_E_NOCONNECTION NUBO_HR(0x80040004u)
#define CONNECT_E_NOCONNECTION NUBO_HR(0x80040200u)
#define CONNECT_E_ADVISELIMIT NUBO_HR(0x80040201u)
#define DISP_E_MEMBERNOTFOUND NUBO_HR(0x80020003u)
#define DISP_E_BADPARAMCOUNT NUBO_HR(0x8002000Eu)
#define DISP_E_EXCEPTION NUBO_HR(0x80020009u)
// Error 5 becomes 0x80070005, which equals E_ACCESSDENIED. Zero stays S_OK, and a value that is
// already a negative HRESULT passes unchanged. The argument is evaluated twice, so it should have
// no side effects.
#define HRESULT_FROM_WIN32(x) \
  ((HRESULT)(x) <= 0 ? ((HRESULT)(x)) : NUBO_HR((((uint32_t)(x)) & 0x0000FFFFu) | 0x80070000u))

// ---- error numbers (GetLastError) ------------------------------------------------------------
#define ERROR_SUCCESS 0u
#define NO_ERROR 0u
#define ERROR_INVALID_FUNCTION 1u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_TOO_MANY_OPEN_FILES 4u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
// Distinct from ERROR_NOT_ENOUGH_MEMORY: 14 is the number that HRESULT_FROM_WIN32 turns into
// E_OUTOFMEMORY, while 8 gives 0x80070008.
#define ERROR_OUTOFMEMORY 14u
#define ERROR_NO_MORE_FILES 18u
#define ERROR_WRITE_PROTECT 19u
#define ERROR_WRITE_FAULT 29u
#define ERROR_READ_FAULT 30u
#define ERROR_SHARING_VIOLATION 32u
#define ERROR_LOCK_VIOLATION 33u
#define ERROR_HANDLE_EOF 38u
#define ERROR_HANDLE_DISK_FULL 39u
#define ERROR_NOT_SUPPORTED 50u
#define ERROR_FILE_EXISTS 80u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_BROKEN_PIPE 109u
#define ERROR_BUFFER_OVERFLOW 111u
#define ERROR_DISK_FULL 112u
#define ERROR_CALL_NOT_IMPLEMENTED 120u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_INVALID_NAME 123u
#define ERROR_NEGATIVE_SEEK 131u
#define ERROR_DIR_NOT_EMPTY 145u
#define ERROR_BUSY 170u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_BAD_EXE_FORMAT 193u
#define ERROR_FILENAME_EXCED_RANGE 206u
// Not the same number as ERROR_TIMEOUT, 1460, so a check for one misses the other.
#define WAIT_TIMEOUT 258u
#define ERROR_NO_MORE_ITEMS 259u
#define ERROR_DIRECTORY 267u
#define ERROR_NOT_OWNER 288u
#define ERROR_IO_DEVICE 1117u
#define ERROR_INVALID_WINDOW_HANDLE 1400u
#define ERROR_INVALID_MENU_HANDLE 1401u
#define ERROR_INVALID_CURSOR_HANDLE 1402u
#define ERROR_INVALID_ACCEL_HANDLE 1403u
#define ERROR_CANNOT_FIND_WND_CLASS 1407u
#define ERROR_WINDOW_OF_OTHER_THREAD 1408u
#define ERROR_CLASS_ALREADY_EXISTS 1410u
#define ERROR_INVALID_INDEX 1413u
#define ERROR_INVALID_THREAD_ID 1444u
#define ERROR_NOT_ENOUGH_QUOTA 1816u
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812u
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813u
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814u
#define ERROR_TIMEOUT 1460u

// Kept per thread, so an error has to be read on the thread where the call failed, and before
// another call there replaces it.
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD code);

// ---- GUID -----------------------------------------------------------------------------------
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;

// A byte comparison is enough because the fields, 4 + 2 + 2 + 8 bytes, fill the 16 bytes without
// padding.
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)

// ---- geometry -------------------------------------------------------------------------------
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
struct POINT {
  LONG x;
  LONG y;
};
typedef POINT* LPPOINT;
struct SIZE {
  LONG cx;
  LONG cy;
};
typedef SIZE* LPSIZE;

// ---- ids and clocks that every area needs -----------------------------------------------------
DWORD WINAPI GetCurrentThreadId();
DWORD WINAPI GetCurrentProcessId();
// Milliseconds of a steady clock cut to 32 bits, so the count wraps after about 49.7 days.
// Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
DWORD WINAPI GetTickCount();
// Zero gives up the rest of the time slice instead of waiting.
void WINAPI Sleep(DWORD milliseconds);
