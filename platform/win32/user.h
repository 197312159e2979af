// The window half of the desktop API subset (USER and the few GDI calls the shell makes): window
// classes and windows, sent, posted and thread messages, timers, keyboard and mouse state,
// accelerators, resources, modal dialog boxes, paint and the headless desktop's metrics.
//
// Everything is real in-process state on a headless desktop (desktop.h); names, signatures,
// constants and message values are the platform's.
#pragma once

#include "platform/win32/base.h"
#include "platform/win32/gdi.h"

// ---- callbacks --------------------------------------------------------------------------------
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Returns whether the message was handled rather than the message's result; a result that matters
// goes through the window's DWLP_MSGRESULT slot.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// Receives the window, WM_TIMER, the timer id and a tick count. TakeTimerMessage carries the
// pointer in lParam, so IsLiveTimer can compare window, id and procedure to see whether the timer
// still exists.
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// ---- error numbers of this area that base.h does not carry --------------------------------------
#ifndef ERROR_NOACCESS
#define ERROR_NOACCESS 998u
#endif
#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126u
#endif
#ifndef ERROR_NO_MORE_USER_HANDLES
#define ERROR_NO_MORE_USER_HANDLES 1158u
#endif
#ifndef ERROR_TLW_WITH_WSCHILD
#define ERROR_TLW_WITH_WSCHILD 1406u
#endif
#ifndef ERROR_CLASS_DOES_NOT_EXIST
#define ERROR_CLASS_DOES_NOT_EXIST 1411u
#endif
#ifndef ERROR_CLASS_HAS_WINDOWS
#define ERROR_CLASS_HAS_WINDOWS 1412u
#endif
#ifndef ERROR_INVALID_SPI_VALUE
#define ERROR_INVALID_SPI_VALUE 1439u
#endif
#ifndef ERROR_INVALID_GW_COMMAND
#define ERROR_INVALID_GW_COMMAND 1405u
#endif
#ifndef ERROR_MESSAGE_SYNC_ONLY
#define ERROR_MESSAGE_SYNC_ONLY 1159u
#endif

// ---- helpers for packed parameters --------------------------------------------------------------
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
// The DWORD cast stops sign extension on a 64-bit host: MAKELPARAM(-1, -1) gives
// 0x00000000FFFFFFFF, not -1. Both halves are cut to 16 bits.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The cast to short restores the sign, which matters for points left of the client area while the
// mouse is captured: a low word of 0xFFF6 gives -10, where LOWORD alone gives 65526.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
// With lParam 0xFFFB000A this gives y = -5, and GET_X_LPARAM gives x = 10.
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// The result is a number below 0x10000 in pointer form. Code taking a class name must check for
// that before it reads the value as a string.
#define MAKEINTATOM(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

// ---- window messages ----------------------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// Belongs to the thread rather than to a window, so DropPostedFor keeps it when it clears a
// window's posted messages.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_GETMINMAXINFO 0x0024
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_MOUSEACTIVATE 0x0021
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
// Marks the lower end of the keyboard range for message filters and shares its value with
// WM_KEYDOWN, so a switch can't have a case for both. WM_MOUSEFIRST and WM_MOUSEMOVE pair up the
// same way.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
// Made on demand by TakeTimerMessage and not stored among the posted messages. wParam holds the
// timer id and lParam the callback, or null.
#define WM_TIMER 0x0113
#define WM_MOUSEFIRST 0x0200
// PostInputToQueue lets a new move replace the last queued input when that is a move for the same
// window, so a receiver can't count on seeing each position.
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// Unlike the button and move messages, its lParam holds screen coordinates, so convert them with
// ScreenToClient before comparing them with client positions.
#define WM_MOUSEWHEEL 0x020A
// A filter from WM_MOUSEFIRST to here takes in the wheel but not WM_CAPTURECHANGED or
// WM_MOUSELEAVE, whose numbers lie above it.
#define WM_MOUSELAST 0x020E
#define WM_CAPTURECHANGED 0x0215
#define WM_MOUSELEAVE 0x02A3
#define WM_CTLCOLORSTATIC 0x0138
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136

// One notch of the wheel. Finer wheels report smaller steps, so add deltas up until they reach 120
// instead of dividing each one, which would give 0.
#define WHEEL_DELTA 120
// The short cast keeps the direction: a high word of 0xFF88 gives -120, a turn towards the user.
#define GET_WHEEL_DELTA_WPARAM(wParam) ((short)HIWORD(wParam))
#define GET_KEYSTATE_WPARAM(wParam) (LOWORD(wParam))

// TrackMouseEvent.
#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_NONCLIENT 0x00000010
#define TME_QUERY 0x40000000
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF

// Key message lParam bits.
#define KF_EXTENDED 0x0100
// The KF_ values apply to the high word of lParam, so test them against HIWORD(lParam). This one
// is bit 29 of the whole value: 0x2000 shifted left by 16 is 0x20000000.
#define KF_ALTDOWN 0x2000
// Set when the key was already down before the message, which tells auto-repeat from a first
// press.
#define KF_REPEAT 0x4000
#define KF_UP 0x8000
#define WM_USER 0x0400
// Messages from WM_USER up to 0x7FFF are private to a window class, so the same number can mean
// different things to different classes. An application's own messages start here.
#define WM_APP 0x8000

// Button control messages and notifications.
#define BM_CLICK 0x00F5
#define BN_CLICKED 0

// WM_SIZE wParam.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// WM_SYSCOMMAND wParam.
#define SC_MINIMIZE 0xF020
// The system uses the low four bits of wParam itself, so compare (wParam & 0xFFF0) with the SC_
// values.
#define SC_RESTORE 0xF120
#define SC_CLOSE 0xF060

// Mouse message wParam flags.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define MK_XBUTTON1 0x0020
#define MK_XBUTTON2 0x0040

// ---- window styles ------------------------------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
// With this style the menu argument of CreateWindowExW is the child's control id, the number
// GetDlgItem looks for.
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// This is WS_BORDER and WS_DLGFRAME together (0x00800000 | 0x00400000). Test for a caption with
// (style & WS_CAPTION) == WS_CAPTION, as a plain border alone makes the bare & nonzero.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. The bits mean boxes on a
// window with a caption and keyboard grouping on a dialog's controls.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// Adds up to 0x00CF0000. WS_OVERLAPPED contributes nothing, being 0, so it can't be tested for
// with &.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_APPWINDOW 0x00040000L

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// Without this class style a second quick press arrives as another button-down message and no
// WM_*BUTTONDBLCLK is made.
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_GLOBALCLASS 0x4000

// Dialog styles.
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_CENTER 0x0800L
#define DS_FIXEDSYS 0x0008L
// Two bits, 0x48. DS_SETFONT alone also makes a bare & nonzero, so compare the masked value with
// the whole constant.
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// Static control styles.
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
// The low five bits are one number, not flags: SS_ICON (3) equals SS_CENTER | SS_RIGHT. Mask
// first, then compare for equality.
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L

// Button control styles.
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
// Like SS_TYPEMASK, but four bits wide: BS_PUSHBUTTON is 0 and is recognised only by masking and
// comparing.
#define BS_TYPEMASK 0x0000000FL

// This is the smallest int, a marker and not a position. Check for it before doing arithmetic,
// since adding a negative offset to it overflows.
#define CW_USEDEFAULT (static_cast<int>(0x80000000u))

// ---- ShowWindow commands ------------------------------------------------------------------------
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
// Shows the window at its normal size and position without activating it. SW_SHOWNA also doesn't
// activate, but keeps the current size and state.
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// ---- SetWindowPos -------------------------------------------------------------------------------
#define SWP_NOSIZE 0x0001
// The SWP_NO* bits switch parts of the call off. With flags 0 the position, size and order all
// change and the window is activated.
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_ASYNCWINDOWPOS 0x4000

// Equals null, so a null insertAfter puts the window on top; it doesn't mean that the order is
// left alone, which takes SWP_NOZORDER.
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<LONG_PTR>(0)))
// A place marker and not a window. NewWindowHandle starts at 0x20010 and counts upwards in steps
// of 2, so 1 can't be a real handle.
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<LONG_PTR>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2)))
// Passed as the parent when creating a message-only window, not as a place in the order for
// SetWindowPos.
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-3)))

// ---- window and class longs ---------------------------------------------------------------------
// As on a 64-bit system: the indexes of values that hold pointers have only their pointer-safe
// names (GWLP_*, GCLP_*), for the *LongPtrW calls; the 32-bit *LongW calls keep 32-bit values.
#define GWLP_WNDPROC (-4)
// Negative indexes name fixed fields of a window. Indexes from 0 up are byte offsets into the
// extra bytes its class asked for in cbWndExtra.
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
// Dialog windows' extra bytes (pointer-sized slots on this host).
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC ((LONG)sizeof(LRESULT))
// With 8-byte pointers the slots start at 0, 8 and 16, so a pointer stored here ends at byte 24,
// inside the 30 bytes of DLGWINDOWEXTRA.
#define DWLP_USER (DWLP_DLGPROC + (LONG)sizeof(DLGPROC))
#define DLGWINDOWEXTRA 30

#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
// CallProcedure calls the procedure held by the window itself, not the one held by its class.
#define GCLP_WNDPROC (-24)
#define GCLP_HICONSM (-34)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCL_STYLE (-26)

// ---- system metrics and parameters --------------------------------------------------------------
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_SWAPBUTTON 23
#define SM_CXFRAME 32
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CYFRAME 33
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CMOUSEBUTTONS 43
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_SERVERR2 89
#define SM_CXPADDEDBORDER 92

#define SPI_GETWORKAREA 0x0030

// ---- virtual keys -------------------------------------------------------------------------------
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
// Key messages carry the codes for Shift, Control and Alt without a side; VK_LSHIFT to VK_RMENU
// tell left from right in key state queries. Codes stay below 256, the size of the table
// KeySnapshot fills.
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F18 0x81
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
// The plus, comma, minus and period codes stand for those characters on any layout, while the
// numbered VK_OEM_ keys give different characters from layout to layout.
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
// Carries a Unicode character that has no key of its own, as injected text does. The character
// comes from TranslateMessage as WM_CHAR, so don't treat this code as a shortcut.
#define VK_PACKET 0xE7

// ---- accelerators -------------------------------------------------------------------------------
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

// One shortcut. With FVIRTKEY in fVirt, key is a virtual key code and the FSHIFT, FCONTROL and
// FALT bits apply; without it, key is a character code. Ctrl+F5 is fVirt 0x09 (FVIRTKEY |
// FCONTROL) with key 0x74.
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
typedef ACCEL* LPACCEL;

// ---- PeekMessage --------------------------------------------------------------------------------
#define PM_NOREMOVE 0x0000
// For timers, taking the message is what moves the due time on: TakeTimerMessage without removal
// leaves the timer due, so the next look finds it again.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// ---- resources ----------------------------------------------------------------------------------
#define IDC_ARROW MAKEINTRESOURCEW(32512)
// System cursors and icons are loaded by number with a null instance. IDC_ARROW and
// IDI_APPLICATION share 32512, and only the load call tells them apart.
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)

#define IDOK 1
#define IDCANCEL 2

// ---- colours and stock objects ------------------------------------------------------------------
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
// Index 25 has no name here, so a table indexed by colour needs a gap there and 31 entries to
// reach COLOR_MENUBAR.
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT

// ---- DrawTextW ----------------------------------------------------------------------------------
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Takes effect only together with DT_SINGLELINE, as does DT_BOTTOM.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
// Without it an ampersand is not drawn but underlines the next character, so set it for text from
// users or files.
#define DT_NOPREFIX 0x00000800
#define DT_HIDEPREFIX 0x00100000
#define DT_END_ELLIPSIS 0x00008000

// ---- display devices ----------------------------------------------------------------------------
#define EDD_GET_DEVICE_INTERFACE_NAME 0x00000001
#define DISPLAY_DEVICE_ATTACHED_TO_DESKTOP 0x00000001
#define DISPLAY_DEVICE_PRIMARY_DEVICE 0x00000004

struct DISPLAY_DEVICEW {
  DWORD cb;
  WCHAR DeviceName[32];
  WCHAR DeviceString[128];
  DWORD StateFlags;
  WCHAR DeviceID[128];
  WCHAR DeviceKey[128];
};
typedef DISPLAY_DEVICEW* PDISPLAY_DEVICEW;

// ---- structures ---------------------------------------------------------------------------------
struct MSG {
  // Null for a message posted to the thread and for a thread timer's WM_TIMER.
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // GetTickCount milliseconds, which wrap after about 49.7 days. Subtract two times as unsigned
  // values instead of comparing them with <.
  DWORD time;
  // The cursor in screen coordinates when the message was made: at posting for a queued message,
  // at retrieval for a timer.
  POINT pt;
};
typedef MSG* LPMSG;

struct WNDCLASSEXW {
  // The caller sets this to sizeof(WNDCLASSEXW) before registering; it tells the call which layout
  // it was given.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // May hold a COLOR_ index plus 1 cast to HBRUSH instead of a brush. The 1 keeps COLOR_SCROLLBAR,
  // which is 0, apart from null: COLOR_WINDOW is passed as 6.
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

// The order is the platform's: the size comes before the position.
struct CREATESTRUCTW {
  // The last argument of CreateWindowExW. Procedures read it in WM_NCCREATE or WM_CREATE, often to
  // tie an object to the window.
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};
typedef CREATESTRUCTW* LPCREATESTRUCTW;

// Filled by BeginPaint and handed unchanged to the matching EndPaint. rcPaint is in client
// coordinates, and fErase is nonzero when the background still has to be erased by the painter.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// ---- module -------------------------------------------------------------------------------------
// NULL gives the process's own instance, the one every resource table is registered under.
HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);

// ---- classes ------------------------------------------------------------------------------------
// Class names compare without regard to letter case, as on the platform. The system classes
// "Static", "Button" and "#32770" (dialogs) always exist.
ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* windowClass);
BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance);
int WINAPI GetClassNameW(HWND window, LPWSTR buffer, int bufferLength);

// The 32-bit *LongW forms read and write the low 32 bits of the same values; a pointer needs
// the *LongPtrW forms.
ULONG_PTR WINAPI GetClassLongPtrW(HWND window, int index);
ULONG_PTR WINAPI SetClassLongPtrW(HWND window, int index, LONG_PTR value);
DWORD WINAPI GetClassLongW(HWND window, int index);
DWORD WINAPI SetClassLongW(HWND window, int index, LONG value);

// ---- windows ------------------------------------------------------------------------------------
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI IsWindow(HWND window);
LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LONG WINAPI GetWindowLongW(HWND window, int index);
LONG WINAPI SetWindowLongW(HWND window, int index, LONG value);

HWND WINAPI GetParent(HWND window);
DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId);
int WINAPI GetWindowTextW(HWND window, LPWSTR buffer, int bufferLength);
int WINAPI GetWindowTextLengthW(HWND window);
BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);
BOOL WINAPI EnableWindow(HWND window, BOOL enable);
BOOL WINAPI IsWindowEnabled(HWND window);
HWND WINAPI GetDlgItem(HWND dialog, int id);
int WINAPI GetDlgCtrlID(HWND window);
// Top-level windows only, front to back; a null argument matches any class or title.
HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName);

// ---- geometry and state -------------------------------------------------------------------------
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI IsWindowVisible(HWND window);
BOOL WINAPI IsIconic(HWND window);
BOOL WINAPI UpdateWindow(HWND window);
BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);

// ---- messages -----------------------------------------------------------------------------------
LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The message arrives with a null window, so DispatchMessageW has no procedure to give it to. The
// thread's own loop must handle it before dispatching.
BOOL WINAPI PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int exitCode);
// Despite BOOL there are three answers: positive for a message, 0 for WM_QUIT and -1 for an error.
// Loop on > 0, since -1 counts as true. Both filter bounds 0 mean no filtering by message number.
BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL WINAPI WaitMessage();
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageW(const MSG* msg);

// ---- timers -------------------------------------------------------------------------------------
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
// A thread timer is ended with a null window and the id SetTimer returned, on the thread that set
// it. A window's timer may be ended from another thread, as the queue is found through the window.
// When no timer matches, the call fails with ERROR_INVALID_PARAMETER.
BOOL WINAPI KillTimer(HWND window, UINT_PTR id);

// ---- keyboard and mouse -------------------------------------------------------------------------
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
typedef TRACKMOUSEEVENT* LPTRACKMOUSEEVENT;

SHORT WINAPI GetAsyncKeyState(int virtualKey);
// The sign bit means down and the low bit toggled, so test for < 0 rather than nonzero: a released
// Caps Lock that is on gives 1. The state follows the thread's messages, while GetAsyncKeyState
// tells the state now.
SHORT WINAPI GetKeyState(int virtualKey);
BOOL WINAPI GetCursorPos(LPPOINT point);
BOOL WINAPI SetCursorPos(int x, int y);
// The mouse goes to the capture window, wherever the cursor is, until it is released.
HWND WINAPI SetCapture(HWND window);
BOOL WINAPI ReleaseCapture();
HWND WINAPI GetCapture();
// TME_LEAVE: one WM_MOUSELEAVE when the cursor leaves the window's client area; TME_CANCEL ends it.
BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT track);
// The keyboard focus: WM_KILLFOCUS to the window that loses it, then WM_SETFOCUS to the new one.
HWND WINAPI SetFocus(HWND window);
HWND WINAPI GetFocus();
// The deepest visible window under a screen point.
HWND WINAPI WindowFromPoint(POINT point);
UINT WINAPI GetDoubleClickTime();
BOOL WINAPI SetDoubleClickTime(UINT milliseconds);
// Nonzero means the message was used as a shortcut; the loop must then skip TranslateMessage and
// DispatchMessageW, or the key is handled twice.
int WINAPI TranslateAcceleratorW(HWND window, HACCEL table, LPMSG msg);
HACCEL WINAPI CreateAcceleratorTableW(LPACCEL entries, int count);
BOOL WINAPI DestroyAcceleratorTable(HACCEL table);

// ---- desktop ------------------------------------------------------------------------------------
int WINAPI GetSystemMetrics(int index);
BOOL WINAPI SystemParametersInfoW(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni);
BOOL WINAPI EnumDisplayDevicesW(LPCWSTR device, DWORD index, PDISPLAY_DEVICEW displayDevice, DWORD flags);

// ---- resources (resources.h says how the tables get here) ---------------------------------------
int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);
HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name);
HACCEL WINAPI LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name);
HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name);
BOOL WINAPI DestroyMenu(HMENU menu);
HMENU WINAPI GetSubMenu(HMENU menu, int position);
int WINAPI GetMenuItemCount(HMENU menu);
// Gives -1, as an unsigned value, for an item that opens a submenu.
UINT WINAPI GetMenuItemID(HMENU menu, int position);

// ---- dialog boxes -------------------------------------------------------------------------------
INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC dialogProc,
                               LPARAM initParam);
// Only marks the dialog as finished: the calling dialog procedure runs on to its end, and
// DialogBoxParamW then returns the result.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);

// ---- paint (the GDI objects are in gdi.h) ------------------------------------------------------
// The window owns the region from then on (the caller must not delete it).
int WINAPI SetWindowRgn(HWND window, HRGN region, BOOL redraw);
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
// A null rectangle means the whole client area. The call only adds to the update region; painting
// waits for WM_PAINT, so several calls can end in one paint.
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// A device context for the window's client area, clipped to what of it shows.
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
// The right and bottom edges stay unpainted: a rectangle from 0 to 10 covers pixels 0 to 9. The
// brush may also be a COLOR_ index plus 1.
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Answers the height of the text (with DT_CALCRECT the rectangle is fitted to it, nothing drawn).
int WINAPI DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format);
DWORD WINAPI GetSysColor(int index);
// The brush belongs to the system, so callers must not delete it.
HBRUSH WINAPI GetSysColorBrush(int index);
