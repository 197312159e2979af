// One movie in a window, the whole way: it calls "createComplete" and a function with arguments,
// the host callback serves it and answers, a call into the movie arrives, and a file write goes
// through the worker and back into the movie through the message loop.
#include <gtest/gtest.h>

#include "tests/container/container_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using nubo::player::Strings;
using Call = nubo::player::TestMovie::Call;

// Answers Echo with its first argument and takes every other name too: createComplete also gets
// true, with its result left as it came.
struct Host {
  std::vector<ExternalCall> calls;
  static bool Callback(void* data, ExternalCall& call) {
    static_cast<Host*>(data)->calls.push_back(call);
    if (call.name == u"Echo") call.result = call.arguments.empty() ? u"" : call.arguments[0];
    return true;
  }
};

TEST_F(ContainerTest, WholeRoad) {
  Host host;
  std::optional<std::u16string> echoed;
  movie->Publish(u"greet", [](const Strings& args) { return u"hello " + args.at(0); });
  movie->OnStart([&](nubo::player::MovieHost& player) {
    player.CallExternal(u"createComplete", {});
    // These characters have a meaning in XML, the form in which Flash passes external calls, so
    // the test fails if either direction leaves them unescaped.
    echoed = player.CallExternal(u"Echo", {u"a&b <c> \"d\"", u"second"});
  });
  ASSERT_NE(CreateIn(RECT{0, 0, 320, 240}), nullptr);
  container->SetHostCallback(&host, &Host::Callback);
  // Made before a movie is loaded. It is held until createComplete and so arrives ahead of "late".
  container->CallMovie(ExternalCall{u"greet", {u"early"}, {}});
  Play();

  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0].name, u"createComplete");
  EXPECT_EQ(host.calls[1].name, u"Echo");
  EXPECT_EQ(host.calls[1].arguments, (Strings{u"a&b <c> \"d\"", u"second"}));
  EXPECT_EQ(echoed, std::optional<std::u16string>(u"a&b <c> \"d\"")) << "the answer crosses back unchanged";

  container->CallMovie(ExternalCall{u"greet", {u"late"}, {}});
  EXPECT_EQ(movie->invocations(), (std::vector<Call>{{u"greet", {u"early"}}, {u"greet", {u"late"}}}));
}

TEST_F(ContainerTest, FileWriteFromTheMovieRepliesThroughTheLoop) {
  nubo::test::TempFolder folder{"nubo-filestream"};
  std::vector<Strings> replies;
  for (const char16_t* name : {u"FileStreamOpenAsync", u"FileStreamWriteBytes", u"FileStreamClose"}) {
    std::u16string function = name;
    // The name is copied into the function because the loop's string ends with each round. The
    // list is taken by reference, so what the three functions record comes together in order of
    // arrival.
    movie->Publish(function, [&replies, function](const Strings& args) {
      Strings reply{function};
      reply.insert(reply.end(), args.begin(), args.end());
      replies.push_back(reply);
      return u"";
    });
  }
  ASSERT_NE(CreateIn(RECT{0, 0, 100, 100}), nullptr);
  Play();
  movie->CallOut(u"createComplete");
  EXPECT_EQ(movie->CallOut(u"FileStreamOpenAsync", {u"k", folder.WindowsPath("out.bin"), u"write"}),
            std::optional<std::u16string>(u"true"));
  ASSERT_TRUE(test_pump::PumpUntil([&] { return replies.size() == 1; }));
  // Hex text, two digits a byte in either case: 48 65 6c 6C 6f is "Hello", hence the 5 in the
  // reply. The close follows without waiting; the expected list shows the replies still come in
  // the order of the calls.
  movie->CallOut(u"FileStreamWriteBytes", {u"k", u"48656c6C6f"});
  movie->CallOut(u"FileStreamClose", {u"k"});
  ASSERT_TRUE(test_pump::PumpUntil([&] { return replies.size() == 3; }));
  const std::vector<Strings> expected = {
      {u"FileStreamOpenAsync", u"k", u"true"},
      {u"FileStreamWriteBytes", u"k", u"true", u"5"},
      {u"FileStreamClose", u"k", u"true"},
  };
  EXPECT_EQ(replies, expected);
  EXPECT_EQ(folder.Read("out.bin"), "Hello");
}

}  // namespace
