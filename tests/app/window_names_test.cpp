// How movie call names and their numbers become window commands.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "app/window_commands.h"
#include "tests/app/app_test_support.h"

namespace {

struct NameCase {
  std::u16string name;
  WindowCommand expected;
};

// The match covers the whole name, unit for unit: a change of case ("close"), a space at either
// end, or a missing last letter ("Resiz") gives Other. "Fullscreen" differs from the accepted
// "FullScreen" by a single capital, and the empty name is Other as well.
TEST(WindowCommandNames, EachNameGivesItsCodeAndEverythingElseIsOther) {
  const NameCase cases[] = {
      {u"Close", WindowCommand::Close},
      {u"Minimize", WindowCommand::Minimize},
      {u"Maximize", WindowCommand::Maximize},
      {u"FullScreen", WindowCommand::FullScreen},
      {u"Restore", WindowCommand::Restore},
      {u"StartMove", WindowCommand::StartMove},
      {u"TopMost", WindowCommand::TopMost},
      {u"Normal", WindowCommand::Normal},
      {u"Center", WindowCommand::Center},
      {u"Resize", WindowCommand::Resize},
      {u"Restart", WindowCommand::Restart},
      {u"close", WindowCommand::Other},
      {u"CLOSE", WindowCommand::Other},
      {u"Close ", WindowCommand::Other},
      {u" Close", WindowCommand::Other},
      {u"Resiz", WindowCommand::Other},
      {u"Fullscreen", WindowCommand::Other},
      {u"createComplete", WindowCommand::Other},
      {u"", WindowCommand::Other},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(WindowCommandFromName(c.name), c.expected) << "name: " << Utf8(c.name);
  }
}

// Codes are compared as plain integers, so a new enumerator that shifts Resize, Restart or Other
// away from 10, 11 and 12 fails here.
TEST(WindowCommandNames, CodesAreTheMessageValues) {
  EXPECT_EQ(static_cast<int>(WindowCommand::Close), 1);
  EXPECT_EQ(static_cast<int>(WindowCommand::Resize), 10);
  EXPECT_EQ(static_cast<int>(WindowCommand::Restart), 11);
  EXPECT_EQ(static_cast<int>(WindowCommand::Other), 12);
  EXPECT_EQ(WM_WINDOW_COMMAND, 0x461u);
  EXPECT_EQ(WM_SHOW_RESTART_TIPS, 0x401u);
}

struct NumberCase {
  std::u16string text;
  int expected;
};

// Leading blanks and one sign are skipped, then digits are read up to the first other character:
// "12px" gives 12 and "3.9" gives 3. Without a digit right after the sign the result is 0, as in "
// - 5". Values outside int stop at INT_MAX or INT_MIN instead of wrapping, and digits beyond ASCII
// do not count as digits.
TEST(ResizeNumbers, ReadLikeLeadingDecimalIntegers) {
  const NumberCase cases[] = {
      {u"800", 800},
      {u"  600", 600},
      {u"\t42", 42},
      {u"+7", 7},
      {u"-15", -15},
      {u"12px", 12},
      {u"3.9", 3},
      {u"abc", 0},
      {u"", 0},
      {u"-", 0},
      {u" - 5", 0},
      {u"007", 7},
      {u"2147483647", INT_MAX},
      {u"99999999999", INT_MAX},
      {u"-2147483648", INT_MIN},
      {u"-99999999999", INT_MIN},
      {u"\u0661\u0662", 0},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(ParseDecimal(c.text), c.expected) << "text: " << Utf8(c.text);
  }
}

}  // namespace
