// Any text as the control reads it: a request in CallFunction, a value given with SetReturnValue.
// Whatever the control accepts must come back the same through the control's own writer; and the
// same bytes as a movie's engine string make the request their conversion makes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/player/invoke_text.h"
#include "platform/player/script_text.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = fuzz_text::Utf16(data, size);

  std::u16string name;
  nubo::player::Strings arguments;
  if (nubo::player::ParseInvokeRequest(text, &name, &arguments)) {
    std::u16string again;
    nubo::player::Strings againArguments;
    const std::u16string rebuilt = nubo::player::BuildInvokeRequest(name, arguments);
    FUZZ_CHECK(nubo::player::ParseInvokeRequest(rebuilt, &again, &againArguments) && again == name &&
                   againArguments == arguments,
               "read %s, rebuilt as %s", fuzz_text::Dump(name).c_str(), fuzz_text::Dump(rebuilt).c_str());
  }

  std::optional<std::u16string> value;
  if (nubo::player::ParseReturnValue(text, &value) && value) {
    std::optional<std::u16string> again;
    FUZZ_CHECK(nubo::player::ParseReturnValue(nubo::player::WrapStringValue(*value), &again) && again == value,
               "value %s did not come back", fuzz_text::Dump(*value).c_str());
  }

  const std::u16string decoded = nubo::player::DecodeXmlEntities(text);
  FUZZ_CHECK(decoded.size() <= text.size(), "decoding made %zu units of %zu", decoded.size(), text.size());

  // The same bytes as a movie's engine string: the one-pass request is the converted text's.
  const nubo::player::EngineText engine{std::string_view(reinterpret_cast<const char*>(data), size)};
  const nubo::player::EngineText engineArguments[] = {engine, {}};
  const BSTR request = nubo::player::BuildInvokeRequestBstr(engine, engineArguments);
  const std::u16string converted = nubo::player::Utf16FromCesu(engine.bytes);
  const std::u16string expected = nubo::player::BuildInvokeRequest(converted, {converted, u""});
  const bool same = request && std::u16string(request, SysStringLen(request)) == expected;
  SysFreeString(request);
  FUZZ_CHECK(same, "the request from engine bytes %s differs", fuzz_text::Dump(converted).c_str());
  return 0;
}
