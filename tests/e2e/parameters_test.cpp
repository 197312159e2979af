// The start-up parameters the shell hands the main movie, as the movie reads them.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/machine_facts.h"

namespace e2e {
namespace {

// One run of the program: the settings it is given and the screen size and system name the movie
// should then report.
struct ParameterCase {
  const char* label;
  const char* desktop;  // NUBO_DESKTOP, none for the default screen
  const char* version;  // NUBO_WINVER, none for the default 10.0
  int width;
  int height;
  // The text expected after "os="; when it is empty the line "os=" must still appear.
  const char* os;
};

TEST(ProgramParameters, ReachTheMovieInOrderWithTheScreenAndTheSystemsName) {
  // The work area case still expects the full 1280x720, not the 680 high work area. A version that
  // cannot be read gives "unknown", as the default does, while 6.2 gives an empty name.
  const ParameterCase cases[] = {
      {"defaults", nullptr, nullptr, 1920, 1080, "unknown"},
      {"a smaller screen with its own work area", "1280x720,workarea=0,0,1280,680", nullptr, 1280, 720, "unknown"},
      {"Windows 7", nullptr, "6.1", 1920, 1080, "Microsoft Windows 7"},
      {"XP Home Edition", nullptr, "5.1,suite=0x0300", 1920, 1080, "Microsoft Windows XP Home Edition"},
      {"Server 2003", "1024x768", "5.2,product=3", 1024, 768, "Microsoft Windows Server 2003"},
      {"6.2 has no name", nullptr, "6.2", 1920, 1080, ""},
      {"a version setting that cannot be read", nullptr, "banana", 1920, 1080, "unknown"},
  };
  // Taken from the machine running the test, so no address is fixed here.
  const std::optional<std::string> mac = FirstAdapterAddress();
  for (const ParameterCase& c : cases) {
    SCOPED_TRACE(c.label);
    AppFolder app;
    app.UseMovie("parameters");
    RunOptions options;
    if (c.desktop) options.env.push_back({"NUBO_DESKTOP", c.desktop});
    if (c.version) options.env.push_back({"NUBO_WINVER", c.version});

    const RunResult run = app.Run(options);

    const std::string w = std::to_string(c.width);
    const std::string h = std::to_string(c.height);
    std::vector<std::string> expected = {"applicationWidth=" + w, "applicationHeight=" + h, "screenWidth=" + w,
                                         "screenHeight=" + h};
    // Without adapters the movie must get no macAddress line at all, since the whole list is
    // compared, order included.
    if (mac) expected.push_back("macAddress=" + *mac);
    expected.push_back(std::string("os=") + c.os);
    expected.push_back("stage " + w + "x" + h);
    EXPECT_TRUE(run.ExitedWith(0)) << run.err;
    EXPECT_EQ(run.OutLines(), expected);
  }
}

}  // namespace
}  // namespace e2e
