// The control's side of the invoke text: the requests it builds for ExternalInterface.call, the
// requests it reads in CallFunction, and the answer forms of SetReturnValue and CallFunction.
//
// Unlike a delimiter scanner, the control reads these texts as the XML they are: it escapes what it
// puts in (& < > in text, and " too in attribute values) and decodes the five named references
// and numeric ones (&#65; &#x41;) in what it reads; a reference that is not well formed stays as
// written.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/player/movie.h"
#include "platform/player/script_text.h"
#include "platform/win32/com.h"

namespace nubo::player {

// & < > escaped; with inAttribute, " as well.
std::u16string EscapeXmlText(const std::u16string& text, bool inAttribute);

// Decodes &amp; &lt; &gt; &quot; &apos; &#NN; &#xHH; (a numeric reference must name a Unicode
// scalar value other than 0); anything else is kept unchanged.
std::u16string DecodeXmlEntities(const std::u16string& text);

// <invoke name="N" returntype="xml"><arguments><string>a</string>...</arguments></invoke>
std::u16string BuildInvokeRequest(const std::u16string& name, const Strings& arguments);
// The same request as the BSTR the FlashCall event carries, made in one allocation; none when it
// is too long for a BSTR or there is no memory for it.
BSTR BuildInvokeRequestBstr(const std::u16string& name, const Strings& arguments);

// The same from the engine's strings, converted as Utf16FromCesu converts them while they are
// escaped: a movie's call goes from the engine into the event's text in one pass.
BSTR BuildInvokeRequestBstr(EngineText name, std::span<const EngineText> arguments);

// Reads an invoke request. Arguments are <string>, <number>, <true/>, <false/>, <null/> and
// <undefined/> elements, each handed to the movie as text ("true", "false", "" for the last two).
// False for anything else, or for text that is not an invoke element with a name.
bool ParseInvokeRequest(const std::u16string& request, std::u16string* name, Strings* arguments);

// <string>escaped value</string>
std::u16string WrapStringValue(const std::u16string& value);

// Reads the value the shell gives with SetReturnValue: <string>text</string> (or <string/>),
// <number>n</number>, <true/>, <false/> give that text; <null/> and <undefined/> give none.
// False when the text is none of these.
bool ParseReturnValue(const std::u16string& text, std::optional<std::u16string>* value);

}  // namespace nubo::player
