/*
 * Feeds script text to RunScript with a recording host in place of the file system, then compares
 * the list of actions the host received, in order, with the expected one. Three tables cover plain
 * statements, conditions and errors; the error table runs twice, once stopping at the error and
 * once skipping it. The remaining tests look at text encoding, line counting, blocks left open,
 * the limit on kept errors and arbitrary bytes. Line numbers in the expectations depend on the
 * fixed lines put in front of each script, so changing those lines changes the numbers.
 */
#include "platform/scripthost/vbscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/scripthost/script_text.h"
#include "tests/support/recording_script_host.h"

namespace nubo::scripthost {
namespace {

using RecordingHost = nubo::test::RecordingScriptHost;

const char* const kFsoHeader = "dim fso\r\nset fso = CreateObject(\"Scripting.FileSystemObject\")\r\n";

// calls is the complete record in order, so an extra or repeated action fails a row as surely as a
// missing one.
struct ActionCase {
  const char* name;
  std::string script;
  std::vector<std::string> calls;
};

void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

// Holds no state: each test makes its own recording host, and the class exists to tie the rows to
// the test.
class ScriptActions : public testing::TestWithParam<ActionCase> {};

TEST_P(ScriptActions, EachLineReachesTheHostAsWritten) {
  const ActionCase& c = GetParam();
  RecordingHost host;
  ScriptResult result = RunScript(c.script, host);
  EXPECT_EQ(result.exitCode, 0);
  // Exit code 0 is not proof enough, because a row that begins with On Error Resume Next would
  // also exit with 0 after skipping an error.
  EXPECT_EQ(result.errorCount, 0u);
  EXPECT_EQ(host.actions, c.calls);
}

// A backslash is an ordinary character in a script string, so "C:\app\" ends at its last quote,
// and a quote is written by doubling it: "a""b""" gives a"b" and """" gives a single quote. In an
// 8-bit script each byte is one character, so E9 reaches the host as C3 A9. The True after the
// path in ParenthesesAndSpacing is accepted but does not show in the recorded action.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptActions,
    testing::Values(
        ActionCase{
            "UpdateScriptFileEntry",
            std::string("On Error Resume Next\r\nwscript.sleep 1000\r\n") + kFsoHeader +
                "fso.DeleteFile \"C:\\app\\a.dll\"\r\nwscript.sleep 300\r\n"
                "fso.MoveFile \"C:\\app\\update\\a.dll\",\"C:\\app\\\"\r\n",
            {"Sleep 1000", "DeleteFile C:\\app\\a.dll", "Sleep 300", "MoveFile C:\\app\\update\\a.dll -> C:\\app\\"}},
        ActionCase{"UpdateScriptFolderEntry",
                   std::string(kFsoHeader) + "fso.DeleteFolder \"C:\\app\\res\"\r\n"
                                             "fso.MoveFolder \"C:\\app\\update\\res\",\"C:\\app\\\"\r\n",
                   {"DeleteFolder C:\\app\\res", "MoveFolder C:\\app\\update\\res -> C:\\app\\"}},
        ActionCase{"RestartLines",
                   "Dim objws\r\nSet objws=WScript.CreateObject(\"wscript.shell\")\r\n"
                   "objws.run \"C:\\app\\Kestrel.exe\"\r\n",
                   {"Run C:\\app\\Kestrel.exe"}},
        ActionCase{"DoubledQuotesAreOneQuote",
                   std::string(kFsoHeader) + "fso.DeleteFile \"a\"\"b\"\"\"\r\nfso.DeleteFile \"\"\"\"\r\n",
                   {"DeleteFile a\"b\"", "DeleteFile \""}},
        ActionCase{"KeywordsNamesAndIdsIgnoreCase",
                   "ON ERROR RESUME NEXT\r\nDIM FSO\r\nSET Fso = createobject(\"SCRIPTING.FILESYSTEMOBJECT\")\r\n"
                   "fSo.DELETEFILE \"x\"\r\nWScript.Sleep 5\r\n",
                   {"DeleteFile x", "Sleep 5"}},
        ActionCase{"LfAndCrLineEnds",
                   "dim fso\nset fso = CreateObject(\"Scripting.FileSystemObject\")\rfso.DeleteFile \"a\"\n\n",
                   {"DeleteFile a"}},
        ActionCase{"EightBitCharactersReachTheHostAsUtf8",
                   std::string(kFsoHeader) + "fso.DeleteFile \"C:\\caf\xe9\\\xff\"\r\n",
                   {"DeleteFile C:\\caf\xc3\xa9\\\xc3\xbf"}},
        ActionCase{"ParenthesesAndSpacing",
                   std::string(kFsoHeader) + "  fso . DeleteFile ( (\"p\") ) , True\t\r\nfso.DeleteFolder(\"q\")\r\n",
                   {"DeleteFile p", "DeleteFolder q"}},
        ActionCase{"SetCopiesAnObject",
                   std::string(kFsoHeader) + "set other = fso\r\nother.DeleteFile \"z\"\r\n",
                   {"DeleteFile z"}},
        ActionCase{"EmptyTextDoesNothing", "", {}}),
    [](const testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

// The files and folders answer the script's questions. Those questions are not recorded as
// actions, so calls lists what the chosen branches did.
struct ConditionCase {
  const char* name;
  std::vector<std::string> files;    // what FileExists finds
  std::vector<std::string> folders;  // what FolderExists finds
  // Matched against the recorded form of an action, such as "DeleteFile missing". A failing action
  // is still recorded, so it must be listed in calls as well.
  std::vector<std::string> failOn;
  std::string script;  // run after On Error Resume Next and the file-system header
  std::vector<std::string> calls;
};

void PrintTo(const ConditionCase& c, std::ostream* os) { *os << c.name; }

class ScriptConditions : public testing::TestWithParam<ConditionCase> {};

// Some rows cause errors on purpose and read them back through Err, so the error count is not
// checked here; the actions show whether the script went on correctly.
TEST_P(ScriptConditions, RunOnlyTheBranchesTheirConditionsChoose) {
  const ConditionCase& c = GetParam();
  RecordingHost host;
  host.files = c.files;
  host.folders = c.folders;
  host.failOn = c.failOn;
  std::ostringstream diagnostics;
  // The diagnostics are collected just to explain a failed exit code.
  ScriptResult result = RunScript("On Error Resume Next\r\n" + std::string(kFsoHeader) + c.script, host, &diagnostics);
  EXPECT_EQ(result.exitCode, 0) << diagnostics.str();
  EXPECT_EQ(host.actions, c.calls);
}

// One If with two ElseIf branches and an Else, shared by several rows that differ in what exists.
// The delete of "after" follows End If, so it shows that the script leaves the block properly
// whichever branch ran.
const char* const kChain =
    "If fso.FileExists(\"a\") Then\r\n"
    "  fso.DeleteFile \"a\"\r\n"
    "ElseIf fso.FolderExists(\"d\") Then\r\n"
    "  fso.DeleteFolder \"d\"\r\n"
    "ElseIf fso.FolderExists(\"e\") Then\r\n"
    "  fso.DeleteFolder \"e\"\r\n"
    "Else\r\n"
    "  fso.DeleteFile \"neither\"\r\n"
    "End If\r\n"
    "fso.DeleteFile \"after\"\r\n";

// ElseIfBranch has both d and e, yet one delete is expected: the first true condition ends the
// chain. In a skipped branch the inner Else and End If must be paired with the inner If, or "still
// skipped" would run. An error in a condition resumes at the next statement, which is the first
// one inside the block. Err keeps 53 through a later success until it is cleared. Comparisons
// group from the left, so 4 <= 3 = False means (4 <= 3) = False, which is true.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ScriptConditions,
    testing::Values(
        ConditionCase{"FirstBranch", {"a"}, {"d"}, {}, kChain, {"DeleteFile a", "DeleteFile after"}},
        ConditionCase{"ElseIfBranch", {}, {"d", "e"}, {}, kChain, {"DeleteFolder d", "DeleteFile after"}},
        ConditionCase{"SecondElseIf", {}, {"e"}, {}, kChain, {"DeleteFolder e", "DeleteFile after"}},
        ConditionCase{"ElseBranch", {}, {}, {}, kChain, {"DeleteFile neither", "DeleteFile after"}},
        ConditionCase{
            "AFolderIsNoFileAndAFileNoFolder", {"d"}, {"a"}, {}, kChain, {"DeleteFile neither", "DeleteFile after"}},
        ConditionCase{"BlocksInABranchThatDoesNotRunAreSkippedWhole",
                      {},
                      {},
                      {},
                      "If fso.FileExists(\"a\") Then\r\n"
                      "  If True Then\r\n    fso.DeleteFile \"inner\"\r\n  Else\r\n    fso.DeleteFile \"x\"\r\n"
                      "  End If\r\n  fso.DeleteFile \"still skipped\"\r\n"
                      "Else\r\n  fso.DeleteFile \"outer else\"\r\nEnd If\r\n",
                      {"DeleteFile outer else"}},
        ConditionCase{"NestedBlocksThatRun",
                      {"a", "b"},
                      {},
                      {},
                      "If fso.FileExists(\"a\") Then\r\n  If fso.FileExists(\"b\") Then\r\n"
                      "    fso.DeleteFile \"both\"\r\n  End If\r\n  fso.DeleteFile \"a\"\r\nEnd If\r\n",
                      {"DeleteFile both", "DeleteFile a"}},
        ConditionCase{"ErrHoldsTheLastErrorUntilCleared",
                      {},
                      {},
                      {"DeleteFile missing"},
                      "fso.DeleteFile \"missing\"\r\nfso.DeleteFile \"fine\"\r\n"
                      "If Err.Number = 53 Then\r\n  fso.DeleteFile \"saw 53\"\r\nEnd If\r\n"
                      "Err.Clear\r\n"
                      "If Err.Number <> 0 Then\r\n  fso.DeleteFile \"not cleared\"\r\nEnd If\r\n",
                      {"DeleteFile missing", "DeleteFile fine", "DeleteFile saw 53"}},
        ConditionCase{"OnErrorResumeNextClearsErr",
                      {},
                      {},
                      {"DeleteFile missing"},
                      "fso.DeleteFile \"missing\"\r\nOn Error Resume Next\r\n"
                      "If Err.Number = 0 And Err.Description = \"\" Then fso.DeleteFile \"clear\"\r\n",
                      {"DeleteFile missing", "DeleteFile clear"}},
        ConditionCase{"AnErrorInTheConditionGoesOnInsideTheBlock",
                      {},
                      {},
                      {},
                      "If nobody.FileExists(\"a\") Then\r\n  fso.DeleteFile \"inside\"\r\nEnd If\r\n"
                      "If Err.Number = 424 Then fso.DeleteFile \"424\"\r\n",
                      {"DeleteFile inside", "DeleteFile 424"}},
        ConditionCase{"NotAndOrComparisons",
                      {"a"},
                      {"d"},
                      {},
                      "If Not fso.FileExists(\"b\") And fso.FolderExists(\"d\") Then fso.DeleteFile \"1\"\r\n"
                      "If fso.FileExists(\"b\") Or Not fso.FileExists(\"a\") Then fso.DeleteFile \"2\"\r\n"
                      "If 3 < 5 And 5 >= 5 And 4 <= 3 = False And \"a\" <> \"b\" Then fso.DeleteFile \"3\"\r\n"
                      "If (1 > 2) Or (\"x\" = \"x\") Then fso.DeleteFile \"4\"\r\n",
                      {"DeleteFile 1", "DeleteFile 3", "DeleteFile 4"}},
        ConditionCase{"OneLineIfWithElse",
                      {},
                      {},
                      {},
                      "If fso.FileExists(\"a\") Then fso.DeleteFile \"a\" Else fso.DeleteFile \"b\"\r\n"
                      "if FSO.FILEEXISTS(\"a\") then fso.DeleteFile \"c\"\r\n",
                      {"DeleteFile b"}}),
    [](const testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.name); });

TEST(ScriptEncoding, AUnicodeScriptGivesItsTextsToTheHostAsUtf8) {
  RecordingHost host;
  // Covers the UTF-8 lengths beyond ASCII: U+00E9 takes two bytes, U+65E5 three (E6 97 A5), and
  // the surrogate pair of U+1F600 is joined into four. A lone surrogate is not replaced but
  // encoded by itself, D800 as ED A0 80.
  std::u16string text =
      u"dim fso\r\nset fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
      u"fso.MoveFile \"C:\\\u65e5\u672c.txt\",\"caf\u00e9\\\"\r\n"
      u"fso.DeleteFile \"\U0001F600\"\r\nfso.DeleteFile \"lone \xD800.\"\r\n";
  ScriptResult result = RunScript(UnicodeScriptFile(text), host);
  EXPECT_EQ(result.errorCount, 0u);
  EXPECT_EQ(host.actions, (std::vector<std::string>{"MoveFile C:\\\xe6\x97\xa5\xe6\x9c\xac.txt -> caf\xc3\xa9\\",
                                                    "DeleteFile \xf0\x9f\x98\x80", "DeleteFile lone \xed\xa0\x80."}));
}

TEST(ScriptEncoding, OnlyTheByteOrderMarkMakesAScriptUnicode) {
  RecordingHost host;
  // Without the mark, the same bytes are one character each: NULs between letters are no script.
  std::string bytes = UnicodeScriptFile(u"wscript.sleep 1\r\n").substr(2);
  ScriptResult result = RunScript(bytes, host);
  // No Resume Next is in force, so the first unreadable line stops the script before the sleep is
  // reached.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(host.actions.empty());
  // A last byte short of a unit is no character either.
  result = RunScript(UnicodeScriptFile(u"wscript.sleep 1\r\n") + "x", host);
  // The host is the same one and was still empty, so this entry comes from the second run: the
  // good line ran first, and the odd byte after it then failed as a line of its own.
  EXPECT_EQ(host.actions, std::vector<std::string>{"Sleep 1"});
  EXPECT_EQ(result.exitCode, 1);
}

TEST(ScriptFlow, ABlockLeftOpenIsAnErrorAtTheEnd) {
  RecordingHost host;
  ScriptResult result = RunScript(std::string(kFsoHeader) + "If True Then\r\nfso.DeleteFile \"a\"\r\n", host);
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].number, 1014);
  EXPECT_EQ(result.errors[0].line, 4u);
  EXPECT_EQ(host.actions, std::vector<std::string>{"DeleteFile a"});
}

// Each row is used by both tests below and must therefore cause exactly one error, whether the
// script stops there or goes on.
struct ErrorCase {
  const char* name;
  std::string line;  // run after the file-system header, as line 3
  int number;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ScriptErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ScriptErrors, StopTheScriptAtTheirLineWithoutResumeNext) {
  const ErrorCase& c = GetParam();
  RecordingHost host;
  // Makes the FailedAction row fail in the host. The other rows don't use this path, so for them
  // it changes nothing.
  host.failOn = {"DeleteFile missing"};
  std::ostringstream diagnostics;
  ScriptResult result =
      RunScript(std::string(kFsoHeader) + c.line + "\r\nfso.DeleteFile \"after\"\r\n", host, &diagnostics, "u.vbs");
  EXPECT_EQ(result.exitCode, 1);
  // ASSERT because the checks below index the first error.
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].line, 3u);
  EXPECT_EQ(result.errors[0].number, c.number);
  EXPECT_FALSE(result.errors[0].skipped);
  // The log can't simply be required to be empty, since FailedAction records its failing delete
  // before the stop.
  EXPECT_EQ(std::count(host.actions.begin(), host.actions.end(), "DeleteFile after"), 0);
  // A backward search that starts at position 0 can match only there, so this tests that the text
  // begins with the script's name and line.
  EXPECT_EQ(diagnostics.str().rfind("u.vbs(3): ", 0), 0u) << diagnostics.str();
}

TEST_P(ScriptErrors, AreSkippedUnderResumeNext) {
  const ErrorCase& c = GetParam();
  RecordingHost host;
  host.failOn = {"DeleteFile missing"};
  ScriptResult result = RunScript(
      "On Error Resume Next\r\n" + std::string(kFsoHeader) + c.line + "\r\nfso.DeleteFile \"after\"\r\n", host);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].line, 4u);
  EXPECT_EQ(result.errors[0].number, c.number);
  EXPECT_TRUE(result.errors[0].skipped);
  // back() on an empty vector is undefined, so this has to end the test first.
  ASSERT_FALSE(host.actions.empty());
  EXPECT_EQ(host.actions.back(), "DeleteFile after");
}

// DeepNesting is balanced and still refused, so nesting has a limit somewhere below 200, while the
// two levels in ParenthesesAndSpacing are fine. NumberTooLarge gives 6, overflow, as 99999999999
// is far beyond a 32-bit integer. IfWithoutThen must not open a block: under Resume Next that
// would skip or enclose the following line and add a second error, 1014, at the end. FailedAction
// comes from the host and is treated like the language's own errors.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptErrors,
    testing::Values(
        ErrorCase{"UnknownLine", "bogus line", 1002}, ErrorCase{"PlainAssignment", "x = 1", 1002},
        ErrorCase{"TrailingComment", "fso.DeleteFile \"a\" ' note", 1032},
        ErrorCase{"StatementSeparator", "fso.DeleteFile \"a\" : fso.DeleteFile \"b\"", 1032},
        ErrorCase{"UnterminatedString", "fso.DeleteFile \"a", 1033},
        ErrorCase{"InvalidCharacter", "fso.DeleteFile \"a\" & \"b\"", 1032},
        ErrorCase{"NumberTooLarge", "wscript.sleep 99999999999", 6},
        ErrorCase{"UndeclaredObject", "nobody.DeleteFile \"a\"", 424}, ErrorCase{"NameRedefined", "dim fso", 1041},
        ErrorCase{"UnknownMethod", "fso.CopyFile \"a\",\"b\"", 438},
        ErrorCase{"UnknownProgId", "set o = CreateObject(\"Word.Application\")", 429},
        ErrorCase{"TooFewArguments", "fso.MoveFile \"a\"", 450},
        ErrorCase{"TooManyArguments", "fso.DeleteFile \"a\", True, 3", 450},
        ErrorCase{"ParenthesesAroundTwoArguments", "fso.MoveFile(\"a\",\"b\")", 1002},
        ErrorCase{"ObjectAsPath", "fso.DeleteFile fso", 13}, ErrorCase{"SleepOfText", "wscript.sleep \"soon\"", 13},
        ErrorCase{"NegativeSleep", "wscript.sleep -1", 1032}, ErrorCase{"OnErrorMisspelt", "On Error Resume", 1002},
        ErrorCase{"DeepNesting", "fso.DeleteFile " + std::string(200, '(') + "\"a\"" + std::string(200, ')'), 1002},
        ErrorCase{"FailedAction", "fso.DeleteFile \"missing\"", 53}, ErrorCase{"ElseWithoutIf", "Else", 1002},
        ErrorCase{"EndIfWithoutIf", "End If", 1002}, ErrorCase{"IfWithoutThen", "If True", 1017},
        ErrorCase{"ComparingAnObject", "If fso = 1 Then fso.DeleteFile \"a\"", 13},
        ErrorCase{"ExistsWithoutItsPath", "fso.DeleteFile fso.FileExists()", 450}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// The host's failures count like the language's own errors (FailedAction above); this one keeps
// a record of which lines ran.
TEST(ScriptFlow, OnErrorGotoZeroStopsSkipping) {
  // The lines are Resume Next (1), the header (2 and 3), delete a (4), GoTo 0 (5), delete b (6)
  // and delete c (7). The failure at 4 is skipped, the one at 6 stops the script, and c is not
  // reached.
  RecordingHost host;
  host.failOn = {"DeleteFile a", "DeleteFile b"};
  ScriptResult result = RunScript(std::string("On Error Resume Next\r\n") + kFsoHeader +
                                      "fso.DeleteFile \"a\"\r\nOn Error GoTo 0\r\nfso.DeleteFile \"b\"\r\n"
                                      "fso.DeleteFile \"c\"\r\n",
                                  host);
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(result.errors.size(), 2u);
  EXPECT_TRUE(result.errors[0].skipped);
  EXPECT_EQ(result.errors[1].line, 6u);
  EXPECT_FALSE(result.errors[1].skipped);
  EXPECT_EQ(host.actions, (std::vector<std::string>{"DeleteFile a", "DeleteFile b"}));
}

TEST(ScriptFlow, LineNumbersCountEveryKindOfLineEnd) {
  RecordingHost host;
  ScriptResult result = RunScript("On Error Resume Next\r\nbad1\n\r\nbad2\rbad3", host);
  ASSERT_EQ(result.errors.size(), 3u);
  EXPECT_EQ(result.errors[0].line, 2u);
  EXPECT_EQ(result.errors[1].line, 4u);
  EXPECT_EQ(result.errors[2].line, 5u);
}

// The list of kept errors is bounded while the count is not, so a long broken script can't grow
// the result without end. The 250 here has to stay above kMaxKeptErrors for the test to mean
// anything.
TEST(ScriptFlow, KeepsTheFirstErrorsAndCountsAll) {
  RecordingHost host;
  std::string script = "On Error Resume Next\n";
  for (int i = 0; i < 250; ++i) script += "nonsense\n";
  ScriptResult result = RunScript(script, host);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.errorCount, 250u);
  EXPECT_EQ(result.errors.size(), ScriptResult::kMaxKeptErrors);
  EXPECT_EQ(result.errors.back().line, ScriptResult::kMaxKeptErrors + 1);
}

// Assigning Nothing is accepted and leaves the name declared; using it afterwards gives 424, the
// same number as for a name that was not declared at all.
TEST(ScriptFlow, NothingLeavesTheVariableWithoutAnObject) {
  RecordingHost host;
  ScriptResult result = RunScript(std::string(kFsoHeader) + "set fso = Nothing\r\nfso.DeleteFile \"a\"\r\n", host);
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].number, 424);
  EXPECT_TRUE(host.actions.empty());
}

// Bytes that are no text at all, a NUL inside a string, and a very long line are errors or
// plain arguments, never a crash.
TEST(ScriptFlow, ArbitraryBytesAreOnlyErrors) {
  RecordingHost host;
  std::string noise = "On Error Resume Next\n";
  // The 256 bytes include CR, LF and a quote, so they fall into several lines of rubbish. Their
  // exact error count is not fixed, which is why the check below asks for a minimum.
  for (int i = 0; i < 256; ++i) noise.push_back(static_cast<char>(i));
  // Appended piece by piece: GCC 12 at -O3 takes the chain of temporaries for overlapping copies.
  noise += '\n';
  noise += kFsoHeader;
  // The length of 21 carries the NUL into the script; without it the text would be cut off after
  // the a. This is the one good statement, and it shows that the script still works after the
  // noise.
  noise.append("fso.DeleteFile \"a\0b\"\n", 21);
  // An even number of quotes forms one closed string of 49999 quotes, but a string alone is no
  // statement. The equally long row of open parentheses below must end in an error too, without
  // exhausting the stack.
  noise.append(100000, '"');
  noise += '\n';
  noise.append(100000, '(');
  ScriptResult result = RunScript(noise, host);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_GE(result.errorCount, 2u);
  // The expected text also needs its length, 11 for "DeleteFile " plus 3, or the comparison would
  // stop at the NUL.
  EXPECT_EQ(host.actions, (std::vector<std::string>{std::string("DeleteFile a\0b", 14)}));
}

}  // namespace
}  // namespace nubo::scripthost
