// Resource and command ids of the program.
#pragma once

constexpr int IDI_NUBOCONTAINER = 1;    // the program's icon
constexpr int IDS_APP_TITLE = 103;      // "NuboContainer"
constexpr int IDD_ABOUTBOX = 103;       // the About dialog
constexpr int IDM_ABOUT = 104;          // command: open the About box
constexpr int IDM_EXIT = 105;           // command: destroy the main window
constexpr int IDC_NUBOCONTAINER = 109;  // string (class name), accelerators and menu
constexpr int IDR_MAINFRAME = 128;      // named by the About box's icon; there is no such icon
