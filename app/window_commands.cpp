/*
 * Turns named calls from the movie into posted messages and carries them out later. OnHostCall
 * maps the name to a code and posts it; MainWindowProc passes the message to ExecuteWindowCommand,
 * which acts on the shared appWindow record, mostly through the geometry functions. Resize is the
 * one command with data, and the ownership of its copied call travels with the message.
 */
#include "app/window_commands.h"

#include <climits>
#include <memory>

#include "app/app_window.h"
#include "app/process_state.h"
#include "app/window_geometry.h"
#include "platform/win32/user.h"

namespace {

struct NamedCommand {
  const char16_t* name;
  WindowCommand code;
};

// A new command needs a row here, a WindowCommand value and a case in ExecuteWindowCommand. A name
// without a row becomes Other, which is posted and then does nothing.
constexpr NamedCommand kCommands[] = {
    {u"Close", WindowCommand::Close},       {u"Minimize", WindowCommand::Minimize},
    {u"Maximize", WindowCommand::Maximize}, {u"FullScreen", WindowCommand::FullScreen},
    {u"Restore", WindowCommand::Restore},   {u"StartMove", WindowCommand::StartMove},
    {u"TopMost", WindowCommand::TopMost},   {u"Normal", WindowCommand::Normal},
    {u"Center", WindowCommand::Center},     {u"Resize", WindowCommand::Resize},
    {u"Restart", WindowCommand::Restart},
};

void RunResize(const ExternalCall& call) {
  if (call.arguments.size() != 2) return;
  ResizeWindow(ParseDecimal(call.arguments[0]), ParseDecimal(call.arguments[1]));
}

void SetTopMost(AppWindow& record, HWND band) {
  // Full screen has already put the window in the topmost band; a Normal command let through here
  // would take it out again.
  if (record.fullScreen) return;
  SetWindowPos(record.window, band, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
}

}  // namespace

WindowCommand WindowCommandFromName(const std::u16string& name) {
  for (const NamedCommand& entry : kCommands) {
    if (name == entry.name) return entry.code;
  }
  return WindowCommand::Other;
}

bool OnHostCall(void* userData, ExternalCall& call) {
  if (userData == nullptr) return false;
  WindowCommand code = WindowCommandFromName(call.name);
  if (code == WindowCommand::Resize) {
    // The message runs after this callback has returned, so it cannot point at the caller's call.
    // If posting fails, the unique_ptr frees the copy.
    auto copy = std::make_unique<ExternalCall>(call);
    if (PostMessageW(mainWindow, WM_WINDOW_COMMAND, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(copy.get()))) {
      copy.release();  // the message owns it now
    }
  } else {
    PostMessageW(mainWindow, WM_WINDOW_COMMAND, static_cast<WPARAM>(code), 0);
  }
  return true;
}

bool ExecuteWindowCommand(WPARAM code, LPARAM call) {
  // The Resize copy belongs to the message whatever happens to the command.
  std::unique_ptr<ExternalCall> resizeCall(
      code == static_cast<WPARAM>(WindowCommand::Resize) ? reinterpret_cast<ExternalCall*>(call) : nullptr);
  if (code == static_cast<WPARAM>(WindowCommand::Close)) {
    if (appWindow != nullptr) {
      // Deletes the container the Close call came from, which is why the command has to be posted
      // and not run inside the movie's call.
      delete appWindow;
      appWindow = nullptr;
    }
    // The loop ends when it reaches this message, and the 0 in wParam becomes the exit code.
    PostMessageW(mainWindow, WM_QUIT, 0, 0);
    return true;
  }
  // Commands still queued behind Close find no record and are dropped; a Resize among them has its
  // copy freed by resizeCall.
  if (appWindow == nullptr) return true;
  AppWindow& record = *appWindow;
  switch (static_cast<WindowCommand>(code)) {
    case WindowCommand::Minimize:
      if (!record.fullScreen) ShowWindow(record.window, SW_MINIMIZE);
      break;
    case WindowCommand::Maximize:
      MaximizeToWorkArea();
      break;
    case WindowCommand::FullScreen:
      SetFullScreen(true);
      break;
    case WindowCommand::Restore:
      SetFullScreen(false);
      break;
    case WindowCommand::StartMove:
      StartMove();
      break;
    case WindowCommand::TopMost:
      SetTopMost(record, HWND_TOPMOST);
      break;
    case WindowCommand::Normal:
      SetTopMost(record, HWND_NOTOPMOST);
      break;
    case WindowCommand::Center:
      CenterWindow();
      break;
    case WindowCommand::Resize:
      if (resizeCall) RunResize(*resizeCall);
      break;
    case WindowCommand::Restart:
      // Sets only a flag; the program runs on until something else ends the message loop.
      updatePending = true;
      break;
    default:
      break;
  }
  return true;
}

// For example, " -12px" gives -12 and "abc" gives 0.
int ParseDecimal(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Held at 2147483648, one above INT_MAX, after each digit, so a long run of digits cannot
    // overflow and "-2147483648" still comes out exactly.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  // Catches the positive side: "99999999999" was held at 2147483648 and becomes 2147483647.
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}
