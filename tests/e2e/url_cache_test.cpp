// The URL-cache calls of a movie, on entries added with the cache tool: what the movie is told,
// what the cache holds afterwards, and the main module the copy leaves for the next start.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/e2e/e2e_harness.h"

namespace e2e {
namespace {

const char kNewerMovie[] = "trace('the movie from the cache plays'); ExternalInterface.call('Close');\n";

// The URLs the cache tool lists, in its order.
std::vector<std::string> CachedUrls(const AppFolder& app) {
  std::string listing;
  EXPECT_EQ(app.UrlCache({"list"}, &listing), 0);
  std::vector<std::string> urls;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) urls.push_back(line.substr(line.rfind('\t') + 1));
  return urls;
}

TEST(ProgramUrlCache, TheMovieSeesCopiesAndRemovesEntriesTheToolAdded) {
  AppFolder app;
  app.UseMovie("url_cache");
  app.WriteFile("incoming/newer.swf", kNewerMovie);
  app.WriteFile("incoming/other.bin", "other");
  app.WriteFile("incoming/keep.bin", "keep");
  const std::pair<const char*, const char*> entries[] = {
      {"http://cdn.example/Kestrel-2.swf", "incoming/newer.swf"},
      {"http://cdn.example/other.bin", "incoming/other.bin"},
      {"http://cdn.example/keep.bin", "incoming/keep.bin"},
  };
  for (const auto& [url, file] : entries) ASSERT_EQ(app.UrlCache({"add", url, (app.root() / file).string()}), 0);

  const RunResult run = app.Run();

  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_EQ(run.OutLines(), (std::vector<std::string>{
                                R"(cached newer "true")",
                                R"(cached missing "false")",
                                R"(cached, no argument "false")",
                                R"(copy missing "")",
                                R"(copy below a missing folder "")",
                                R"(copy, one argument "")",
                                R"(copy newer "true")",
                                R"(remove two "")",
                                R"(remove, no argument "")",
                                R"(cached newer "false")",
                                R"(cached other "false")",
                                R"(cached keep "true")",
                            }));
  EXPECT_EQ(CachedUrls(app), std::vector<std::string>{"http://cdn.example/keep.bin"});
  // The copy replaced the main module; its path argument only named a folder to make sure of.
  EXPECT_EQ(app.ReadFile("flashModules/Kestrel.swf"), kNewerMovie);
  EXPECT_TRUE(fs::is_directory(app.root() / "downloads"));
  EXPECT_TRUE(fs::is_empty(app.root() / "downloads"));
  EXPECT_FALSE(app.Exists("missing"));

  // The next start plays the movie that came from the cache.
  const RunResult next = app.Run();
  EXPECT_TRUE(next.ExitedWith(0)) << next.err;
  EXPECT_EQ(next.OutLines(), std::vector<std::string>{"the movie from the cache plays"});
}

}  // namespace
}  // namespace e2e
