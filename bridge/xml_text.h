// The XML text rules the player applies to the strings inside an invoke text: references are
// decoded after the scanner has cut a string out, and the special characters are escaped when a
// request is built, so every string crosses the bridge unchanged.
#pragma once

#include <string>

// Appends text[begin, end) to out with the five named references (&amp; &lt; &gt; &quot; &apos;)
// and the numeric ones (&#65; &#x41;) decoded. A '&' that does not start a well-formed reference
// to an XML character stays as it is.
void AppendXmlDecoded(std::u16string& out, const char16_t* begin, const char16_t* end);

// Appends text to out with '&', '<' and '>' escaped, and '"' as well when quote is true.
void AppendXmlEscaped(std::u16string& out, const std::u16string& text, bool quote);
