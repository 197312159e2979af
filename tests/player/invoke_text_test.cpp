// The control's own reading and writing of invoke texts and answer forms.
#include "platform/player/invoke_text.h"

#include <gtest/gtest.h>

namespace nubo::player {
namespace {

// Checks the markup of invoke requests and answers in both directions. BuildInvokeRequest escapes
// a name and its arguments, ParseInvokeRequest turns such text back into strings, and
// DecodeXmlEntities is tested alone for the character references. WrapStringValue and
// ParseReturnValue are the matching pair for answers, where null must stay distinct from an empty
// string. The table tests fill their output variables with marker values before a parse, so a
// written result can be told from an untouched one.
TEST(InvokeTextBuild, EscapesTextAndTheNameAttribute) {
  struct Row {
    std::u16string name;
    Strings arguments;
    std::u16string expected;
  };
  const Row rows[] = {
      {u"createComplete", {}, u"<invoke name=\"createComplete\" returntype=\"xml\"><arguments></arguments></invoke>"},
      {u"Resize",
       {u"800", u""},
       u"<invoke name=\"Resize\" returntype=\"xml\"><arguments><string>800</string><string></string></arguments>"
       u"</invoke>"},
      {u"a\"b<&>",
       {u"x&y", u"<tag>", u"say \"hi\""},
       u"<invoke name=\"a&quot;b&lt;&amp;&gt;\" returntype=\"xml\"><arguments><string>x&amp;y</string>"
       u"<string>&lt;tag&gt;</string><string>say \"hi\"</string></arguments></invoke>"},
  };
  // Double quotes are escaped in the name, since they would end the attribute, but stay bare
  // inside a string element: say "hi" comes out unchanged.
  for (const Row& row : rows) EXPECT_EQ(BuildInvokeRequest(row.name, row.arguments), row.expected);
}

TEST(InvokeTextDecode, NamedAndNumericReferences) {
  struct Row {
    std::u16string in;
    std::u16string out;
  };
  // Decimal 65 gives A and hexadecimal 42 gives B, while 1F600 lies above FFFF and becomes two
  // char16_t units. Zero, the surrogate D800 and 110000, one past the last code point, are not
  // allowed in XML text, so those references stay as written.
  const Row rows[] = {
      {u"a&amp;b", u"a&b"},
      {u"&lt;&gt;&quot;&apos;", u"<>\"'"},
      {u"&#65;&#x42;&#x1F600;", u"AB\U0001F600"},
      {u"&amp;amp;", u"&amp;"},  // decoded once only
      // Not well formed: kept as written.
      {u"a & b", u"a & b"},
      {u"&unknown;", u"&unknown;"},
      {u"&#;&#x;&#xZZ;&#0;", u"&#;&#x;&#xZZ;&#0;"},
      {u"&#xD800;", u"&#xD800;"},
      {u"&#x110000;", u"&#x110000;"},
      {u"&amp", u"&amp"},
      {u"&am&amp;", u"&am&"},  // a reference ends at the first character it cannot hold
      {u"&#6 5;&a-b;", u"&#6 5;&a-b;"},
  };
  for (const Row& row : rows) EXPECT_EQ(DecodeXmlEntities(row.in), row.out);
}

TEST(InvokeTextParse, RequestsTheShellSends) {
  struct Row {
    std::u16string request;
    std::u16string name;
    Strings arguments;
  };
  // Arguments come back as plain text whatever their element: number 5 becomes "5", true and false
  // become their tag names, and null, undefined and an empty string all become "". Attribute
  // order, either quote style and white space between elements make no difference.
  const Row rows[] = {
      {u"<invoke name=\"f\" returntype=\"xml\"><arguments></arguments></invoke>", u"f", {}},
      {u"<invoke name=\"f\" returntype=\"xml\"><arguments><string>a</string><string></string></arguments></invoke>",
       u"f",
       {u"a", u""}},
      {u"<invoke name=\"a&amp;b\" returntype=\"xml\"><arguments><string>x&lt;y&#33;</string></arguments></invoke>",
       u"a&b",
       {u"x<y!"}},
      {u"  <invoke returntype='xml' name='g'>\n <arguments>\n  <string>1</string>\n </arguments>\n</invoke>\n",
       u"g",
       {u"1"}},
      {u"<invoke name=\"h\" returntype=\"xml\"><arguments><number>5</number><true/><false/><null/><undefined/>"
       u"<string/></arguments></invoke>",
       u"h",
       {u"5", u"true", u"false", u"", u"", u""}},
      {u"<invoke name=\"e\" returntype=\"xml\"/>", u"e", {}},
      {u"<invoke name=\"e\" returntype=\"xml\"><arguments/></invoke>", u"e", {}},
      {u"<invoke name=\"\" returntype=\"xml\"><arguments></arguments></invoke>", u"", {}},
  };
  for (const Row& row : rows) {
    std::u16string name = u"unset";
    // The stale entry must be gone after the parse, which shows that the list is replaced and not
    // appended to.
    Strings arguments{u"stale"};
    ASSERT_TRUE(ParseInvokeRequest(row.request, &name, &arguments));
    EXPECT_EQ(name, row.name);
    EXPECT_EQ(arguments, row.arguments);
  }
}

TEST(InvokeTextParse, RefusesWhatIsNotAnInvokeRequest) {
  // A missing name attribute is refused here, while an empty one is accepted in the table of good
  // requests.
  const std::u16string rows[] = {
      u"",
      u"Resize 800 600",
      u"<call name=\"f\"></call>",
      u"<invoke returntype=\"xml\"><arguments></arguments></invoke>",              // no name
      u"<invoke name=\"f\" returntype=\"xml\"><arguments></arguments>",            // not closed
      u"<invoke name=\"f\"><arguments><string>a</arguments></invoke>",             // argument not closed
      u"<invoke name=\"f\"><arguments><string>a<b</string></arguments></invoke>",  // raw '<'
      u"<invoke name=\"f\"><arguments><object></object></arguments></invoke>",
      u"<invoke name=\"f\"></invoke>trailing",
      u"<invoke name=\"f></invoke>",
  };
  for (const auto& request : rows) {
    std::u16string name = u"unset";
    Strings arguments;
    EXPECT_FALSE(ParseInvokeRequest(request, &name, &arguments)) << std::string(request.begin(), request.end());
    // A refused request must leave the caller's name alone, even when the name was readable before
    // the error, as in the row with the unclosed argument.
    EXPECT_EQ(name, u"unset");
  }
}

// The values mix each character that needs escaping with an empty argument, an accented letter and
// a surrogate pair, so a mismatch between the escaping and decoding rules shows up as a changed
// string.
TEST(InvokeTextParse, ReadsBackWhatItBuilds) {
  const std::u16string name = u"n\"&<>";
  const Strings arguments = {u"", u"a&b", u"<x>", u"'\"", u"\u00e9\U0001F600"};
  std::u16string parsedName;
  Strings parsedArguments;
  ASSERT_TRUE(ParseInvokeRequest(BuildInvokeRequest(name, arguments), &parsedName, &parsedArguments));
  EXPECT_EQ(parsedName, name);
  EXPECT_EQ(parsedArguments, arguments);
}

TEST(ReturnValues, AnswerForms) {
  struct Row {
    std::u16string text;
    // An empty optional stands for null or undefined, and an optional holding "" for an empty
    // string element.
    std::optional<std::u16string> value;
  };
  const Row rows[] = {
      {u"<string>true</string>", u"true"},
      {u"<string></string>", u""},
      {u"<string/>", u""},
      {u"<string>a&lt;b &amp; c</string>", u"a<b & c"},
      {u" <string>x</string>\n", u"x"},
      {u"<number>42</number>", u"42"},
      {u"<true/>", u"true"},
      {u"<false/>", u"false"},
      {u"<null/>", std::nullopt},
      {u"<undefined/>", std::nullopt},
  };
  for (const Row& row : rows) {
    // Starting from a value proves that null and undefined actively reset the optional.
    std::optional<std::u16string> value = u"unset";
    ASSERT_TRUE(ParseReturnValue(row.text, &value)) << std::string(row.text.begin(), row.text.end());
    EXPECT_EQ(value, row.value);
  }
  // An answer must be exactly one complete element: bare text and a second element after the first
  // are both refused. An empty number is refused too, although an empty string is valid.
  for (const std::u16string bad : {u"", u"true", u"<string>a", u"<string>a<b</string>", u"<string>a</string><x/>",
                                   u"<number></number>", u"<array></array>"}) {
    std::optional<std::u16string> value = u"unset";
    EXPECT_FALSE(ParseReturnValue(bad, &value)) << std::string(bad.begin(), bad.end());
    EXPECT_EQ(value, u"unset");
  }
}

TEST(ReturnValues, WrappedStringsAreEscapedAndReadBack) {
  EXPECT_EQ(WrapStringValue(u"a<b&c>\"d\""), u"<string>a&lt;b&amp;c&gt;\"d\"</string>");
  std::optional<std::u16string> value;
  // The wrapped text is fed straight to the parser, so both sides must agree on the escapes.
  ASSERT_TRUE(ParseReturnValue(WrapStringValue(u"a<b&c>"), &value));
  EXPECT_EQ(value, u"a<b&c>");
}

}  // namespace
}  // namespace nubo::player
