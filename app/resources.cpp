/*
 * Builds the string, icon, accelerator, dialog and menu tables in memory and registers them for a
 * module. AppResources files each entry under its id from resource_ids.h. One number can serve
 * several kinds, because each kind has its own table: 103 is both the title string and the About
 * dialog.
 */
#include "app/resources.h"

#include "app/resource_ids.h"

namespace {

// Shared by the static controls, which the dialog procedure never addresses.
constexpr int IDC_STATIC = -1;

using nubo::win32::DialogItemTemplate;
using nubo::win32::DialogTemplate;
using nubo::win32::MenuItemTemplate;

DialogItemTemplate Item(const char16_t* className, const char16_t* text, int id, DWORD style, short x, short y,
                        short cx, short cy) {
  DialogItemTemplate item;
  item.className = className;
  item.text = text;
  item.id = id;
  // WS_VISIBLE is added here, so callers pass only the styles that differ between items.
  item.style = style | WS_VISIBLE;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  return item;
}

DialogTemplate AboutBox() {
  DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT;
  dialog.x = 0;
  dialog.y = 0;
  // Positions and sizes are in dialog units, which follow the dialog font, so another font or
  // point size scales the whole box.
  dialog.cx = 170;
  dialog.cy = 62;
  dialog.caption = u"关于 NuboContainer";
  dialog.pointSize = 9;
  dialog.fontName = u"MS Shell Dlg";
  DialogItemTemplate icon = Item(u"Static", u"", IDC_STATIC, SS_ICON, 14, 14, 21, 20);
  icon.textResource = IDR_MAINFRAME;  // no such icon: the static stays empty
  dialog.items.push_back(icon);
  dialog.items.push_back(Item(u"Static", u"NuboContainer，1.0 版", IDC_STATIC, SS_LEFT | SS_NOPREFIX, 42, 14, 114, 8));
  dialog.items.push_back(Item(u"Static", u"A desktop shell for one movie", IDC_STATIC, SS_LEFT, 42, 26, 114, 8));
  // Its id is one of the two on which AboutDialogProc closes the box, and as the default button it
  // also answers Enter.
  dialog.items.push_back(Item(u"Button", u"确定", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 113, 41, 50, 14));
  return dialog;
}

std::vector<MenuItemTemplate> MainMenu() {
  MenuItemTemplate file;
  // The ampersand marks the letter after it as the keyboard mnemonic, here F. The popup entries
  // carry the command ids that MainWindowProc handles.
  file.text = u"文件(&F)";
  file.popup.push_back({u"退出(&X)", IDM_EXIT, {}});
  MenuItemTemplate help;
  help.text = u"帮助(&H)";
  help.popup.push_back({u"关于(&A) ...", IDM_ABOUT, {}});
  return {file, help};
}

}  // namespace

nubo::win32::ResourceTable AppResources() {
  nubo::win32::ResourceTable table;
  table.strings[IDS_APP_TITLE] = u"NuboContainer";
  table.strings[IDC_NUBOCONTAINER] = u"NUBOCONTAINER";
  table.icons.insert(IDI_NUBOCONTAINER);
  // Character accelerators with Alt (no virtual-key flag): Alt+? and Alt+/ open the About box.
  table.accelerators[IDC_NUBOCONTAINER] = {{FALT, u'?', IDM_ABOUT}, {FALT, u'/', IDM_ABOUT}};
  table.dialogs[IDD_ABOUTBOX] = AboutBox();
  table.menus[IDC_NUBOCONTAINER] = MainMenu();
  return table;
}

void RegisterAppResources(HINSTANCE instance) { nubo::win32::RegisterResources(instance, AppResources()); }
