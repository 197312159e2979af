// How an application hands its resources to the layer: once, at start, like the compiled
// resource script the platform's loader would map with the module. LoadStringW, LoadIconW,
// LoadAcceleratorsW, LoadMenuW and DialogBoxParamW (user.h) then read them by id.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/user.h"

namespace nubo::win32 {

// One control of a dialog; positions and sizes in dialog units.
struct DialogItemTemplate {
  std::u16string className;  // "Button", "Static", ...
  std::u16string text;
  WORD textResource = 0;  // a resource id in place of the text (an icon static's icon), 0 none
  int id = 0;
  DWORD style = 0;  // WS_CHILD is implied
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::u16string caption;
  WORD pointSize = 8;
  std::u16string fontName;
  std::vector<DialogItemTemplate> items;
};

struct MenuItemTemplate {
  std::u16string text;
  UINT id = 0;                          // the command; unused for a popup
  std::vector<MenuItemTemplate> popup;  // non-empty: a popup menu
};

struct ResourceTable {
  std::map<UINT, std::u16string> strings;
  std::map<WORD, std::vector<ACCEL>> accelerators;
  std::map<WORD, DialogTemplate> dialogs;
  std::set<WORD> icons;
  std::map<WORD, std::vector<MenuItemTemplate>> menus;
};

// The tables of a module (NULL: the process's own instance). A later call for the same instance
// replaces them; pointers that LoadStringW handed out before stay valid.
void RegisterResources(HINSTANCE instance, ResourceTable table);

}  // namespace nubo::win32
