// JavaScript movies: loading, the API a movie sees, timers on the layer's message loop, errors,
// and text that crosses between the shell and the engine.
#include "platform/player/script_movie.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <source_location>
#include <string>
#include <vector>

#include "platform/player/script_runtime.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "platform/win32/utf.h"
#include "tests/support/temp_folder.h"

namespace nubo::player {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// One call as the host received it. The defaulted comparison covers the name and the whole
// argument list, so a matcher fails on a missing, extra or reordered argument too.
struct RecordedCall {
  std::u16string name;
  Strings args;
  bool operator==(const RecordedCall&) const = default;
};

// The control's side, recorded. Calls are answered from `answers` (no entry: no answer), or by
// `reply` when a test sets it. Once `gone` is set nothing may reach the host any more.
class FakeHost : public MovieHost {
 public:
  // Answers a call from the movie. `reply` wins over `answers` when it is set. A name without an
  // entry gives no answer, which the movie sees as null, while an entry holding empty text is an
  // answer and arrives as ''.
  std::optional<std::u16string> CallExternal(const std::u16string& name, const Strings& args) override {
    EXPECT_FALSE(gone) << "a call reached the host of a destroyed movie";
    // Recorded before `reply` runs, because `reply` may call back into the movie. An outer call
    // therefore stands before the calls made while it is being answered.
    calls.push_back({name, args});
    if (reply) return reply(name, args);
    auto it = answers.find(name);
    if (it == answers.end()) return std::nullopt;
    return it->second;
  }
  void Trace(const std::string& line) override {
    EXPECT_FALSE(gone) << "a trace reached the host of a destroyed movie: " << line;
    traces.push_back(line);
  }
  // Hands out the live vector, so entries a test adds after Start can still reach the movie.
  const std::vector<std::pair<std::u16string, std::u16string>>& Parameters() const override { return parameters; }
  SIZE StageSize() const override { return stage; }

  std::map<std::u16string, std::u16string> answers;
  std::function<std::optional<std::u16string>(const std::u16string&, const Strings&)> reply;
  std::vector<std::pair<std::u16string, std::u16string>> parameters;
  SIZE stage{0, 0};
  std::vector<RecordedCall> calls;
  std::vector<std::string> traces;
  bool gone = false;
};

// Runs the thread's message loop until `done` or a generous time-out; false on the time-out.
bool PumpUntil(const std::function<bool()>& done) {
  const DWORD start = GetTickCount();
  MSG msg;
  // The inner loop empties the queue before `done` is asked again, so more timers may have fired
  // than the one that made it true. Tests that wait for a trace must allow for lines after it.
  while (!done()) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
    // 0x20, or 32 ms.
    if (GetTickCount() - start > 10000) return false;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // Gives up the processor between rounds, but not once the condition holds.
    if (!done()) Sleep(1);
  }
  return true;
}

// Compares whole lines, so "tick 1" doesn't match "tick 1 i".
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A layer timer of our own: once it has fired, the loop has run well past the movie's shorter
// timers.
bool g_sentinelFired = false;
void CALLBACK SentinelFired(HWND, UINT, UINT_PTR id, DWORD) {
  g_sentinelFired = true;
  // Win32 timers repeat until they are killed. A timer without a window is known by the id the
  // system gave it, which arrives here as `id`.
  KillTimer(NULL, id);
}
// Lets the message loop run for at least `ms`. Used to show that something does not happen, so
// `ms` must be longer than the delay of the movie timer that is expected to stay silent.
void PumpPastSentinel(UINT ms) {
  // Cleared first, as an earlier use in the same process leaves it true and the wait would end at
  // once.
  g_sentinelFired = false;
  ASSERT_NE(SetTimer(NULL, 0, ms, SentinelFired), 0u);
  ASSERT_TRUE(PumpUntil([] { return g_sentinelFired; }));
}

// Fixture for movies loaded from a file or built from text. Tests keep the movie in a local
// variable, so it is gone before the fixture's host and folder are.
class ScriptMovieTest : public testing::Test {
 protected:
  // Writes the bytes as a movie file; its Windows path.
  std::u16string WriteMovie(const std::string& bytes, const std::string& leaf = "movie.js") {
    const std::string path = dir_ + "/" + leaf;
    // The temporary stream closes at the end of the statement, so the file is complete when its
    // path is returned. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return win32::WindowsPathFromHost(path);
  }

  // Loads the source; a failed load fails the calling test at its line.
  std::unique_ptr<Movie> Load(const std::string& source, std::source_location where = std::source_location::current()) {
    // The default argument of `where` is evaluated at the call, so a failure in here names the
    // line of the test and not of this helper.
    SCOPED_TRACE(testing::Message() << "movie loaded from line " << where.line());
    // Starts as a failure, so the S_OK expected below must have been written by the loader.
    HRESULT hr = E_UNEXPECTED;
    std::unique_ptr<Movie> movie = LoadScriptMovie(WriteMovie(source), &hr);
    EXPECT_NE(movie, nullptr);
    EXPECT_EQ(hr, S_OK);
    return movie;
  }

  // Loads the source and starts it on `host`.
  std::unique_ptr<Movie> Play(const std::string& source, std::source_location where = std::source_location::current()) {
    // Passes on its caller's position; left to the default, Load would report this line instead of
    // the test's.
    std::unique_ptr<Movie> movie = Load(source, where);
    if (movie) movie->Start(host);
    return movie;
  }

  // The answer of a published function, or "<failed>".
  static std::u16string Ask(Movie& movie, const std::u16string& name, const Strings& args = {}) {
    // The marker tells two cases apart: an Invoke that returns true without writing an answer
    // gives "<untouched>", one that returns false gives "<failed>".
    std::u16string result = u"<untouched>";
    if (!movie.Invoke(name, args, &result)) return u"<failed>";
    return result;
  }

  FakeHost host;
  nubo::test::TempFolder folder_{"nubo-script-movie"};
  // Built from `folder_`, so it must stay declared after it: members are initialised in the order
  // of their declaration.
  const std::string dir_ = folder_.root().string();
};

// ---- loading ----------------------------------------------------------------------------------

TEST_F(ScriptMovieTest, BinaryMoviesAndMissingFilesAreRefused) {
  struct Row {
    const char* what;
    // The rows with zero bytes need the `s` suffix on their literals. Converted from a plain
    // literal, the string would end at the first zero.
    std::string bytes;
  } binaries[] = {
      {"uncompressed", "FWS\x0A\x10\x00\x00\x00"s},
      {"zlib", "CWS\x0A\x10\x00\x00\x00"s},
      {"lzma", "ZWS\x0D\x10\x00\x00\x00"s},
      {"header only", "FWS"},
  };
  for (const Row& row : binaries) {
    // Starts as success, so the loader has to write the failure code itself. The three-byte row
    // shows that the signature alone is enough to refuse a file.
    HRESULT hr = S_OK;
    EXPECT_EQ(LoadScriptMovie(WriteMovie(row.bytes), &hr), nullptr) << row.what;
    EXPECT_EQ(hr, E_FAIL) << row.what;
  }

  HRESULT hr = S_OK;
  EXPECT_EQ(LoadScriptMovie(win32::WindowsPathFromHost(dir_ + "/absent.js"), &hr), nullptr);
  // A missing file must be told apart by its own code. For a folder or an empty path, just below,
  // a failure of some kind is enough.
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  hr = S_OK;
  EXPECT_EQ(LoadScriptMovie(win32::WindowsPathFromHost(dir_), &hr), nullptr) << "a folder";
  EXPECT_TRUE(FAILED(hr));

  hr = S_OK;
  EXPECT_EQ(LoadScriptMovie(u"", &hr), nullptr) << "an empty path";
  EXPECT_TRUE(FAILED(hr));
}

// Covers the edges of telling text from binary: a UTF-8 byte-order mark is skipped, "FW " differs
// from a binary signature in its third byte alone, and an empty file is a valid movie that does
// nothing.
TEST_F(ScriptMovieTest, TextFilesLoadAndRunOnlyWhenStarted) {
  struct Row {
    const char* what;
    std::string bytes;
    std::vector<std::string> traces;
  } rows[] = {
      {"plain text", "trace('ran')", {"ran"}},
      {"byte-order mark", "\xEF\xBB\xBFtrace('bom')", {"bom"}},
      {"almost a binary header", "FW = 1; trace('FW' + FW)", {"FW1"}},
      {"empty", "", {}},
  };
  for (const Row& row : rows) {
    // A host for each row, so the traces of one movie don't mix with those of the row before.
    FakeHost own;
    HRESULT hr = E_UNEXPECTED;
    std::unique_ptr<Movie> movie = LoadScriptMovie(WriteMovie(row.bytes), &hr);
    ASSERT_NE(movie, nullptr) << row.what;
    EXPECT_EQ(hr, S_OK) << row.what;
    // Loading runs no script, so nothing can be published yet. The null result pointer is allowed.
    EXPECT_FALSE(movie->Invoke(u"anything", {}, nullptr)) << "not started yet: " << row.what;
    movie->Start(own);
    // Were the script run twice, the traces would hold each line twice.
    movie->Start(own);  // a second start is ignored
    EXPECT_EQ(own.traces, row.traces) << row.what;
  }
}

TEST_F(ScriptMovieTest, AHeapThatCannotBeMadeRefusesTheMovie) {
  // 1024 bytes are too few for an engine to start in, and the caller must get a null movie in
  // return.
  EXPECT_EQ(MakeScriptMovie("trace(1)", "tiny.js", 1024), nullptr);
}

// ---- trace and ExternalInterface.call ---------------------------------------------------------

TEST_F(ScriptMovieTest, TraceJoinsItsArgumentsAsStrings) {
  Play(R"(
    trace(1, 'a', null, undefined, true, 2.5);
    trace();
    trace('');
    trace({ toString: function () { return 'custom'; } }, [1, 2]);
    trace(Symbol('s'));
  )");
  // A trace with no arguments still writes a line, an empty one. The symbol comes out as
  // "Symbol(s)", although JavaScript's implicit conversion of a symbol to text throws a TypeError.
  EXPECT_THAT(host.traces, ElementsAre("1 a null undefined true 2.5", "", "", "custom 1,2", "Symbol(s)"));
}

TEST_F(ScriptMovieTest, ExternalCallConvertsArgumentsAndReturnsTheAnswerOrNull) {
  // "Empty" is answered with empty text and "Unanswered" has no entry at all; the movie must see
  // '' for the first and null for the second.
  host.answers[u"Resize"] = u"done";
  host.answers[u"Empty"] = u"";
  Play(R"(
    var r = ExternalInterface.call('Resize', 800, 600.5, null, undefined, {}, '');
    trace(typeof r, r);
    var e = ExternalInterface.call('Empty');
    trace(typeof e, e === '');
    trace(ExternalInterface.call('Unanswered') === null);
    ExternalInterface.call(42);
  )");
  // Arguments reach the host as text: null and undefined become those words, an object its
  // toString, and 600.5 keeps its fraction. The function name is converted the same way, so 42
  // calls "42".
  EXPECT_THAT(host.calls,
              ElementsAre(RecordedCall{u"Resize", {u"800", u"600.5", u"null", u"undefined", u"[object Object]", u""}},
                          RecordedCall{u"Empty", {}}, RecordedCall{u"Unanswered", {}}, RecordedCall{u"42", {}}));
  EXPECT_THAT(host.traces, ElementsAre("string done", "string true", "true"));
}

TEST_F(ScriptMovieTest, MisusedApiThrowsTypeErrorsTheMovieCanCatch) {
  Play(R"(
    function name(f) { try { f(); return 'no error'; } catch (e) { return e.name; } }
    trace(name(function () { ExternalInterface.call(); }));
    trace(name(function () { ExternalInterface.addCallback('x'); }));
    trace(name(function () { ExternalInterface.addCallback('x', 5); }));
    trace(name(function () { setTimeout('trace(1)', 0); }));
    trace(name(function () { setInterval(); }));
    trace(name(function () { clearTimeout(); clearInterval('nonsense'); clearTimeout(12345); }));
  )");
  // A timer given source text instead of a function is refused. Clearing with no id, a nonsense id
  // or an unknown id is not an error, hence the last entry.
  EXPECT_THAT(host.traces, ElementsAre("TypeError", "TypeError", "TypeError", "TypeError", "TypeError", "no error"));
  EXPECT_THAT(host.calls, IsEmpty());
}

// ---- published functions -----------------------------------------------------------------------

TEST_F(ScriptMovieTest, PublishedFunctionsTakeStringsAndAnswerText) {
  // Names are case-sensitive, so 'echo' and 'Echo' are two functions, and publishing a name again
  // replaces the earlier function. An answer of undefined becomes empty text, while null becomes
  // the word "null".
  auto movie = Play(R"(
    ExternalInterface.addCallback('echo', function () { return Array.prototype.join.call(arguments, '|'); });
    ExternalInterface.addCallback('count', function () { return arguments.length; });
    ExternalInterface.addCallback('types', function () {
      return Array.prototype.map.call(arguments, function (a) { return typeof a; }).join();
    });
    ExternalInterface.addCallback('nothing', function () {});
    ExternalInterface.addCallback('nul', function () { return null; });
    ExternalInterface.addCallback('obj', function () { return { toString: function () { return 'custom'; } }; });
    ExternalInterface.addCallback('Echo', function () { return 'other case'; });
    ExternalInterface.addCallback('replaced', function () { return 'first'; });
    ExternalInterface.addCallback('replaced', function () { return 'second'; });
  )");
  ASSERT_NE(movie, nullptr);
  struct Row {
    std::u16string name;
    Strings args;
    std::u16string answer;
  } rows[] = {
      {u"echo", {u"a", u"", u"c"}, u"a||c"},
      {u"count", {}, u"0"},
      {u"count", {u"x", u"y"}, u"2"},
      {u"types", {u"1", u"true"}, u"string,string"},
      {u"nothing", {}, u""},
      {u"nul", {}, u"null"},
      {u"obj", {}, u"custom"},
      {u"Echo", {}, u"other case"},
      {u"replaced", {}, u"second"},
  };
  for (const Row& row : rows) {
    // The message narrows each UTF-16 unit to a char, which is good enough for the ASCII names
    // used here.
    EXPECT_EQ(Ask(*movie, row.name, row.args), row.answer) << std::string(row.name.begin(), row.name.end());
  }
}

TEST_F(ScriptMovieTest, UnpublishedNamesFailQuietly) {
  auto movie = Play("ExternalInterface.addCallback('echo', function (s) { return s; });");
  ASSERT_NE(movie, nullptr);
  testing::internal::CaptureStderr();
  // toString, __proto__ and hasOwnProperty exist on ordinary JavaScript objects. A lookup that
  // followed the prototype chain would find them although the movie never published them.
  for (const std::u16string& name : {u"missing"s, u"ECHO"s, u"toString"s, u"__proto__"s, u"hasOwnProperty"s, u""s}) {
    std::u16string result = u"marker";
    EXPECT_FALSE(movie->Invoke(name, {}, &result)) << std::string(name.begin(), name.end());
    EXPECT_EQ(result, u"marker");
  }
  // An unknown name is an ordinary outcome for the shell, so unlike a throwing callback it must
  // not be reported.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Ask(*movie, u"echo", {u"still here"}), u"still here");
}

TEST_F(ScriptMovieTest, AThrowingCallbackFailsItsCallAndIsReported) {
  auto movie = Play(R"(ExternalInterface.addCallback('boom', function () {
  throw new Error('boom');
});
ExternalInterface.addCallback('plain', function () { throw 'plain text'; });
ExternalInterface.addCallback('badAnswer', function () { return { toString: function () { throw new RangeError('no text'); } }; });
ExternalInterface.addCallback('ok', function () { return 'ok'; });
)");
  ASSERT_NE(movie, nullptr);
  // A thrown string carries no stack, so its report has no line. 'badAnswer' returns normally and
  // fails when its answer is turned into text, which must fail the call just the same.
  struct Row {
    std::u16string name;
    std::string report;
  } rows[] = {
      {u"boom", "movie error: Error: boom (line 2)\n"},
      {u"plain", "movie error: plain text\n"},
      {u"badAnswer", "movie error: RangeError: no text (line 5)\n"},
  };
  for (const Row& row : rows) {
    testing::internal::CaptureStderr();
    std::u16string result = u"marker";
    EXPECT_FALSE(movie->Invoke(row.name, {}, &result));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.report);
    // A failed call leaves the caller's result as it was.
    EXPECT_EQ(result, u"marker");
  }
  EXPECT_EQ(Ask(*movie, u"ok"), u"ok");
}

TEST_F(ScriptMovieTest, TheShellMayCallBackIntoTheMovieDuringItsCall) {
  std::unique_ptr<Movie> movie;
  std::u16string nested;
  host.reply = [&](const std::u16string& name, const Strings&) -> std::optional<std::u16string> {
    // Runs while the movie is still inside its own call: the script calls the shell, the shell
    // calls 'ping', and 'ping' calls the shell again as 'inner'.
    if (name == u"createComplete") nested = Ask(*movie, u"ping", {u"x"});
    return u"true";
  };
  // Load and Start are separate steps here. The script calls the host while it starts, and the
  // handler above uses `movie`, so that must be assigned first; Play would return it too late.
  movie = Load(R"(
    ExternalInterface.addCallback('ping', function (s) { return 'pong ' + s + ' ' + ExternalInterface.call('inner'); });
    trace('after', ExternalInterface.call('createComplete'));
  )");
  ASSERT_NE(movie, nullptr);
  movie->Start(host);
  EXPECT_EQ(nested, u"pong x true");
  EXPECT_THAT(host.traces, ElementsAre("after true"));
  // The outer call comes first because the host records a call before answering it.
  EXPECT_THAT(host.calls, ElementsAre(RecordedCall{u"createComplete", {}}, RecordedCall{u"inner", {}}));
}

// ---- timers -----------------------------------------------------------------------------------

TEST_F(ScriptMovieTest, TimeoutsFireFromTheMessageLoopInDueOrderWithTheirArguments) {
  auto movie = Play(R"(
    setTimeout(function (a, b) { trace('slow', a, b); }, 60, 'x', 2);
    setTimeout(function () { trace('first'); }, 0);
    setTimeout(function () { trace('middle'); }, 30);
    trace('started');
  )");
  EXPECT_THAT(host.traces, ElementsAre("started")) << "nothing fires before the loop runs";
  ASSERT_TRUE(PumpUntil([&] { return host.traces.size() >= 4; }));
  // The timers were set in the order slow, first, middle with delays of 60, 0 and 30 ms, so this
  // order can come from the due times alone. The extra arguments of setTimeout reach the callback.
  EXPECT_THAT(host.traces, ElementsAre("started", "first", "middle", "slow x 2"));
  // The sentinel runs longer than the longest of the three delays, which gives a timeout that
  // wrongly repeats the time to show itself.
  PumpPastSentinel(100);
  EXPECT_EQ(host.traces.size(), 4u) << "a timeout fires once";
}

TEST_F(ScriptMovieTest, IntervalsRepeatUntilClearedAndClearedTimeoutsNeverFire) {
  // The interval clears itself from inside its third tick. The 40 ms timeout set there ends the
  // test, and the gap leaves room for a wrong fourth tick to be traced before "done 3".
  auto movie = Play(R"(
    var ticks = 0;
    var id = setInterval(function (tag) {
      ticks++;
      trace('tick', ticks, tag);
      if (ticks === 3) {
        clearInterval(id);
        setTimeout(function () { trace('done', ticks); }, 40);
      }
    }, 0, 'i');
    var once = setTimeout(function () { trace('once'); }, 0);
    var never = setTimeout(function () { trace('never'); }, 0);
    clearTimeout(never);
    trace(typeof id, id !== once && once !== never);
  )");
  ASSERT_TRUE(PumpUntil([&] { return Contains(host.traces, "done 3"); }));
  EXPECT_EQ(host.traces.front(), "number true");
  EXPECT_EQ(host.traces.back(), "done 3");
  // How 'once' falls among the ticks is left open, as both are due at the same time; it is only
  // counted.
  EXPECT_EQ(std::count(host.traces.begin(), host.traces.end(), "once"), 1);
  EXPECT_FALSE(Contains(host.traces, "never"));
  EXPECT_FALSE(Contains(host.traces, "tick 4 i"));
  EXPECT_TRUE(Contains(host.traces, "tick 1 i") && Contains(host.traces, "tick 3 i"));
}

TEST_F(ScriptMovieTest, AnUncaughtErrorIsReportedWhileOtherTimersKeepRunning) {
  testing::internal::CaptureStderr();
  auto movie = Play(R"(var n = 0;
setTimeout(function () { trace('timeout still runs'); }, 0);
var id = setInterval(function () {
  n++;
  if (n === 1) throw new Error('first tick fails');
  clearInterval(id);
  trace('second tick runs');
}, 0);
null.x;
trace('not reached');
)");
  // Waits for both timers before the capture is read, since the error of the first tick is written
  // while the loop runs.
  ASSERT_TRUE(PumpUntil([&] { return host.traces.size() >= 2; }));
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_THAT(errors, HasSubstr("movie error: TypeError: "));
  EXPECT_THAT(errors, HasSubstr("(line 9)\n"));
  EXPECT_THAT(errors, HasSubstr("movie error: Error: first tick fails (line 5)\n"));
  EXPECT_TRUE(Contains(host.traces, "timeout still runs"));
  EXPECT_TRUE(Contains(host.traces, "second tick runs"));
  EXPECT_FALSE(Contains(host.traces, "not reached"));
}

// Regression: errors made in the natives carried the line of the C source that raised them.
TEST_F(ScriptMovieTest, ErrorsRaisedByTheApiCarryTheMovieLine) {
  testing::internal::CaptureStderr();
  Play("var a = 1;\n\nExternalInterface.call();\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "movie error: TypeError: ExternalInterface.call: no function name given (line 3)\n");
}

// Callback of the probe timers. Their delay of 0x7FFFFFFF ms is almost 25 days, so it should not
// come due during a test.
void CALLBACK NeverFires(HWND, UINT, UINT_PTR, DWORD) { ADD_FAILURE() << "probe timer fired"; }

TEST_F(ScriptMovieTest, DestroyingTheMovieKillsItsTimers) {
  // Thread timer ids come from one counter, so the movie's lie between two probes.
  const UINT_PTR before = SetTimer(NULL, 0, 0x7FFFFFFF, NeverFires);
  auto movie = Play(R"(
    setInterval(function () { trace('tick'); }, 0);
    setTimeout(function () { trace('late'); }, 30);
  )");
  const UINT_PTR after = SetTimer(NULL, 0, 0x7FFFFFFF, NeverFires);
  KillTimer(NULL, before);
  KillTimer(NULL, after);
  // With ids 10 and 13 for the probes, the movie's timers are 11 and 12, a difference of 3. A
  // smaller one would mean that the loop below checks too few ids.
  ASSERT_GE(after - before, 3u) << "the movie's two timers are between the probes";
  // Bounds the loop over ids below, in case the counter jumped.
  ASSERT_LT(after - before, 100u);
  // Waits for a first tick, so the timers are known to work before the movie is destroyed.
  ASSERT_TRUE(PumpUntil([&] { return !host.traces.empty(); }));

  movie.reset();
  host.gone = true;
  for (UINT_PTR id = before + 1; id < after; ++id) {
    // KillTimer returns FALSE for a timer that no longer exists, so a success here means one was
    // left behind.
    EXPECT_FALSE(KillTimer(NULL, id)) << "timer " << id << " outlived its movie";
  }
  // Longer than the 30 ms timeout. A callback that still ran would trace to a host marked gone,
  // which fails the test.
  PumpPastSentinel(80);
}

TEST_F(ScriptMovieTest, TheShellMayDestroyTheMovieInsideItsOwnCall) {
  std::unique_ptr<Movie> movie;
  host.reply = [&](const std::u16string& name, const Strings&) -> std::optional<std::u16string> {
    // Destroys the movie from inside its own script's call, so Start and the native call are still
    // on the stack while its owner lets go. `gone` is set afterwards and covers the rest of the
    // script.
    if (name == u"close") {
      movie.reset();
      host.gone = true;
    }
    return std::nullopt;
  };
  // Loaded and started separately, so that `movie` already owns the object when the handler resets
  // it.
  movie = Load(R"(
    setInterval(function () { trace('tick'); }, 0);
    var answer = ExternalInterface.call('close');
    trace('after close', answer, ExternalInterface.call('again'), stage.width);
    setTimeout(function () { trace('late'); }, 0);
  )");
  ASSERT_NE(movie, nullptr);
  movie->Start(host);  // the movie goes while it runs
  EXPECT_EQ(movie, nullptr);
  PumpPastSentinel(60);
  // The statements after 'close' include a trace, a second call and a new timer, and none of them
  // may reach the host. The interval set before it must not tick either.
  EXPECT_THAT(host.traces, IsEmpty());
  EXPECT_THAT(host.calls, ElementsAre(RecordedCall{u"close", {}}));
}

// ---- parameters and stage ---------------------------------------------------------------------

TEST_F(ScriptMovieTest, ParametersAndStageAreThoseOfTheControl) {
  // "width" is given twice and "__proto__" is used as an ordinary name, the two cases where
  // building an object from pairs can go wrong.
  host.parameters = {{u"width", u"800"}, {u"os", u"Linux \u00E9"}, {u"__proto__", u"p"}, {u"width", u"1024"}};
  host.stage = SIZE{800, 600};
  auto movie = Play(R"(
    ExternalInterface.addCallback('param', function (k) { return parameters[k]; });
    ExternalInterface.addCallback('keys', function () { return Object.keys(parameters).join(); });
    ExternalInterface.addCallback('stage', function () { return stage.width + 'x' + stage.height; });
    trace(parameters.width, typeof parameters.width, Object.getPrototypeOf(parameters) === Object.prototype);
  )");
  ASSERT_NE(movie, nullptr);
  EXPECT_THAT(host.traces, ElementsAre("1024 string true"));
  EXPECT_EQ(Ask(*movie, u"param", {u"os"}), u"Linux \u00E9");
  EXPECT_EQ(Ask(*movie, u"param", {u"__proto__"}), u"p");
  // The second width replaced the value but kept the first one's place, so the key is listed once,
  // at the front. "__proto__" is a key of its own and did not change the object's prototype.
  EXPECT_EQ(Ask(*movie, u"keys"), u"width,os,__proto__");
  EXPECT_EQ(Ask(*movie, u"stage"), u"800x600");

  // Changed after the movie has started: the script must see the host's present parameters and
  // stage size, not those from its start.
  host.parameters.push_back({u"late", u"1"});
  host.stage = SIZE{1024, 768};
  EXPECT_EQ(Ask(*movie, u"param", {u"late"}), u"1");
  EXPECT_EQ(Ask(*movie, u"stage"), u"1024x768");
}

// ---- text and robustness ----------------------------------------------------------------------

TEST_F(ScriptMovieTest, AMebibyteArgumentSurvivesEveryCrossing) {
  std::u16string big;
  // Fills just over a million units, cycling from 0 to 0xD7FE. That stays below the surrogates,
  // which start at 0xD800, and includes zero, so text cut at a NUL would show.
  for (char32_t i = 0; big.size() < (1u << 20); ++i) big.push_back(static_cast<char16_t>(i % 0xD7FF));
  big += u"\U0001F600\xDC01 end";  // a pair, then a lone low surrogate
  host.reply = [](const std::u16string&, const Strings& args) -> std::optional<std::u16string> {
    return args.empty() ? u"" : args[0] + u"!";
  };
  auto movie = Play(R"(
    ExternalInterface.addCallback('echo', function (s) { return s; });
    ExternalInterface.addCallback('len', function (s) { return s.length; });
    ExternalInterface.addCallback('relay', function (s) { return ExternalInterface.call('relay', s); });
  )");
  ASSERT_NE(movie, nullptr);
  // Compared inside EXPECT_TRUE, so a failure doesn't print both strings at full length.
  EXPECT_TRUE(Ask(*movie, u"echo", {big}) == big);
  // The script's length counts UTF-16 units, as size() does here, so the two agree even with the
  // surrogates at the end.
  const std::string length = std::to_string(big.size());
  EXPECT_EQ(Ask(*movie, u"len", {big}), std::u16string(length.begin(), length.end()));
  // The longest way round: shell to script, script to host, the host's answer back to the script,
  // and from there to the shell.
  EXPECT_TRUE(Ask(*movie, u"relay", {big}) == big + u"!");
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_TRUE(host.calls[0].args == Strings{big});
}

TEST_F(ScriptMovieTest, NonAsciiTextRoundTripsAsUtf16Units) {
  host.answers[u"text"] = u"\u00E9\U0001F600";
  // The movie source is UTF-8, written as byte escapes: the 9 bytes in the call are three
  // characters of 2, 3 and 4 bytes.
  auto movie = Play(
      "ExternalInterface.addCallback('describe', function (s) {\n"
      "  return s.length + ':' + s.charCodeAt(s.length - 1).toString(16) + ':' + s;\n"
      "});\n"
      "var back = ExternalInterface.call('text', '\xC3\xA9\xE4\xB8\x96\xF0\x9F\x98\x80');\n"
      "trace('\xF0\x9F\x98\x80'.length, back.length, back === '\\u00e9\\ud83d\\ude00');\n"
      "trace('\xC3\xA9\xE4\xB8\x96\xF0\x9F\x98\x80', '\\ud800');\n");
  ASSERT_NE(movie, nullptr);
  EXPECT_THAT(host.calls, ElementsAre(RecordedCall{u"text", {u"\u00E9\u4E16\U0001F600"}}));
  EXPECT_THAT(host.traces, ElementsAre("2 3 true", "\xC3\xA9\xE4\xB8\x96\xF0\x9F\x98\x80 \xEF\xBF\xBD"));
  EXPECT_EQ(Ask(*movie, u"describe", {u"\u4E16\U0001F600"}), u"3:de00:\u4E16\U0001F600");
  // Calls exchange UTF-16, so a lone surrogate and an embedded zero pass unchanged, unlike in a
  // trace. The `s` suffix keeps the zero in the literal.
  EXPECT_EQ(Ask(*movie, u"describe", {u"a\0\xD800"s}), u"3:d800:a\0\xD800"s);
}

TEST_F(ScriptMovieTest, DeepRecursionAndExhaustedMemoryAreReportedAndTheMovieGoesOn) {
  const std::string source = R"(
    function deep(n) { return 1 + deep(n + 1); }
    ExternalInterface.addCallback('deep', function () { return deep(0); });
    ExternalInterface.addCallback('grow', function () { var s = 'x'; for (;;) s = s + s; });
    ExternalInterface.addCallback('ping', function () { return 'pong'; });
  )";
  // The budget of 8 MiB is reached after a few dozen doublings at most, so 'grow' fails quickly.
  std::unique_ptr<Movie> movie = MakeScriptMovie(source, "limits.js", size_t{8} << 20);
  ASSERT_NE(movie, nullptr);
  movie->Start(host);
  struct Row {
    std::u16string name;
    std::string report;
  } rows[] = {
      {u"deep", "movie error: RangeError: "},
      {u"grow", "movie error: Error: alloc failed (line 4)\n"},
  };
  for (const Row& row : rows) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(movie->Invoke(row.name, {}, nullptr));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(row.report));
    // Asked after each failure, to show that the engine has recovered from that one.
    EXPECT_EQ(Ask(*movie, u"ping"), u"pong");
  }
}

// ---- runaway scripts ---------------------------------------------------------------------------

constexpr std::chrono::milliseconds kShortLimit{100};

TEST_F(ScriptMovieTest, ACallbackThatRunsTooLongIsAbortedAndTheMovieGoesOn) {
  const std::string source = R"(
ExternalInterface.addCallback('spin', function () { while (true) {} });
ExternalInterface.addCallback('caught', function () { try { while (true) {} } catch (e) { trace('caught'); } });
ExternalInterface.addCallback('retry', function () { for (;;) { try { while (true) {} } catch (e) {} } });
ExternalInterface.addCallback('finally', function () { try { while (true) {} } finally { trace('finally'); } });
ExternalInterface.addCallback('ping', function () { return 'pong'; });
)";
  // Built from text and not from a file, as this call takes the time limit as an argument.
  std::unique_ptr<Movie> movie = MakeScriptMovie(source, "spin.js", kDefaultHeapBudget, kShortLimit);
  ASSERT_NE(movie, nullptr);
  movie->Start(host);
  // No catch or finally clause of the movie runs once its time is up.
  const struct Row {
    std::u16string name;
    int line;
  } rows[] = {{u"spin", 2}, {u"caught", 3}, {u"retry", 4}, {u"finally", 5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(win32::Utf8FromUtf16(row.name));
    testing::internal::CaptureStderr();
    std::u16string result = u"marker";
    EXPECT_FALSE(movie->Invoke(row.name, {}, &result));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "movie error: RangeError: execution timeout (line " + std::to_string(row.line) + ")\n");
    EXPECT_EQ(result, u"marker");
    EXPECT_EQ(Ask(*movie, u"ping"), u"pong") << "the next call has a turn of its own";
  }
  // 'caught' and 'finally' trace from their clauses, so an empty list shows that neither clause
  // ran.
  EXPECT_THAT(host.traces, IsEmpty());
}

TEST_F(ScriptMovieTest, ARunawayTopLevelOrTimerIsAbortedAndTheNextEventRuns) {
  const std::string source = R"(var ticks = 0;
var id = setInterval(function () {
  ticks++;
  if (ticks === 1) while (true) {}
  clearInterval(id);
  trace('second tick');
}, 0);
ExternalInterface.addCallback('ping', function () { return 'pong ' + ticks; });
trace('spinning');
while (true) {}
)";
  std::unique_ptr<Movie> movie = MakeScriptMovie(source, "spin.js", kDefaultHeapBudget, kShortLimit);
  ASSERT_NE(movie, nullptr);
  testing::internal::CaptureStderr();
  movie->Start(host);
  ASSERT_TRUE(PumpUntil([&] { return Contains(host.traces, "second tick"); }));
  // The engine places a bare top-level loop on the line before it.
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::MatchesRegex("movie error: RangeError: execution timeout \\(line (9|10)\\)\n"
                                    "movie error: RangeError: execution timeout \\(line 4\\)\n"));
  EXPECT_THAT(host.traces, ElementsAre("spinning", "second tick"));
  // Both ticks counted: the increment comes before the loop, so the aborted tick left its mark.
  EXPECT_EQ(Ask(*movie, u"ping"), u"pong 2");
}

// Also a regression: an error in a call the shell made during the movie's own call was reported as
// empty text.
TEST_F(ScriptMovieTest, TimeTheShellSpendsAnsweringTheMovieIsNotTheMovies) {
  std::unique_ptr<Movie> movie;
  std::u16string nested;
  host.reply = [&](const std::u16string& name, const Strings&) -> std::optional<std::u16string> {
    // Sleeps 300 ms, three times the limit. If this counted as the movie's time, the script would
    // be stopped when the call returned and "slow done" would be missing.
    if (name == u"slow") Sleep(3 * kShortLimit.count());
    // A runaway the shell calls during the movie's call is stopped alone.
    if (name == u"nested") nested = Ask(*movie, u"spin");
    return u"answered";
  };
  testing::internal::CaptureStderr();
  movie = MakeScriptMovie(R"(
ExternalInterface.addCallback('spin', function () { while (true) {} });
trace(ExternalInterface.call('slow'));
trace('slow', 'done');
trace(ExternalInterface.call('nested'));
trace('nested', 'done');
)",
                          "host.js", kDefaultHeapBudget, kShortLimit);
  ASSERT_NE(movie, nullptr);
  movie->Start(host);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "movie error: RangeError: execution timeout (line 2)\n");
  EXPECT_EQ(nested, u"<failed>");
  EXPECT_THAT(host.traces, ElementsAre("answered", "slow done", "answered", "nested done"));
}

TEST_F(ScriptMovieTest, TheTimeLimitSettingShortensTheLimitAndIgnoresNonsense) {
  // The movie runs for 600 ms: past the limit it is set to, well within the default one.
  const char* const source = R"(
var t0 = Date.now();
while (Date.now() - t0 < 600) {}
trace('finished');
)";
  const struct Row {
    // A value that is not wholly a positive number is ignored, and the default limit applies.
    // "100ms" shows that the whole text counts: read as 100, it would stop the movie.
    const char* setting;
    bool finishes;
  } rows[] = {{"100", false}, {"", true}, {"0", true}, {"-5", true}, {"100ms", true}, {"abc", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting);
    // Set before the movie is loaded, so that it applies to this one. The last argument overwrites
    // the value of the row before.
    ASSERT_EQ(setenv("NUBO_SCRIPT_TIMEOUT_MS", row.setting, 1), 0);
    // The rows share the fixture's host, so the traces of the row before must go.
    host.traces.clear();
    testing::internal::CaptureStderr();
    auto movie = Play(source);
    const std::string errors = testing::internal::GetCapturedStderr();
    if (row.finishes) {
      EXPECT_THAT(host.traces, ElementsAre("finished"));
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_THAT(host.traces, IsEmpty());
      EXPECT_THAT(errors, HasSubstr("movie error: RangeError: execution timeout"));
    }
  }
  // The environment belongs to the whole process; left set, the value would reach tests that run
  // later.
  unsetenv("NUBO_SCRIPT_TIMEOUT_MS");
}

TEST_F(ScriptMovieTest, ASyntaxErrorIsReportedAtStartAndTheMovieDoesNothing) {
  testing::internal::CaptureStderr();
  auto movie = Play(
      "trace('a');\nvar = ;\nExternalInterface.addCallback('f', function () {});\n"
      "setTimeout(function () { trace('t'); }, 0);\n");
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_THAT(errors, HasSubstr("movie error: SyntaxError: "));
  // The bracket is left open on purpose of the match: whatever may follow the line number is not
  // checked.
  EXPECT_THAT(errors, HasSubstr("(line 2"));
  // A syntax error doesn't make loading fail. The movie exists but has published nothing and set
  // no timers, as the checks below confirm.
  ASSERT_NE(movie, nullptr);
  EXPECT_FALSE(movie->Invoke(u"f", {}, nullptr));
  PumpPastSentinel(40);
  EXPECT_THAT(host.traces, IsEmpty());
}

}  // namespace
}  // namespace nubo::player
