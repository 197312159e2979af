// The program's resource tables, read back through the layer the way the shell reads them.
#include <gtest/gtest.h>

#include <string>

#include "app/resource_ids.h"
#include "app/resources.h"
#include "tests/app/app_test_support.h"

namespace {

// Registers the program's resource tables on the test module's own handle before each test, then
// checks them from two sides: through the platform's loaders, and directly in the table that
// AppResources returns, where single fields can be compared. Registration has to come first, since
// the loaders are given that same handle to find a resource.
class AppResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterAppResources(instance); }
  HINSTANCE instance = GetModuleHandleW(nullptr);
};

TEST_F(AppResourcesTest, StringsAsTheStartUpReadsThem) {
  struct Row {
    UINT id;
    std::string text;
  };
  const Row rows[] = {{103, "NuboContainer"}, {109, "NUBOCONTAINER"}};
  for (const Row& row : rows) {
    WCHAR buffer[100] = {};
    // LoadStringW returns the count of UTF-16 units without the terminator; that equals the byte
    // count of the expected text only because both strings are ASCII.
    EXPECT_EQ(LoadStringW(instance, row.id, buffer, 100), static_cast<int>(row.text.size()));
    EXPECT_EQ(Utf8(buffer), row.text);
  }
  WCHAR none[100] = {u'x'};
  EXPECT_EQ(LoadStringW(instance, 104, none, 100), 0);
}

TEST_F(AppResourcesTest, IconOneExistsAndTheAboutBoxIconDoesNot) {
  EXPECT_NE(LoadIconW(instance, MAKEINTRESOURCEW(IDI_NUBOCONTAINER)), nullptr);
  EXPECT_EQ(LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME)), nullptr);
}

TEST_F(AppResourcesTest, TwoAltCharacterAcceleratorsForTheAboutCommand) {
  auto table = AppResources();
  ASSERT_EQ(table.accelerators.count(IDC_NUBOCONTAINER), 1u);
  const auto& entries = table.accelerators.at(IDC_NUBOCONTAINER);
  ASSERT_EQ(entries.size(), 2u);
  // Without the virtual-key flag these are character codes, '?' and '/', so each character needs
  // its own entry even where both sit on one key.
  const WORD keys[] = {0x3F, 0x2F};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(entries[i].fVirt, FALT) << "a character accelerator: no virtual-key flag";
    EXPECT_EQ(entries[i].key, keys[i]);
    EXPECT_EQ(entries[i].cmd, IDM_ABOUT);
  }
  EXPECT_NE(LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDC_NUBOCONTAINER)), nullptr);
}

TEST_F(AppResourcesTest, AboutDialogTemplate) {
  auto table = AppResources();
  const auto& dialog = table.dialogs.at(IDD_ABOUTBOX);
  EXPECT_EQ(dialog.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT));
  // Dialog templates measure in dialog units, which scale with the font, so these are not pixels.
  EXPECT_EQ(dialog.cx, 170);
  EXPECT_EQ(dialog.cy, 62);
  EXPECT_EQ(Utf8(dialog.caption), "关于 NuboContainer");
  EXPECT_EQ(Utf8(dialog.fontName), "MS Shell Dlg");
  EXPECT_EQ(dialog.pointSize, 9);
  struct Item {
    std::string className, text;
    int id;
    short x, y, cx, cy;
  };
  const Item items[] = {
      {"Static", "", -1, 14, 14, 21, 20},
      {"Static", "NuboContainer，1.0 版", -1, 42, 14, 114, 8},
      {"Static", "A desktop shell for one movie", -1, 42, 26, 114, 8},
      {"Button", "确定", IDOK, 113, 41, 50, 14},
  };
  // Asserted, not just expected, because the loop below indexes four items.
  ASSERT_EQ(dialog.items.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const auto& got = dialog.items[i];
    SCOPED_TRACE(items[i].text);
    EXPECT_EQ(Utf8(got.className), items[i].className);
    EXPECT_EQ(Utf8(got.text), items[i].text);
    EXPECT_EQ(got.id, items[i].id);
    EXPECT_EQ(got.x, items[i].x);
    EXPECT_EQ(got.y, items[i].y);
    EXPECT_EQ(got.cx, items[i].cx);
    EXPECT_EQ(got.cy, items[i].cy);
  }
  // An icon control names its picture by resource identifier, which is why its row has an empty
  // text.
  EXPECT_EQ(dialog.items[0].textResource, IDR_MAINFRAME);
  // SS_ICON is the value 3, not a single bit, so the masked style must equal it; a non-zero test
  // would also accept SS_CENTER, which is 1.
  EXPECT_EQ(dialog.items[0].style & SS_ICON, static_cast<DWORD>(SS_ICON));
  EXPECT_NE(dialog.items[1].style & SS_NOPREFIX, 0u);
  EXPECT_NE(dialog.items[3].style & BS_DEFPUSHBUTTON, 0u);
}

TEST_F(AppResourcesTest, MenuNamesTheTwoCommandsTheWindowKnows) {
  HMENU menu = LoadMenuW(instance, MAKEINTRESOURCEW(IDC_NUBOCONTAINER));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), static_cast<UINT>(IDM_EXIT));
  EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 1), 0), static_cast<UINT>(IDM_ABOUT));
  // A menu that no window owns is not freed by the system along with a window, so the test
  // destroys it.
  DestroyMenu(menu);
  auto table = AppResources();
  const auto& items = table.menus.at(IDC_NUBOCONTAINER);
  EXPECT_EQ(Utf8(items[0].text), "文件(&F)");
  EXPECT_EQ(Utf8(items[0].popup[0].text), "退出(&X)");
  EXPECT_EQ(Utf8(items[1].text), "帮助(&H)");
  EXPECT_EQ(Utf8(items[1].popup[0].text), "关于(&A) ...");
}

}  // namespace
