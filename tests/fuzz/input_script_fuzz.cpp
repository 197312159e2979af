// Any text as an input script (NUBO_INPUT): every non-blank, non-comment line becomes one step or
// one error, in line order, with a line number inside the text; a step's fields stay in range.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/win32/input_script.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  nubo::win32::desktop::InputScript script = nubo::win32::desktop::ParseInputScript(text);
  size_t lines = 1, counted = 0;
  for (size_t start = 0;;) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string_view::npos && line[first] != '#') ++counted;
    if (end == std::string_view::npos) break;
    start = end + 1;
    ++lines;
  }
  FUZZ_CHECK(script.lines.size() + script.errors.size() <= counted, "%zu steps and %zu errors from %zu lines",
             script.lines.size(), script.errors.size(), counted);
  int previous = 0;
  for (const nubo::win32::desktop::ScriptLine& step : script.lines) {
    FUZZ_CHECK(step.line > previous && static_cast<size_t>(step.line) <= lines, "step at line %d after %d of %zu",
               step.line, previous, lines);
    previous = step.line;
    using Kind = nubo::win32::desktop::ScriptLine::Kind;
    if (step.kind == Kind::Wait) FUZZ_CHECK(step.x >= 0, "a wait of %d ms", step.x);
    if (step.kind == Kind::Key) FUZZ_CHECK(!step.keys.empty() && step.keys.size() <= 8, "%zu keys", step.keys.size());
    for (int key : step.keys) FUZZ_CHECK(key > 0 && key < 256, "virtual key %d", key);
  }
  return 0;
}
