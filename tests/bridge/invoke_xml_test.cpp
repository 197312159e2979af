// The invoke codec: scanning, reference decoding, building and the round trip between them.
#include "bridge/invoke_xml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/xml_text.h"

namespace {

using Strings = std::vector<std::u16string>;

struct ParseCase {
  const char* what;
  std::u16string request;
  std::u16string name;
  Strings arguments;
};

// Name and arguments are read by two independent calls on the same text, so a request with a
// broken name can still give its arguments, and the other way round.
void ExpectParse(const ParseCase& c) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(ParseInvokeName(c.request), c.name);
  Strings arguments;
  ParseInvokeArguments(c.request, arguments);
  EXPECT_EQ(arguments, c.arguments);
}

// The inner text goes in unescaped, so a case can place stray markup, references or blanks exactly
// where the scanner will meet them.
std::u16string WithArguments(const std::u16string& inner) {
  return u"<invoke name=\"f\" returntype=\"xml\"><arguments>" + inner + u"</arguments></invoke>";
}

// The scanner pairs delimiters and does not read elements: from the last '>' it takes the next
// '>', then the next '<', and the text between is an argument; then it skips to the following '>'.
// In "<string>a<b>c</string>" the first round gives "a" and skips past "<b>". The second runs on
// to the '>' of "</string>" and finds '<' right behind it, giving "" and losing the "c".
TEST(InvokeParse, ScannerRules) {
  const ParseCase cases[] = {
      {"no arguments",
       u"<invoke name=\"GetAdapterInfo\" returntype=\"xml\"><arguments></arguments></invoke>",
       u"GetAdapterInfo",
       {}},
      {"two strings", WithArguments(u"<string>800</string><string>600</string>"), u"f", {u"800", u"600"}},
      {"empty argument kept in place",
       WithArguments(u"<string>a</string><string></string><string>b</string>"),
       u"f",
       {u"a", u"", u"b"}},
      {"'>' inside an argument is harmless", WithArguments(u"<string>a>b</string>"), u"f", {u"a>b"}},
      {"'<' cuts the argument; the rest is taken apart as elements",
       WithArguments(u"<string>a<b>c</string>"),
       u"f",
       {u"a", u""}},
      {"element name ignored", WithArguments(u"<number>5</number>"), u"f", {u"5"}},
      {"self-closing element upsets the pairing", WithArguments(u"<true/><string>x</string>"), u"f", {u"", u""}},
      {"nested elements give a flat list",
       WithArguments(u"<array><property><string>a</string></property></array>"),
       u"f",
       {u"", u"a", u""}},
      {"whitespace before </arguments> adds the text after it",
       WithArguments(u"<string>a</string> "),
       u"f",
       {u"a", u""}},
      {"text after </arguments> becomes that extra argument",
       u"<invoke name=\"f\"><arguments><string>a</string>\n</arguments>tail<x>",
       u"f",
       {u"a", u"tail"}},
      {"no double quote", u"<invoke><arguments><string>a</string></arguments></invoke>", u"", {u"a"}},
      {"one double quote", u"<invoke name=\"abc><arguments></arguments></invoke>", u"", {}},
      {"empty name", u"<invoke name=\"\" returntype=\"xml\"><arguments></arguments></invoke>", u"", {}},
      {"name is the first attribute, whatever it is called", u"<call fn=\"x\" name=\"y\"/>", u"x", {}},
      {"no <arguments>", u"<invoke name=\"f\" returntype=\"xml\"></invoke>", u"f", {}},
      {"scan runs out of delimiters", u"<invoke name=\"f\"><arguments><string>a</string><string>b", u"f", {u"a"}},
      {"<arguments> with no '>' after it", u"<arguments", u"", {}},
      {"</arguments> at the very start sets no room for arguments",
       u"</arguments><arguments><string>a</string>",
       u"",
       {}},
      {"</arguments> before <arguments>", u"<invoke name=\"f\"></arguments><arguments><string>a</string>", u"f", {}},
      {"empty request", u"", u"", {}},
      {"references decoded in the name and in arguments",
       u"<invoke name=\"a&amp;b\" returntype=\"xml\"><arguments><string>a&amp;b</string>"
       u"<string>&lt;x&gt;</string></arguments></invoke>",
       u"a&b",
       {u"a&b", u"<x>"}},
      {"a quote in the name arrives as a reference", u"<invoke name=\"say &quot;hi&quot;\">", u"say \"hi\"", {}},
  };
  for (const ParseCase& c : cases) ExpectParse(c);
}

// Arguments are added behind what the list already holds, so a caller that reuses a list must
// clear it first.
TEST(InvokeParse, AppendsToTheGivenList) {
  Strings arguments{u"kept"};
  ParseInvokeArguments(WithArguments(u"<string>x</string>"), arguments);
  EXPECT_EQ(arguments, (Strings{u"kept", u"x"}));
}

struct DecodeCase {
  std::u16string raw;
  std::u16string decoded;
};

// A reference is decoded only when it is complete, spelled exactly and names an allowed character;
// otherwise its text stays as it was. Hence "&AMP;", "&#X41;" and "&amp" without the semicolon
// come out unchanged, as do numbers for zero, a lone surrogate or anything above 0x10FFFF. Output
// is not scanned again: "&amp;amp;" gives "&amp;", not "&". Leading zeros are accepted.
TEST(InvokeParse, DecodesEveryReferenceFormAndLeavesMalformedTextAlone) {
  const DecodeCase cases[] = {
      {u"&amp;", u"&"},
      {u"&lt;", u"<"},
      {u"&gt;", u">"},
      {u"&quot;", u"\""},
      {u"&apos;", u"'"},
      {u"&#65;", u"A"},
      {u"&#x41;", u"A"},
      {u"&#x4a;&#x4A;", u"JJ"},
      {u"&#0065;", u"A"},
      {u"&#233;", u"\u00e9"},
      {u"&#x1F600;", u"\U0001F600"},  // beyond 16 bits: a surrogate pair
      {u"&#x10FFFF;", u"\U0010FFFF"},
      {u"a&amp;b&amp;c", u"a&b&c"},
      {u"&amp;amp;", u"&amp;"},  // decoded once only
      {u"&&amp;", u"&&"},
      {u"&", u"&"},
      {u"a&", u"a&"},
      {u"&amp", u"&amp"},
      {u"&AMP;", u"&AMP;"},
      {u"&nbsp;", u"&nbsp;"},
      {u"&;", u"&;"},
      {u"&#;", u"&#;"},
      {u"&#x;", u"&#x;"},
      {u"&#X41;", u"&#X41;"},
      {u"&#65", u"&#65"},
      {u"&#6 5;", u"&#6 5;"},
      {u"&#x4G;", u"&#x4G;"},
      {u"&#0;", u"&#0;"},
      {u"&#x1;", u"&#x1;"},
      {u"&#xD800;", u"&#xD800;"},
      {u"&#xFFFE;", u"&#xFFFE;"},
      {u"&#x110000;", u"&#x110000;"},
      {u"&#99999999999999999999;", u"&#99999999999999999999;"},
      {u"&#9;&#10;&#13;", u"\t\n\r"},
  };
  for (const DecodeCase& c : cases) {
    // Narrowing unit by unit is enough for the label, since the raw texts here are plain ASCII.
    SCOPED_TRACE(std::string(c.raw.begin(), c.raw.end()));
    Strings arguments;
    ParseInvokeArguments(WithArguments(u"<string>" + c.raw + u"</string>"), arguments);
    EXPECT_EQ(arguments, Strings{c.decoded});
    // The same text is tried as an attribute value, so names and arguments must follow the same
    // decoding rules.
    EXPECT_EQ(ParseInvokeName(u"<invoke name=\"" + c.raw + u"\">"), c.decoded);
  }
}

struct BuildCase {
  const char* what;
  std::u16string name;
  Strings arguments;
  std::u16string request;
};

// Pins the request text to the character. The quote is escaped in the name alone, because there it
// would end the attribute; between the tags of an argument it has no meaning. The ampersand and
// both angle brackets are escaped in either place.
TEST(InvokeBuild, Template) {
  const BuildCase cases[] = {
      {"no arguments", u"F", {}, u"<invoke name=\"F\" returntype=\"xml\"><arguments></arguments></invoke>"},
      {"an empty argument kept",
       u"f",
       {u"a", u""},
       u"<invoke name=\"f\" returntype=\"xml\"><arguments><string>a</string><string></string></arguments></invoke>"},
      {"arguments escape & < > but not the quote",
       u"f",
       {u"\"<a&b>\"", u"'"},
       u"<invoke name=\"f\" returntype=\"xml\"><arguments><string>\"&lt;a&amp;b&gt;\"</string>"
       u"<string>'</string></arguments></invoke>"},
      {"the name escapes the quote too",
       u"a\"b&<>",
       {},
       u"<invoke name=\"a&quot;b&amp;&lt;&gt;\" returntype=\"xml\"><arguments></arguments></invoke>"},
      {"an empty name", u"", {}, u"<invoke name=\"\" returntype=\"xml\"><arguments></arguments></invoke>"},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildInvokeXml(c.name, c.arguments), c.request);
  }
}

// The hard cases are arguments that look like the codec's own syntax. "</arguments>" must not be
// taken for the end of the list, which holds because its '<' is escaped when built. The literal
// text "&amp;" is sent as "&amp;amp;" and is decoded once, back to what it was.
TEST(InvokeBuild, ParsingTheBuiltRequestGivesBackNameAndArguments) {
  const struct {
    std::u16string name;
    Strings arguments;
  } cases[] = {
      {u"FileStreamWriteBytes", {u"key", u"true", u"2"}},
      {u"noArguments", {}},
      {u"empties", {u"", u"", u""}},
      {u"say \"hi\" & <bye>", {u"a<b", u"c>d", u"e&f", u"&amp;", u"</arguments>", u"\"q\"", u"<string>"}},
      {u"&#65;", {u"&#x41;", u"&lt;"}},
      {u"unicode \u00e9\U0001F600", {u"\u4e2d\u6587", u"\U0001F600"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    std::u16string request = BuildInvokeXml(c.name, c.arguments);
    EXPECT_EQ(ParseInvokeName(request), c.name);
    Strings arguments;
    ParseInvokeArguments(request, arguments);
    EXPECT_EQ(arguments, c.arguments);
  }
}

// 131072 hex digits in one argument, checked for content as well as for the number of arguments,
// so a cut or a split would show.
TEST(InvokeParse, LongHexArgumentArrivesWhole) {
  std::u16string hex;
  for (int i = 0; i < 128 * 1024; ++i) hex.push_back(u"0123456789abcdef"[i % 16]);
  Strings arguments;
  ParseInvokeArguments(BuildInvokeXml(u"FileStreamWriteBytes", Strings{u"k", hex}), arguments);
  ASSERT_EQ(arguments.size(), 2u);
  EXPECT_EQ(arguments[1], hex);
}

// The scanning rules applied one character at a time, the "</arguments>" limit searched over the
// whole text first: what the scanner must give, however it searches.
Strings ScanByTheRules(const std::u16string& r) {
  const size_t none = std::u16string::npos;
  // Returns npos when nothing is found, and also when the start lies past the end, so the steps
  // below need no range checks of their own.
  const auto find = [&](char16_t c, size_t from) {
    for (size_t i = from; i < r.size(); ++i) {
      if (r[i] == c) return i;
    }
    return none;
  };
  // Decoding is borrowed from the bridge's AppendXmlDecoded, so this function gives a second
  // opinion on where arguments begin and end, not on how references are decoded.
  const auto cut = [&](size_t begin, size_t end) {
    std::u16string out;
    AppendXmlDecoded(out, r.data() + begin, r.data() + end);
    return out;
  };
  Strings arguments;
  const size_t a = r.find(u"<arguments>");
  if (a == none) return arguments;
  // The first '>' after the match is the one that closes "<arguments>" itself, ten units further
  // on.
  size_t b = find(u'>', a + 1);
  if (b == none) return arguments;
  const size_t z = r.find(u"</arguments>");
  // An argument is looked for only while the last '>' lies before the unit just ahead of
  // "</arguments>". With "</string></arguments>" that '>' sits at z - 1 and the loop ends; one
  // blank between them puts it at z - 2, and a further argument is read from behind the closing
  // tag. The z > 0 test keeps z - 1 from wrapping around when the text starts with "</arguments>".
  // Without a closing tag only a missing delimiter ends the loop.
  while (z == none || (z > 0 && b < z - 1)) {
    const size_t d = find(u'>', b + 1);
    if (d == none) break;
    // The argument needs a '<' to end it, so text that simply stops is not added.
    const size_t e = find(u'<', d + 1);
    if (e == none) break;
    arguments.push_back(cut(d + 1, e));
    // Skips the tag that ended the argument, whatever its name, which is why mismatched and nested
    // elements go unnoticed.
    b = find(u'>', e + 1);
    if (b == none) break;
  }
  return arguments;
}

// Requests made of the pieces that steer the scanner, near misses of the two fixed texts, and runs
// of plain text whose lengths fall on both sides of the blocks the scans test at once.
std::u16string GeneratedRequest(uint32_t& seed) {
  // A small linear generator whose 32-bit unsigned arithmetic wraps by rule, so a given seed
  // yields the same requests on every machine. The low eight bits are dropped because they repeat
  // after short periods. The seed is taken by reference, so each request carries on where the last
  // one stopped.
  const auto next = [&seed](uint32_t bound) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % bound;
  };
  static const char16_t* const kPieces[] = {
      u"<arguments>", u"</arguments>", u"<string>",  u"</string>", u"<",  u">", u"\"", u"&amp;",       u"&",
      u"&#65;",       u"</argument",   u"<argument", u"</",        u"<a", u" ", u"\n", u"</arguments", u"<arguments",
  };
  std::u16string request;
  // From 0 to 23 pieces, so the empty request turns up too.
  const uint32_t pieces = next(24);
  for (uint32_t i = 0; i < pieces; ++i) {
    if (next(3) == 0) {
      // Now and then a run long enough to take over the storage of a request given up.
      const uint32_t run = next(40) == 0 ? 4090 + next(12) : next(4) == 0 ? next(300) : next(40);
      // A run repeats one of a, b or c and contains no delimiter. Its length is 4090 to 4101 once
      // in forty times, otherwise below 300 or below 40, and it may be zero.
      request.append(run, static_cast<char16_t>(u'a' + next(3)));
    } else {
      request += kPieces[next(sizeof kPieces / sizeof kPieces[0])];
    }
  }
  return request;
}

// The fixed seed makes a failure repeatable, and the message gives both the round and the request.
// Each text is parsed twice, once kept and once given up, since the second form may reuse the
// request's storage and must still agree.
TEST(InvokeParse, AgreesWithTheRulesOnGeneratedText) {
  uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    const std::u16string request = GeneratedRequest(seed);
    const Strings expected = ScanByTheRules(request);
    Strings arguments;
    ParseInvokeArguments(request, arguments);
    ASSERT_EQ(arguments, expected) << "request " << i << ": " << std::string(request.begin(), request.end());
    // Starting with an entry shows that the form which takes over the request appends as well.
    Strings fromGivenUp{u"kept"};
    // A copy is given up, because the request itself is still needed for the messages.
    ParseInvokeArguments(std::u16string(request), fromGivenUp);
    // The size is settled first, as the next check steps past the first entry.
    ASSERT_EQ(fromGivenUp.size(), expected.size() + 1) << "request " << i << ", given up";
    ASSERT_EQ(Strings(fromGivenUp.begin() + 1, fromGivenUp.end()), expected) << "request " << i << ", given up";
  }
}

TEST(InvokeParse, ARequestGivenUpGivesTheSameArguments) {
  // The first long argument without a reference takes over the request's storage; the others,
  // before and after it, a second long one and a long one with a reference are copied.
  const std::u16string hex(5000, u'f'), other(4096, u'e'), withReference = std::u16string(4100, u'd') + u"&amp;";
  const std::u16string request = WithArguments(u"<string>k</string><string>" + withReference + u"</string><string>" +
                                               hex + u"</string><string>" + other + u"</string><string></string>");
  // The long argument with the reference comes out as 4100 letters and one '&', so the decoded
  // text is shorter than its source and cannot just be the source's storage.
  const Strings expected{u"k", std::u16string(4100, u'd') + u"&", hex, other, u""};
  Strings arguments;
  ParseInvokeArguments(std::u16string(request), arguments);
  EXPECT_EQ(arguments, expected);
  // Needed because parsing appends; without it the second check would see both results.
  arguments.clear();
  ParseInvokeArguments(request, arguments);
  EXPECT_EQ(arguments, expected) << "the request kept by the caller";
}

TEST(InvokeParse, LongArgumentsAgreeWithTheRulesAcrossBlocks) {
  // A long argument is copied block by block as it is scanned: its end, a reference in it, or no
  // end at all, on both sides of the first blocks' edges.
  for (size_t length : {4094u, 4095u, 4096u, 4097u, 8191u, 8192u, 8193u, 12289u}) {
    const std::u16string plain(length, u'9');
    // In order: an end right at the length, a reference there, one before the text, one in its
    // middle, and two texts with no closing '<'. The unfinished argument must be given up after
    // its blocks were copied, so the fifth request gives only "k" and the sixth gives nothing.
    const std::u16string requests[] = {
        WithArguments(u"<string>" + plain + u"</string><string>k</string>"),
        WithArguments(u"<string>" + plain + u"&amp;</string>"),
        WithArguments(u"<string>&lt;" + plain + u"</string>"),
        WithArguments(u"<string>" + plain.substr(0, length / 2) + u"&gt;" + plain.substr(length / 2) + u"</string>"),
        u"<invoke name=\"n\"><arguments><string>k</string><string>" + plain,
        u"<invoke name=\"n\"><arguments><string>" + plain + u"&amp;" + plain,
    };
    for (const std::u16string& request : requests) {
      Strings arguments;
      ParseInvokeArguments(request, arguments);
      ASSERT_EQ(arguments, ScanByTheRules(request)) << "length " << length << ", request of " << request.size();
    }
  }
}

TEST(InvokeParse, LongArgumentsKeepEveryUnitInItsPlace) {
  // A long argument's copy is written in steps of its own, apart from the scan's: every unit of a
  // text where no two neighbours are alike comes out where it was, whatever the length's remainder.
  for (size_t length : {4097u, 4103u, 8197u, 12288u, 12295u, 100003u}) {
    std::u16string varied(length, u' ');
    for (size_t i = 0; i < length; ++i) {
      // The multiplier shares no factor with 0xFF00, so the values run through all 65280 before
      // one comes round again. A block written at the wrong offset therefore cannot look right, as
      // it could in a text of equal letters.
      const char16_t unit = static_cast<char16_t>(0x30 + (i * 7919) % 0xFF00);
      // A '<' would end the argument early and an '&' could start a reference, so both give way to
      // a harmless unit.
      varied[i] = unit == u'<' || unit == u'&' ? u'?' : unit;
    }
    for (const std::u16string& request : {WithArguments(u"<string>k</string><string>" + varied + u"</string>"),
                                          WithArguments(u"<string>" + varied + u"&amp;</string>")}) {
      Strings arguments;
      ParseInvokeArguments(request, arguments);
      ASSERT_EQ(arguments, ScanByTheRules(request)) << "length " << length;
    }
  }
}

TEST(InvokeParse, LongArgumentsStopAtEveryPlaceOfTheWideSteps) {
  // Past its first block a long argument may be scanned 64 units a step: its end, and a reference
  // in it, at every place around the start and the end of the second block.
  std::vector<size_t> places;
  // The two ranges straddle units 4096 and 8192, the edges of the second block, with room on both
  // sides for several steps of 64.
  for (size_t at = 4090; at < 4300; ++at) places.push_back(at);
  for (size_t at = 8100; at < 8200; ++at) places.push_back(at);
  for (size_t at : places) {
    // The stop lies exactly `at` units into the argument. The 150 units after the reference are
    // more than two steps of 64, so scanning has to pick up its stride again behind it.
    const std::u16string before(at, u'7'), after(150, u'8');
    const std::u16string requests[] = {
        WithArguments(u"<string>" + before + u"</string><string>k</string>"),
        WithArguments(u"<string>" + before + u"&amp;" + after + u"</string>"),
    };
    for (const std::u16string& request : requests) {
      Strings arguments;
      ParseInvokeArguments(request, arguments);
      ASSERT_EQ(arguments, ScanByTheRules(request)) << "stop at " << at << ", request of " << request.size();
    }
  }
}

TEST(InvokeParse, DelimitersAreFoundAtEveryDistance) {
  // Arguments of every length up to past two blocks of 32, each with a '&' at every place.
  for (size_t length = 0; length < 80; ++length) {
    const std::u16string plain(length, u'x');
    Strings arguments;
    // The same text twice: a first argument that ended one unit off would also move the start of
    // the second.
    ParseInvokeArguments(WithArguments(u"<string>" + plain + u"</string><string>" + plain + u"</string>"), arguments);
    ASSERT_EQ(arguments, (Strings{plain, plain})) << "length " << length;
    for (size_t at = 0; at < length; ++at) {
      std::u16string raw = plain, decoded = plain;
      // One unit becomes the five of "&amp;", which moves everything behind it by four, while the
      // decoded text keeps its length and differs at this one place.
      raw.replace(at, 1, u"&amp;");
      decoded[at] = u'&';
      arguments.clear();
      ParseInvokeArguments(WithArguments(u"<string>" + raw + u"</string>"), arguments);
      ASSERT_EQ(arguments, Strings{decoded}) << "length " << length << ", '&' at " << at;
    }
    const std::u16string name(length, u'n');
    // The second quoted attribute makes sure the name stops at the first closing quote and not at
    // a later one. Length 0 covers the empty name.
    ASSERT_EQ(ParseInvokeName(u"<invoke name=\"" + name + u"\" x=\"y\">"), name) << "length " << length;
  }
}

}  // namespace
