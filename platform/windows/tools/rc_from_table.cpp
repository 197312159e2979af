// Writes the program's resource script from the tables the Linux build hands to the layer
// (app/resources.cpp), so both builds carry the same strings, accelerators, dialog and menu.
// Built for and run on the build machine: rc_from_table <script.rc> <icon.ico>.
#include <cstdio>
#include <fstream>
#include <string>

#include "app/resources.h"
#include "platform/win32/utf.h"

namespace nubo::win32 {
// The generator only reads the tables.
void RegisterResources(HINSTANCE, ResourceTable) {}
}  // namespace nubo::win32

namespace {

// A quoted resource-script string; the script is read as UTF-8 (code page 65001).
std::string Quoted(const std::u16string& text) {
  std::string out = "\"";
  for (char c : nubo::win32::Utf8FromUtf16(text)) {
    if (c == '"') out += "\"\"";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out + "\"";
}

std::string Hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", value);
  return text;
}

void WriteMenuItems(std::ofstream& rc, const std::vector<nubo::win32::MenuItemTemplate>& items, int depth) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  rc << indent << "BEGIN\n";
  for (const auto& item : items) {
    if (!item.popup.empty()) {
      rc << indent << "  POPUP " << Quoted(item.text) << "\n";
      WriteMenuItems(rc, item.popup, depth + 1);
    } else {
      rc << indent << "  MENUITEM " << Quoted(item.text) << ", " << item.id << "\n";
    }
  }
  rc << indent << "END\n";
}

// A 16 x 16 icon, 32 bits a pixel, one colour: enough for LoadIconW to find the program's icon.
void WriteIcon(const char* path) {
  std::ofstream ico(path, std::ios::binary);
  auto u16 = [&](unsigned v) { ico.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8)); };
  auto u32 = [&](unsigned long v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const unsigned long pixels = 16 * 16 * 4, mask = 16 * 4, image = 40 + pixels + mask;
  u16(0);
  u16(1);
  u16(1);  // header: an icon file with one image
  ico.put(16).put(16).put(0).put(0);
  u16(1);
  u16(32);
  u32(image);
  u32(6 + 16);
  u32(40);
  u32(16);
  u32(32);
  u16(1);
  u16(32);
  u32(0);
  u32(pixels);
  u32(0);
  u32(0);
  u32(0);
  u32(0);
  for (int i = 0; i < 16 * 16; ++i) u32(0xFF2060A0ul);  // opaque blue
  for (unsigned long i = 0; i < mask; ++i) ico.put(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rc_from_table <script.rc> <icon.ico>\n");
    return 2;
  }
  const nubo::win32::ResourceTable table = AppResources();
  std::ofstream rc(argv[1]);
  rc << "// Generated from app/resources.cpp by rc_from_table; do not edit.\n";
  rc << "#pragma code_page(65001)\n\n";
  rc << "STRINGTABLE\nBEGIN\n";
  for (const auto& [id, text] : table.strings) rc << "  " << id << ", " << Quoted(text) << "\n";
  rc << "END\n\n";
  std::string iconFile = argv[2];
  const size_t slash = iconFile.find_last_of('/');
  if (slash != std::string::npos) iconFile = iconFile.substr(slash + 1);
  for (WORD id : table.icons) rc << id << " ICON \"" << iconFile << "\"\n";
  rc << "\n";
  for (const auto& [id, accels] : table.accelerators) {
    rc << id << " ACCELERATORS\nBEGIN\n";
    for (const ACCEL& a : accels) {
      rc << "  " << a.key << ", " << a.cmd << (a.fVirt & FVIRTKEY ? ", VIRTKEY" : ", ASCII");
      if (a.fVirt & FALT) rc << ", ALT";
      if (a.fVirt & FCONTROL) rc << ", CONTROL";
      if (a.fVirt & FSHIFT) rc << ", SHIFT";
      rc << "\n";
    }
    rc << "END\n\n";
  }
  for (const auto& [id, dialog] : table.dialogs) {
    rc << id << " DIALOGEX " << dialog.x << ", " << dialog.y << ", " << dialog.cx << ", " << dialog.cy << "\n";
    rc << "STYLE " << Hex(dialog.style) << "\n";
    if (dialog.exStyle) rc << "EXSTYLE " << Hex(dialog.exStyle) << "\n";
    rc << "CAPTION " << Quoted(dialog.caption) << "\n";
    rc << "FONT " << dialog.pointSize << ", " << Quoted(dialog.fontName) << ", 0, 0, 1\n";
    rc << "BEGIN\n";
    for (const auto& item : dialog.items) {
      rc << "  CONTROL ";
      if (item.textResource) rc << item.textResource;
      else rc << Quoted(item.text);
      rc << ", " << item.id << ", " << Quoted(item.className) << ", " << Hex(item.style | WS_CHILD) << ", " << item.x
         << ", " << item.y << ", " << item.cx << ", " << item.cy;
      if (item.exStyle) rc << ", " << Hex(item.exStyle);
      rc << "\n";
    }
    rc << "END\n\n";
  }
  for (const auto& [id, items] : table.menus) {
    rc << id << " MENU\n";
    WriteMenuItems(rc, items, 0);
    rc << "\n";
  }
  WriteIcon(argv[2]);
  return rc.good() ? 0 : 1;
}
