// FlashVars text read the way the control reads it.
#include "platform/player/flash_vars.h"

#include <gtest/gtest.h>

namespace nubo::player {
namespace {

TEST(FlashVars, PairsAndEscapes) {
  struct Row {
    std::u16string text;
    FlashVarPairs pairs;
  };
  const Row rows[] = {
      {u"width=800", {{u"width", u"800"}}},
      {u"a=1&b=2", {{u"a", u"1"}, {u"b", u"2"}}},
      {u"os=Windows%2010&mac=00%3A11", {{u"os", u"Windows 10"}, {u"mac", u"00:11"}}},
      {u"k=a%26b%3Dc", {{u"k", u"a&b=c"}}},               // escaped separators stay in the value
      {u"p=a+b", {{u"p", u"a+b"}}},                       // a plus stays a plus
      {u"n=%C3%A9%E2%82%AC", {{u"n", u"\u00e9\u20ac"}}},  // UTF-8 bytes
      {u"n=%F0%9F%98%80", {{u"n", u"\U0001F600"}}},
      {u"n=%C3", {{u"n", u"\uFFFD"}}},   // a cut UTF-8 sequence
      {u"n=%ZZ%4", {{u"n", u"%ZZ%4"}}},  // not an escape
      {u"na%6De=v", {{u"name", u"v"}}},  // names are decoded too
      {u"flag", {{u"flag", u""}}},
      {u"x=1=2", {{u"x", u"1=2"}}},
      {u"&&a=1&&", {{u"a", u"1"}}},
      {u"=orphan&b=", {{u"b", u""}}},
      {u"", {}},
      {u"t=\u00e9", {{u"t", u"\u00e9"}}},  // characters that are already text pass through
  };
  for (const Row& row : rows) {
    FlashVarPairs pairs;
    AppendFlashVars(row.text, &pairs);
    EXPECT_EQ(pairs, row.pairs) << std::string(row.text.begin(), row.text.end());
  }
}

TEST(FlashVars, EachCallAddsItsPairsInOrder) {
  FlashVarPairs pairs;
  AppendFlashVars(u"a=1", &pairs);
  AppendFlashVars(u"b=2&a=3", &pairs);
  EXPECT_EQ(pairs, (FlashVarPairs{{u"a", u"1"}, {u"b", u"2"}, {u"a", u"3"}}));
}

}  // namespace
}  // namespace nubo::player
