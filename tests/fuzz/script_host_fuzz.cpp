// Any text as a script for the stand-in script host, run against a host that only records: it
// must end, act at most once per line, and report its errors consistently.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "platform/scripthost/vbscript.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/recording_script_host.h"

namespace {

size_t LineCount(std::string_view text) {
  size_t lines = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    pos = end;
    if (pos < text.size()) pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    ++lines;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first byte decides how often the host fails, so both paths of every action get run.
  nubo::test::RecordingScriptHost host(size ? data[0] % 4 : 0);
  host.existsMark = '+';  // a path ending in "+" exists
  std::ostringstream diagnostics;
  const nubo::scripthost::ScriptResult result = nubo::scripthost::RunScript(text, host, &diagnostics, "fuzz.vbs");

  const size_t lines = LineCount(text);
  FUZZ_CHECK(host.actions.size() <= lines, "%zu actions from %zu lines", host.actions.size(), lines);
  FUZZ_CHECK(result.errors.size() <= result.errorCount, "kept %zu of %zu errors", result.errors.size(),
             result.errorCount);
  FUZZ_CHECK(result.errors.size() <= nubo::scripthost::ScriptResult::kMaxKeptErrors, "kept %zu errors",
             result.errors.size());
  size_t previous = 0;
  for (const nubo::scripthost::ScriptError& error : result.errors) {
    FUZZ_CHECK(error.line > previous && error.line <= lines, "error on line %zu after %zu of %zu", error.line, previous,
               lines);
    previous = error.line;
  }
  // The script stops at the first error not skipped, and only there.
  const bool stopped =
      !result.errors.empty() && !result.errors.back().skipped && result.errors.size() == result.errorCount;
  FUZZ_CHECK((result.exitCode == 1) == stopped, "exit code %d, errors %zu", result.exitCode, result.errorCount);
  return 0;
}
