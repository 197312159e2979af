// Any text as a request from the movie: the codec's scan is checked against a plain reading of its
// rules (the raw text runs it cuts out), and what it decodes is checked against those runs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/invoke_xml.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_text.h"

namespace {

constexpr size_t npos = std::u16string::npos;

// The raw name run, or none: the text strictly between the first two double quotes.
bool RawName(const std::u16string& text, std::u16string* run) {
  const size_t q1 = text.find(u'"');
  if (q1 == npos) return false;
  const size_t q2 = text.find(u'"', q1 + 1);
  if (q2 == npos || q2 == q1 + 1) return false;
  *run = text.substr(q1 + 1, q2 - q1 - 1);
  return true;
}

// The raw argument runs, by the scan rules word for word.
std::vector<std::u16string> RawArguments(const std::u16string& text) {
  std::vector<std::u16string> runs;
  const size_t a = text.find(u"<arguments>");
  if (a == npos) return runs;
  size_t b = text.find(u'>', a + 1);
  if (b == npos) return runs;
  const size_t z = text.find(u"</arguments>");
  while (z == npos || (z > 0 && b < z - 1)) {
    const size_t d = text.find(u'>', b + 1);
    if (d == npos) break;
    const size_t e = text.find(u'<', d + 1);
    if (e == npos) break;
    runs.push_back(text.substr(d + 1, e - d - 1));
    b = text.find(u'>', e + 1);
    if (b == npos) break;
  }
  return runs;
}

// A decoded run: the run itself when it holds no '&', never longer than the run otherwise.
void CheckDecoded(const std::u16string& run, const std::u16string& decoded, const char* what) {
  if (run.find(u'&') == npos) {
    FUZZ_CHECK(decoded == run, "%s: run %s came out as %s", what, fuzz_text::Dump(run).c_str(),
               fuzz_text::Dump(decoded).c_str());
  } else {
    FUZZ_CHECK(decoded.size() <= run.size(), "%s: %s decoded longer: %s", what, fuzz_text::Dump(run).c_str(),
               fuzz_text::Dump(decoded).c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string request = fuzz_text::Utf16(data, size);

  const std::u16string name = ParseInvokeName(request);
  std::u16string rawName;
  if (RawName(request, &rawName)) {
    CheckDecoded(rawName, name, "name");
  } else {
    FUZZ_CHECK(name.empty(), "a name without two quotes: %s", fuzz_text::Dump(name).c_str());
  }

  std::vector<std::u16string> arguments{u"kept"};  // appended to, never cleared
  ParseInvokeArguments(request, arguments);
  const std::vector<std::u16string> runs = RawArguments(request);
  FUZZ_CHECK(arguments.size() == runs.size() + 1, "%zu arguments, the rules give %zu", arguments.size() - 1,
             runs.size());
  FUZZ_CHECK(arguments[0] == u"kept", "the list's earlier content was changed");
  for (size_t i = 0; i < runs.size(); ++i) CheckDecoded(runs[i], arguments[i + 1], "argument");
  return 0;
}
