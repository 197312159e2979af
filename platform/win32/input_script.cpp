// Input scripts (input_script.h): parsing, and running one line at a time on a thread's loop.
#include "platform/win32/input_script.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/win32/keyboard_layout.h"
#include "platform/win32/user_state.h"
#include "platform/win32/utf.h"

namespace nubo::win32::desktop {
namespace {

using nubo::win32::user::Clock;

// The one script in progress, tied to the thread whose message loop runs it. There is a single
// Runner for the process, so putting a new one in place drops whatever was left of the old.
struct Runner {
  DWORD threadId = 0;
  InputScript script;
  // Index of the next line to run. When it equals the number of lines the script is finished,
  // though the Runner stays in place.
  size_t next = 0;
  // The next line may not run before this moment. Only a wait line moves it on; the others leave
  // it in the past.
  Clock::time_point due{};
};

// Guarded by StateLock().
std::optional<Runner>& TheRunner() {
  // Allocated once and never deleted, so no static destructor can remove it while another thread
  // still uses it at exit.
  static auto* runner = new std::optional<Runner>;
  return *runner;
}

// Guarded by StateLock() too. Once true, NUBO_INPUT is not looked at again.
bool g_environmentRead = false;

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words are views into the line, so the text behind it must outlive them. A line of blanks
// alone gives an empty list.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && Blank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !Blank(line[i])) ++i;
    // Blanks at the end of the line leave i equal to start, which would otherwise add an empty
    // word.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Takes the word only when all of it is a number: "-5" passes, while "12px", "+5" and values
// beyond int fail. *value may have been written even when the answer is false, as "12px" leaves 12
// there.
bool Number(std::string_view word, int* value) {
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), *value);
  return error == std::errc() && end == word.data() + word.size();
}

bool Button(std::string_view word, MouseButton* button) {
  if (word == "left") *button = MouseButton::Left;
  else if (word == "right") *button = MouseButton::Right;
  else if (word == "middle") *button = MouseButton::Middle;
  else return false;
  return true;
}

// Changes ASCII letters only, whatever the locale, so the bytes of longer UTF-8 characters pass
// through untouched.
std::string Lower(std::string_view word) {
  std::string out(word);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A named key; single characters go through the layout.
bool NamedKey(std::string_view name, std::vector<int>* keys) {
  static const struct {
    const char* name;
    int key;
  } kNames[] = {{"enter", VK_RETURN},    {"return", VK_RETURN},  {"escape", VK_ESCAPE},    {"esc", VK_ESCAPE},
                {"tab", VK_TAB},         {"backspace", VK_BACK}, {"space", VK_SPACE},      {"delete", VK_DELETE},
                {"del", VK_DELETE},      {"insert", VK_INSERT},  {"home", VK_HOME},        {"end", VK_END},
                {"pageup", VK_PRIOR},    {"pagedown", VK_NEXT},  {"left", VK_LEFT},        {"right", VK_RIGHT},
                {"up", VK_UP},           {"down", VK_DOWN},      {"shift", VK_SHIFT},      {"ctrl", VK_CONTROL},
                {"control", VK_CONTROL}, {"alt", VK_MENU},       {"capslock", VK_CAPITAL}, {"plus", VK_OEM_PLUS}};
  std::string lower = Lower(name);
  for (const auto& entry : kNames) {
    if (lower == entry.name) {
      keys->push_back(entry.key);
      return true;
    }
  }
  // "f1" to "f24", so "f5" becomes VK_F1 + 4. A lone "f" is too short for this and goes on to the
  // character lookup; "f25" goes on as well and fails there for its length.
  if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
    int n = 0;
    if (Number(std::string_view(lower).substr(1), &n) && n >= 1 && n <= 24) {
      keys->push_back(VK_F1 + n - 1);
      return true;
    }
  }
  // Looks up the name as written, not its lower-case form, because the case can decide whether
  // Shift is needed.
  std::u16string character = Utf16FromUtf8(name);
  // One UTF-16 unit exactly: an unknown longer name ends here, and so does a character that needs
  // a surrogate pair.
  if (character.size() != 1) return false;
  std::optional<user::KeyStroke> stroke = user::KeyOfCharacter(character[0]);
  if (!stroke) return false;
  // Shift goes in ahead of the key so that it is already down when the key is pressed, and only
  // once: "shift+?" has it from the chord already.
  if (stroke->shift && std::find(keys->begin(), keys->end(), VK_SHIFT) == keys->end()) keys->push_back(VK_SHIFT);
  keys->push_back(stroke->virtualKey);
  return true;
}

// "alt+shift+/": the modifiers, then the key ("+" itself is the key "plus").
bool KeyChord(std::string_view chord, std::vector<int>* keys, std::string* why) {
  for (;;) {
    size_t plus = chord.find('+');
    // A plus sign at the very end is no separator. "ctrl++" takes off "ctrl+" and leaves "+" for
    // NamedKey, while "+a" yields an empty modifier, which is refused below.
    if (plus == std::string_view::npos || plus + 1 >= chord.size()) break;
    std::string modifier = Lower(chord.substr(0, plus));
    int key = modifier == "alt"                             ? VK_MENU
              : modifier == "ctrl" || modifier == "control" ? VK_CONTROL
              : modifier == "shift"                         ? VK_SHIFT
                                                            : 0;
    if (key == 0) {
      *why = "unknown modifier '" + modifier + "'";
      return false;
    }
    // Compares key codes, not spellings, so "ctrl+control+s" counts as a repeat too.
    if (std::find(keys->begin(), keys->end(), key) != keys->end()) {
      *why = "modifier '" + modifier + "' given twice";
      return false;
    }
    keys->push_back(key);
    chord.remove_prefix(plus + 1);
  }
  if (!NamedKey(chord, keys)) {
    *why = "unknown key '" + std::string(chord) + "'";
    return false;
  }
  return true;
}

// One line into *out; false with the reason when it is bad.
bool ParseLine(std::string_view text, ScriptLine* out, std::string* why) {
  std::vector<std::string_view> w = Words(text);
  // Needs at least one word in the text; ParseInputScript skips blank lines before calling.
  std::string_view command = w[0];
  auto wrongCount = [&](const char* form) {
    *why = std::string("expected \"") + form + "\"";
    return false;
  };
  // Reads w[at] and w[at + 1] unchecked, so the word count has to be checked first.
  auto coordinates = [&](size_t at) {
    if (!Number(w[at], &out->x) || !Number(w[at + 1], &out->y)) {
      *why = "coordinates must be whole numbers";
      return false;
    }
    return true;
  };
  if (command == "move") {
    out->kind = ScriptLine::Kind::Move;
    if (w.size() != 3) return wrongCount("move X Y");
    return coordinates(1);
  }
  if (command == "down" || command == "up") {
    out->kind = command == "down" ? ScriptLine::Kind::Down : ScriptLine::Kind::Up;
    if (w.size() > 2) return wrongCount(command == "down" ? "down [BUTTON]" : "up [BUTTON]");
    // Without a second word the button stays at ScriptLine's default, Left.
    if (w.size() == 2 && !Button(w[1], &out->button)) {
      *why = "unknown button '" + std::string(w[1]) + "'";
      return false;
    }
    return true;
  }
  if (command == "click") {
    out->kind = ScriptLine::Kind::Click;
    if (w.size() != 3 && w.size() != 4) return wrongCount("click X Y [BUTTON]");
    if (!coordinates(1)) return false;
    if (w.size() == 4 && !Button(w[3], &out->button)) {
      *why = "unknown button '" + std::string(w[3]) + "'";
      return false;
    }
    return true;
  }
  if (command == "wheel") {
    out->kind = ScriptLine::Kind::Wheel;
    if (w.size() != 2) return wrongCount("wheel DY");
    // The limits also keep the later multiplication by WHEEL_DELTA well inside an int.
    if (!Number(w[1], &out->y) || out->y < -1000 || out->y > 1000) {
      *why = "DY must be a whole number of notches";
      return false;
    }
    return true;
  }
  if (command == "key") {
    out->kind = ScriptLine::Kind::Key;
    if (w.size() != 2) return wrongCount("key NAME");
    return KeyChord(w[1], &out->keys, why);
  }
  if (command == "text") {
    out->kind = ScriptLine::Kind::Text;
    // The command is the first word, so the first "text" found is the command itself, even on an
    // indented line. With "text  hi" one space is skipped and " hi" is typed. "text " leaves
    // nothing and is refused.
    size_t at = text.find("text") + 4;
    if (at < text.size()) ++at;  // the one separator; the rest is typed as it stands
    out->text = Utf16FromUtf8(text.substr(std::min(at, text.size())));
    if (out->text.empty()) return wrongCount("text STRING");
    return true;
  }
  if (command == "wait") {
    out->kind = ScriptLine::Kind::Wait;
    if (w.size() != 2) return wrongCount("wait MS");
    if (!Number(w[1], &out->x) || out->x < 0) {
      *why = "MS must be a whole number of milliseconds, 0 or more";
      return false;
    }
    return true;
  }
  if (command == "capture") {
    out->kind = ScriptLine::Kind::Capture;
    if (w.size() != 2) return wrongCount("capture FILE.png");
    // The path is a single word, so a file name with a space in it fails the count above.
    out->path = std::string(w[1]);
    return true;
  }
  *why = "unknown command '" + std::string(command) + "'";
  return false;
}

// Releases in the reverse order of pressing, so modifiers are down for the whole stroke: alt,
// shift, / down, then /, shift, alt up.
void Stroke(const std::vector<int>& keys) {
  for (int key : keys) PressKey(key);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) ReleaseKey(*it);
}

// Gets one UTF-16 unit at a time, so a character made of a surrogate pair arrives as two calls.
void TypeCharacter(char16_t c) {
  if (std::optional<user::KeyStroke> stroke = user::KeyOfCharacter(c)) {
    std::vector<int> keys;
    if (stroke->shift) keys.push_back(VK_SHIFT);
    keys.push_back(stroke->virtualKey);
    Stroke(keys);
    return;
  }
  // Beyond the layout: the character alone, as an input method hands it over.
  HWND focus = GetFocus();
  if (focus) PostChar(focus, c);
}

// Carries out one parsed line. RunInputScriptLine calls it with StateLock() released.
void Run(const ScriptLine& line) {
  switch (line.kind) {
    case ScriptLine::Kind::Move:
      MoveMouse(line.x, line.y);
      break;
    case ScriptLine::Kind::Down:
      PressButton(line.button);
      break;
    case ScriptLine::Kind::Up:
      ReleaseButton(line.button);
      break;
    case ScriptLine::Kind::Click:
      MoveMouse(line.x, line.y);
      PressButton(line.button);
      ReleaseButton(line.button);
      break;
    case ScriptLine::Kind::Wheel:
      // The script counts notches towards the user as positive, the wheel message counts them as
      // negative, so "wheel 2" turns by -2 * WHEEL_DELTA.
      TurnWheel(-line.y * WHEEL_DELTA);
      break;
    case ScriptLine::Kind::Key:
      Stroke(line.keys);
      break;
    case ScriptLine::Kind::Text:
      for (char16_t c : line.text) TypeCharacter(c);
      break;
    // Nothing to do: RunInputScriptLine has already moved the due time.
    case ScriptLine::Kind::Wait:
      break;
    case ScriptLine::Kind::Capture:
      if (!CaptureScreen(line.path)) std::fprintf(stderr, "input script line %d: capture failed\n", line.line);
      break;
  }
}

void ReportErrors(const InputScript& script, const std::string& name) {
  for (const std::string& error : script.errors)
    std::fprintf(stderr, "%s: %s (skipped)\n", name.c_str(), error.c_str());
  std::fflush(stderr);
}

// NUBO_INPUT, read once: the first thread to wait for messages runs it.
void ClaimEnvironmentScript(DWORD threadId) {
  if (g_environmentRead) return;
  // Set before the file is opened, so a missing or unreadable script is reported once and not on
  // every pass of the loop.
  g_environmentRead = true;
  const char* path = std::getenv("NUBO_INPUT");
  if (path == nullptr || *path == 0) return;
  std::ifstream file(path, std::ios::binary);
  std::string name = std::string("NUBO_INPUT ") + path;
  if (!file) {
    std::fprintf(stderr, "%s: cannot read the input script\n", name.c_str());
    return;
  }
  std::ostringstream text;
  text << file.rdbuf();
  InputScript script = ParseInputScript(text.str());
  ReportErrors(script, name);
  // Due at once, so the call that claims the script can also run its first line.
  TheRunner() = Runner{threadId, std::move(script), 0, Clock::now()};
}

}  // namespace

InputScript ParseInputScript(std::string_view text) {
  InputScript script;
  size_t start = 0;
  // Counts every line, blank ones and comments included, so the numbers in messages match the
  // file.
  for (int number = 1;; ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Words() would skip the carriage return, but a text line uses the raw line and would type it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> words = Words(line);
    // Looks at the first word only: an indented comment is skipped, while "text #1" still types
    // "#1".
    if (!words.empty() && words[0][0] != '#') {
      ScriptLine parsed;
      parsed.line = number;
      std::string why;
      if (ParseLine(line, &parsed, &why)) {
        script.lines.push_back(std::move(parsed));
      } else {
        script.errors.push_back("line " + std::to_string(number) + ": " + why);
      }
    }
    // Reached for the last line with or without a newline after it. Text that ends in a newline
    // gives one more, empty line, which is skipped.
    if (end == text.size()) break;
    start = end + 1;
  }
  return script;
}

void StartInputScript(InputScript script) {
  user::Guard lock(user::StateLock());
  g_environmentRead = true;  // a script started by hand takes the place of NUBO_INPUT's
  // Reported before the script is moved into the Runner on the next line.
  ReportErrors(script, "input script");
  TheRunner() = Runner{GetCurrentThreadId(), std::move(script), 0, Clock::now()};
}

bool InputScriptRunning() {
  user::Guard lock(user::StateLock());
  const std::optional<Runner>& runner = TheRunner();
  // The index moves on before a line runs, so this is already false while the last line is being
  // carried out, or while a final wait is still passing.
  return runner && runner->threadId == GetCurrentThreadId() && runner->next < runner->script.lines.size();
}

}  // namespace nubo::win32::desktop

namespace nubo::win32::user {

bool RunInputScriptLine(Guard& lock, const ThreadQueue& queue, std::optional<Clock::time_point>* due) {
  using namespace nubo::win32::desktop;
  ClaimEnvironmentScript(queue.threadId);
  std::optional<Runner>& runner = TheRunner();
  // Nothing left for this thread: *due stays untouched, so the caller gets no time to wake for.
  if (!runner || runner->threadId != queue.threadId || runner->next >= runner->script.lines.size()) return false;
  Clock::time_point now = Clock::now();
  if (now < runner->due) {
    *due = runner->due;
    return false;
  }
  // Copied, because once the lock is dropped another script may replace the Runner. Moving the
  // index first keeps the line from running twice should Run lead back into the message loop.
  ScriptLine line = runner->script.lines[runner->next++];
  // A wait only sets the time: "wait 250" answers true now, and calls in the next 250 ms answer
  // false with *due set.
  if (line.kind == ScriptLine::Kind::Wait) runner->due = now + std::chrono::milliseconds(line.x);
  lock.unlock();
  Run(line);
  // The caller gets the lock back held, but the guarded state may have changed in the meantime.
  lock.lock();
  return true;
}

}  // namespace nubo::win32::user
