// Any name and arguments (every UTF-16 unit allowed) through the invoke text and back, both ways
// the text travels: the shell's request read by the shell's codec and by the control, and the
// control's request read by the shell's codec. Each must give them back exactly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/invoke_xml.h"
#include "platform/player/invoke_text.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_text.h"

namespace {

std::string DumpAll(const std::u16string& name, const std::vector<std::u16string>& arguments) {
  std::string out = fuzz_text::Dump(name);
  for (const std::u16string& argument : arguments) out += " | " + fuzz_text::Dump(argument);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::u16string> pieces = fuzz_text::Pieces(data, size);
  const std::u16string name = pieces.front();
  const std::vector<std::u16string> arguments(pieces.begin() + 1, pieces.end());

  // Shell to shell.
  const std::u16string request = BuildInvokeXml(name, arguments);
  std::vector<std::u16string> parsed;
  ParseInvokeArguments(request, parsed);
  FUZZ_CHECK(ParseInvokeName(request) == name && parsed == arguments, "sent %s, read %s",
             DumpAll(name, arguments).c_str(), DumpAll(ParseInvokeName(request), parsed).c_str());

  // The shell's call read by the control; the control refuses a request without a name.
  std::u16string controlName;
  nubo::player::Strings controlArguments;
  const bool read = nubo::player::ParseInvokeRequest(request, &controlName, &controlArguments);
  if (!name.empty()) {
    FUZZ_CHECK(read && controlName == name && controlArguments == arguments, "shell sent %s, control read %s",
               DumpAll(name, arguments).c_str(), read ? DumpAll(controlName, controlArguments).c_str() : "nothing");
  }

  // The movie's call built by the control, read by the shell.
  const std::u16string fromMovie = nubo::player::BuildInvokeRequest(name, arguments);
  std::vector<std::u16string> shellArguments;
  ParseInvokeArguments(fromMovie, shellArguments);
  FUZZ_CHECK(ParseInvokeName(fromMovie) == name && shellArguments == arguments, "control sent %s, shell read %s",
             DumpAll(name, arguments).c_str(), DumpAll(ParseInvokeName(fromMovie), shellArguments).c_str());
  return 0;
}
