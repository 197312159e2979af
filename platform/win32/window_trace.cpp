// The window trace: one JSON object per line for every visible change of a top-level window
// (fields and event names in desktop.h). Each line goes out with one append write, so another
// process reading the file sees whole lines. Without a file named, nothing is written.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/win32/desktop.h"
#include "platform/win32/display_backend.h"
#include "platform/win32/user_state.h"
#include "platform/win32/utf.h"

namespace nubo::win32::user {
namespace {

struct TraceState {
  std::mutex lock;
  bool overridden = false;  // SetWindowTraceFile was called since the last reset
  std::string path;         // the overriding path
  std::string openPath;
  int fd = -1;
};

TraceState& T() {
  static auto* state = new TraceState;
  return *state;
}

void CloseLocked(TraceState& t) {
  if (t.fd >= 0) ::close(t.fd);
  t.fd = -1;
  t.openPath.clear();
}

std::string TargetPath(const TraceState& t) {
  if (t.overridden) return t.path;
  const char* setting = std::getenv("NUBO_WINDOW_TRACE");
  return setting ? setting : "";
}

void AppendEscaped(std::string& out, const std::string& utf8) {
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
}

std::string Line(const char* event, const Window& window) {
  RECT r = ScreenRect(window);
  std::string line = "{\"event\":\"";
  line += event;
  line += "\",\"window\":" + std::to_string(reinterpret_cast<uintptr_t>(window.handle));
  line += ",\"class\":\"";
  AppendEscaped(line, Utf8FromUtf16(window.cls ? window.cls->name : std::u16string()));
  line += "\",\"title\":\"";
  AppendEscaped(line, Utf8FromUtf16(window.title));
  line += "\",\"x\":" + std::to_string(r.left) + ",\"y\":" + std::to_string(r.top);
  line += ",\"width\":" + std::to_string(r.right - r.left) + ",\"height\":" + std::to_string(r.bottom - r.top);
  line += std::string(",\"visible\":") + ((window.style & WS_VISIBLE) ? "true" : "false");
  line += std::string(",\"minimized\":") + ((window.style & WS_MINIMIZE) ? "true" : "false");
  line += std::string(",\"topmost\":") + ((window.exStyle & WS_EX_TOPMOST) ? "true" : "false");
  line += "}\n";
  return line;
}

}  // namespace

namespace {

void TellDisplay(const char* event, const Window& window) {
  display::WindowState state;
  state.handle = window.handle;
  state.owner = window.owner;
  state.title = Utf8FromUtf16(window.title);
  state.client = ClientOriginOnScreen(window);
  state.size = ClientSize(window);
  state.framed = (window.style & WS_CAPTION) == WS_CAPTION;
  state.visible = (window.style & WS_VISIBLE) != 0;
  state.minimized = (window.style & WS_MINIMIZE) != 0;
  state.topmost = (window.exStyle & WS_EX_TOPMOST) != 0;
  state.destroyed = std::string_view(event) == "destroyed";
  display::Current().WindowChanged(state);
}

}  // namespace

void TraceWindow(const char* event, const Window& window) {
  if (window.messageOnly) return;  // nothing anyone could see, on the desktop or in the trace
  TellDisplay(event, window);
  TraceState& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  std::string path = TargetPath(t);
  if (path.empty()) {
    CloseLocked(t);
    return;
  }
  if (t.fd < 0 || t.openPath != path) {
    CloseLocked(t);
    t.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (t.fd < 0) return;  // a trace that cannot be written never disturbs the program
    t.openPath = path;
  }
  std::string line = Line(event, window);
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(t.fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    left -= static_cast<size_t>(written);
  }
}

void ResetWindowTrace() {
  TraceState& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  CloseLocked(t);
  t.overridden = false;
  t.path.clear();
}

}  // namespace nubo::win32::user

namespace nubo::win32::desktop {

void SetWindowTraceFile(const std::string& hostPath) {
  auto& t = nubo::win32::user::T();
  std::lock_guard<std::mutex> guard(t.lock);
  nubo::win32::user::CloseLocked(t);
  t.overridden = true;
  t.path = hostPath;
}

}  // namespace nubo::win32::desktop
