/*
 * Registers a table of resources for the process's own module and checks that strings, icons,
 * accelerators, menus and dialogs load from it by id. Each test starts from a freshly registered
 * table. The dialog tests need a helper, because DialogBoxParamW does not return until the dialog
 * ends: Run sets a timer first, the modal loop fires it, and PressOnce then acts on the dialog as
 * g_press says. The dialog procedure and the timer callback leave what they saw in globals, which
 * the test reads after the call returns.
 */
#include "platform/win32/resources.h"

#include "tests/platform/window_test_support.h"

namespace nubo::win32::testing {
namespace {

constexpr WORD kAboutDialog = 103;
// Accelerators, menu and one string share the number 109, which works because ids are looked up
// separately for each resource type.
constexpr WORD kAccelerators = 109;
constexpr WORD kMenu = 109;

ResourceTable SampleTable() {
  ResourceTable table;
  table.strings[103] = u"NuboContainer";
  table.strings[109] = u"NUBOCONTAINER";
  // A registered but empty string, which LoadStringW answers with 0 just as it does for an unknown
  // id.
  table.strings[110] = u"";
  table.icons = {1};
  // Without FVIRTKEY these entries match characters, not key codes, so Alt with either character
  // gives command 104.
  table.accelerators[kAccelerators] = {{FALT, '?', 104}, {FALT, '/', 104}};
  DialogTemplate about;
  about.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT;
  about.cx = 170;
  about.cy = 62;
  about.caption = u"关于 NuboContainer";
  about.pointSize = 9;
  about.fontName = u"MS Shell Dlg";
  about.items = {
      {u"Static", u"", 128, -1, SS_ICON, 0, 14, 14, 21, 20},
      {u"Static", u"NuboContainer，1.0 版", 0, -1, SS_NOPREFIX, 0, 42, 14, 114, 8},
      {u"Button", u"确定", 0, IDOK, BS_DEFPUSHBUTTON | WS_GROUP, 0, 113, 41, 50, 14},
  };
  table.dialogs[kAboutDialog] = about;
  table.menus[kMenu] = {{u"文件(&F)", 0, {{u"退出(&X)", 105, {}}}}, {u"帮助(&H)", 0, {{u"关于(&A) ...", 104, {}}}}};
  return table;
}

class Resources : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Registering before each test also undoes the test that replaces this table with an empty
    // one.
    RegisterResources(GetModuleHandleW(nullptr), SampleTable());
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
};

TEST_F(Resources, LoadStringCopiesAndCutsToTheBuffer) {
  // The buffer size counts the terminator: size 14 holds all 13 characters, size 13 cuts the text
  // to 12, and size 1 leaves room for the terminator alone.
  struct Row {
    UINT id;
    int bufferMax;
    int count;
    std::u16string text;
  } rows[] = {
      {103, 100, 13, u"NuboContainer"},
      {103, 14, 13, u"NuboContainer"},
      {103, 13, 12, u"NuboContaine"},
      {103, 2, 1, u"N"},
      {103, 1, 0, u""},
      {109, 100, 13, u"NUBOCONTAINER"},
      {999, 100, 0, u""},
      {110, 100, 0, u""},
  };
  for (const Row& row : rows) {
    // One element more than the largest size in the rows, so that the check at index bufferMax
    // stays inside the array even for 100.
    WCHAR buffer[101];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(LoadStringW(instance, row.id, buffer, row.bufferMax), row.count) << row.id << "/" << row.bufferMax;
    EXPECT_EQ(std::u16string(buffer), row.text) << row.id << "/" << row.bufferMax;
    EXPECT_EQ(buffer[row.bufferMax], u'#') << "nothing written past the buffer";
  }
  SetLastError(0);
  WCHAR buffer[8];
  EXPECT_EQ(LoadStringW(instance, 999, buffer, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(LoadStringW(nullptr, 103, buffer, 8), 7) << "NULL is the process's module";
}

TEST_F(Resources, LoadStringWithNoBufferSizeAnswersAPointerToTheText) {
  const WCHAR* text = nullptr;
  // With size 0 the buffer argument is really the address of a pointer, which receives the
  // location of the stored text. The length comes from the return value, so the comparisons below
  // do not count on a terminator.
  EXPECT_EQ(LoadStringW(instance, 109, reinterpret_cast<LPWSTR>(&text), 0), 13);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, 13), u"NUBOCONTAINER");
  RegisterResources(instance, ResourceTable{});
  EXPECT_EQ(std::u16string(text, 13), u"NUBOCONTAINER") << "still valid after the table is replaced";
}

TEST_F(Resources, AModuleWithoutTablesHasNoResources) {
  // A made-up module handle for which nothing was registered. The error then names the missing
  // type, whereas a registered module lacking only the id reports a missing name.
  HINSTANCE other = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7770000));
  // Starts non-empty so that the check below proves the failed call wrote a terminator.
  WCHAR buffer[8] = {u'x'};
  SetLastError(0);
  EXPECT_EQ(LoadStringW(other, 103, buffer, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(LoadIconW(other, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(LoadAcceleratorsW(other, MAKEINTRESOURCEW(kAccelerators)), nullptr);
}

TEST_F(Resources, IconsCursorsAndAcceleratorsLoadByIdOnce) {
  HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconW(instance, MAKEINTRESOURCEW(1)), icon);
  SetLastError(0);
  EXPECT_EQ(LoadIconW(instance, MAKEINTRESOURCEW(128)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_NE(LoadIconW(nullptr, IDI_APPLICATION), nullptr);

  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  EXPECT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
  EXPECT_NE(LoadCursorW(nullptr, IDC_HAND), arrow);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(5)), nullptr);

  HACCEL table = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(kAccelerators));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(LoadAcceleratorsW(instance, MAKEINTRESOURCEW(kAccelerators)), table);
  HWND window = Create(WS_POPUP, 0, 0, 10, 10);
  // Alt+/ arrives as WM_SYSCHAR carrying the character and matches the second accelerator entry.
  // The command id is in the low word of the WM_COMMAND that results; the high word marks its
  // source.
  MSG msg{window, WM_SYSCHAR, '/', 0, 0, {0, 0}};
  EXPECT_EQ(TranslateAcceleratorW(window, table, &msg), 1);
  EXPECT_EQ(LOWORD(EntriesOf(window, WM_COMMAND).at(0).wParam), 104);
  // Id 1 exists, but as an icon, so asking for accelerators under it must fail.
  EXPECT_EQ(LoadAcceleratorsW(instance, MAKEINTRESOURCEW(1)), nullptr);
}

TEST_F(Resources, MenusLoadAsTrees) {
  HMENU menu = LoadMenuW(instance, MAKEINTRESOURCEW(kMenu));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(-1)) << "a popup has no command";
  HMENU help = GetSubMenu(menu, 1);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(GetMenuItemID(help, 0), 104u);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), 105u);
  EXPECT_EQ(GetSubMenu(menu, 2), nullptr);
  EXPECT_TRUE(DestroyMenu(menu));
  SetLastError(0);
  EXPECT_EQ(GetMenuItemCount(help), -1) << "the submenu went with its menu";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
}

// The dialog procedure under test: records what it gets, ends on OK/Cancel with a code of its own.
std::vector<std::pair<UINT, WPARAM>>& DialogLog() {
  static std::vector<std::pair<UINT, WPARAM>> log;
  return log;
}
LPARAM g_initParam = 0;
bool g_ownerEnabledDuringDialog = true;
HWND g_owner = nullptr;

// Returning FALSE leaves a message to the default dialog handling. That is what turns Escape and
// WM_CLOSE into the IDCANCEL command handled here.
INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Logs 0 in place of wParam, which holds a window handle that differs between runs and could
      // not be compared.
      DialogLog().emplace_back(message, 0);
      g_initParam = lParam;
      return TRUE;
    case WM_COMMAND:
      DialogLog().emplace_back(message, LOWORD(wParam));
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // Both results differ from the button ids, so a dialog that merely returned the id of the
        // pressed button would be noticed.
        EndDialog(dialog, LOWORD(wParam) == IDOK ? 1234 : 5678);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Runs once from the dialog's own modal loop: acts on the dialog as a user would.
enum class Press { OkButton, EscapeKey, CloseBox, Quit };
Press g_press = Press::OkButton;
RECT g_dialogClient{};
std::u16string g_dialogTitle;

void CALLBACK PressOnce(HWND, UINT, UINT_PTR id, DWORD) {
  // A timer repeats until killed, so it is stopped before anything else can let the loop fire it
  // again.
  KillTimer(nullptr, id);
  // #32770 is the system's window class name for dialogs.
  HWND dialog = desktop::FindTopLevel(u"#32770");
  if (!dialog) {
    ADD_FAILURE() << "no dialog window on the desktop";
    // Ends the modal loop, if one is running, so that the failure is reported and the test does
    // not hang.
    PostQuitMessage(0);
    return;
  }
  // Size, owner state and title are read before the press, since the dialog window is gone once
  // DialogBoxParamW returns.
  GetClientRect(dialog, &g_dialogClient);
  if (g_owner) g_ownerEnabledDuringDialog = IsWindowEnabled(g_owner) != FALSE;
  g_dialogTitle = desktop::Describe(dialog)->title;
  switch (g_press) {
    case Press::OkButton:
      SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
      break;
    case Press::EscapeKey:
      // The key is posted, not sent, so that it passes through the modal loop, where Escape is
      // translated.
      desktop::PostKey(dialog, VK_ESCAPE, true);
      break;
    case Press::CloseBox:
      PostMessageW(dialog, WM_CLOSE, 0, 0);
      break;
    case Press::Quit:
      PostQuitMessage(3);
      break;
  }
}

class Dialogs : public Resources {
 protected:
  void SetUp() override {
    Resources::SetUp();
    // These globals outlive a single test, so whatever an earlier dialog left must be cleared.
    DialogLog().clear();
    g_owner = nullptr;
    // Starts as true so that the check for a disabled owner fails if the timer never looked at it.
    g_ownerEnabledDuringDialog = true;
  }
  INT_PTR Run(Press press, HWND owner, LPARAM param = 0) {
    g_press = press;
    g_owner = owner;
    // Must come before the blocking call below. Having no window, the timer reaches PressOnce
    // through whichever loop dispatches messages on this thread, here the dialog's own.
    SetTimer(nullptr, 0, 10, PressOnce);
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(kAboutDialog), owner, TestDialogProc, param);
  }
};

TEST_F(Dialogs, DialogBoxReturnsTheValueGivenToEndDialog) {
  HWND owner = Create(WS_POPUP | WS_VISIBLE, 0, 0, 800, 600);
  EXPECT_EQ(Run(Press::OkButton, owner, 77), 1234);
  EXPECT_EQ(DialogLog(), (std::vector<std::pair<UINT, WPARAM>>{{WM_INITDIALOG, 0}, {WM_COMMAND, IDOK}}));
  EXPECT_EQ(g_initParam, 77);
  EXPECT_FALSE(g_ownerEnabledDuringDialog) << "the owner is disabled while the dialog runs";
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(desktop::FindTopLevel(u"#32770"), nullptr) << "the dialog window is gone";
  EXPECT_EQ(g_dialogTitle, u"关于 NuboContainer");
  // 170 x 62 dialog units at 9 points (base units 7 x 15).
  EXPECT_EQ(g_dialogClient, (RECT{0, 0, 297, 116}));
}

TEST_F(Dialogs, EscapeAndTheCloseBoxCancel) {
  EXPECT_EQ(Run(Press::EscapeKey, nullptr), 5678);
  EXPECT_EQ(DialogLog().back(), (std::pair<UINT, WPARAM>{WM_COMMAND, IDCANCEL}));
  // Without this the last entry could still be the one from the Escape run.
  DialogLog().clear();
  EXPECT_EQ(Run(Press::CloseBox, nullptr), 5678);
  EXPECT_EQ(DialogLog().back(), (std::pair<UINT, WPARAM>{WM_COMMAND, IDCANCEL}));
}

TEST_F(Dialogs, AQuitEndsTheModalLoopAndStaysForTheOuterLoop) {
  // The dialog returns 0 because EndDialog was not called. The quit message must be queued again
  // with its code 3, or the GetMessageW below would not see it.
  EXPECT_EQ(Run(Press::Quit, nullptr), 0);
  MSG msg;
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.wParam, 3u);
}

// Ends the dialog from within WM_INITDIALOG, before the modal loop has handled a message.
INT_PTR CALLBACK EndAtOnce(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    EndDialog(dialog, 9);
    return TRUE;
  }
  return FALSE;
}

TEST_F(Dialogs, EndingDuringInitReturnsAtOnce) {
  // No timer is set here, so a loop that started waiting regardless would have nothing to end it.
  EXPECT_EQ(DialogBoxParamW(instance, MAKEINTRESOURCEW(kAboutDialog), nullptr, EndAtOnce, 0), 9);
  EXPECT_TRUE(desktop::TopLevelWindows().empty());
}

TEST_F(Dialogs, BadTemplateOrOwnerFails) {
  SetLastError(0);
  // The two failures give different results: -1 for a template that cannot be found, 0 for an
  // owner that is no longer a window.
  EXPECT_EQ(DialogBoxParamW(instance, MAKEINTRESOURCEW(999), nullptr, TestDialogProc, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  HWND gone = Create(WS_POPUP, 0, 0, 1, 1);
  DestroyWindow(gone);
  SetLastError(0);
  EXPECT_EQ(DialogBoxParamW(instance, MAKEINTRESOURCEW(kAboutDialog), gone, TestDialogProc, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // Neither failure may get as far as calling the dialog procedure.
  EXPECT_TRUE(DialogLog().empty());
  HWND plain = Create(WS_POPUP, 0, 0, 1, 1);
  EXPECT_FALSE(EndDialog(plain, 1)) << "not a dialog";
}

}  // namespace
}  // namespace nubo::win32::testing
