// The program in folders whose names the platform could not hold: the layer hands such names
// out in a form that leads back to them.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_harness.h"

namespace e2e {
namespace {

// An application folder whose path held a quote left the shell with an empty window: the module
// path it was given could not be opened.
TEST(ProgramInAnOddFolder, AFolderWhosePathHoldsAQuoteOrAStarPlaysItsMovie) {
  for (const char* prefix : {"nubo-e2e \"quoted\"", "nubo-e2e st*r?"}) {
    SCOPED_TRACE(prefix);
    AppFolder app(prefix);
    app.UseMovie("file_streams");
    app.WriteFile("overwrite.txt", "xyz");
    app.WriteFile("append.bin", std::string("\x07\x08\x09", 3));
    RunOptions options;
    options.timeoutSeconds = 20;

    const RunResult run = app.Run(options);

    EXPECT_TRUE(run.ExitedWith(0)) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(run.OutLines().empty());
    EXPECT_EQ(run.OutLines().back(), "done");
    EXPECT_EQ(app.ReadFile("road.txt"), "Hello, world");
  }
}

}  // namespace
}  // namespace e2e
