// The update step: at exit, a script moves the files and folders of update\ over the program's
// own once the program has ended. The script host's waits are made instant
// (NUBO_SCRIPT_SLEEP_SCALE=0), and the test waits for the host, a process the program leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#include "tests/e2e/e2e_harness.h"

namespace e2e {
namespace {

const char kNewMovie[] = "trace('the updated movie plays'); ExternalInterface.call('Close');\n";

TEST(ProgramUpdate, FilesAndFoldersOfTheUpdateFolderReplaceTheProgramsAfterExit) {
  AppFolder app;
  app.UseMovie("close_at_once");
  app.WriteFile("notes.txt", "old notes");
  app.WriteFile("res/old.txt", "old resource");
  app.WriteFile("update/notes.txt", "new notes");
  app.WriteFile("update/res/new.txt", "new resource");
  app.WriteFile("update/flashModules/Kestrel.swf", kNewMovie);
  app.WriteFile("update/.svn/entries", "skipped: its name begins with a dot");

  const RunResult run = app.Run();

  ASSERT_FALSE(run.timedOut);
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_EQ(run.OutLines(), std::vector<std::string>{"closing"});
  // The script host ran as a process of its own, after the program.
  ASSERT_EQ(run.leftBehind.size(), 1u);
  EXPECT_TRUE(run.leftBehind[0].exited);
  EXPECT_EQ(run.leftBehind[0].code, 0);

  EXPECT_EQ(app.ReadFile("notes.txt"), "new notes");
  // Folders are replaced whole.
  EXPECT_EQ(app.ReadFile("res/new.txt"), "new resource");
  EXPECT_FALSE(app.Exists("res/old.txt"));
  EXPECT_FALSE(app.Exists(".svn"));
  // The update folder is emptied, not removed; the dot entry stays.
  EXPECT_FALSE(app.Exists("update/notes.txt"));
  EXPECT_FALSE(app.Exists("update/res"));
  EXPECT_TRUE(app.Exists("update/.svn/entries"));
  // The script deleted itself from the temporary folder.
  EXPECT_TRUE(fs::is_empty(app.temp()));

  // The next start plays the updated main module, and with nothing left to update writes no script.
  fs::remove_all(app.root() / "update" / ".svn");
  const RunResult next = app.Run();
  EXPECT_TRUE(next.ExitedWith(0)) << next.err;
  EXPECT_EQ(next.OutLines(), std::vector<std::string>{"the updated movie plays"});
  EXPECT_TRUE(next.leftBehind.empty());
  EXPECT_TRUE(fs::is_empty(app.temp()));
}

TEST(ProgramUpdate, WithoutAnUpdateFolderTheTemporaryFolderIsNotTouched) {
  AppFolder app;
  app.UseMovie("close_at_once");
  app.WriteFile("notes.txt", "old notes");

  const RunResult run = app.Run();

  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  EXPECT_TRUE(run.leftBehind.empty());
  EXPECT_TRUE(fs::is_empty(app.temp()));
  EXPECT_EQ(app.ReadFile("notes.txt"), "old notes");
}

// Every file and folder under the application folder, with the bytes of each small file and the
// size and a hash of each large one (the programs), but for the program's own window trace.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(item.path(), root).string();
    if (relative == "windows.jsonl") continue;
    if (item.is_directory()) {
      tree[relative] = "<folder>";
    } else {
      std::ifstream in(item.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.size() > 4096) {
        bytes = "<" + std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes)) +
                ">";
      }
      tree[relative] = std::move(bytes);
    }
  }
  return tree;
}

// The tree once every entry of update\ but the folder "update" has replaced its old copy.
std::map<std::string, std::string> Installed(std::map<std::string, std::string> tree) {
  std::map<std::string, std::string> moved;
  for (auto it = tree.begin(); it != tree.end();) {
    const std::string prefix = "update/";
    if (it->first.rfind(prefix, 0) != 0 || it->first.rfind("update/update", 0) == 0) {
      ++it;
      continue;
    }
    moved[it->first.substr(prefix.size())] = it->second;
    it = tree.erase(it);
  }
  for (const auto& [path, bytes] : moved) {
    const std::string top = path.substr(0, path.find('/'));
    for (auto old = tree.lower_bound(top); old != tree.end() && old->first.rfind(top, 0) == 0;) {
      const bool inside = old->first.size() == top.size() || old->first[top.size()] == '/';
      old = inside ? tree.erase(old) : std::next(old);
    }
  }
  for (const auto& [path, bytes] : moved) tree[path] = bytes;
  return tree;
}

// Regression: names beyond U+00FF never installed, names the platform cannot hold stayed for ever,
// and a folder named "update" made the script delete the update folder itself.
TEST(ProgramUpdate, EveryNameInstallsAndNothingElseChanges) {
  AppFolder app;
  app.UseMovie("close_at_once");
  app.WriteFile("present.txt", "old present");
  app.WriteFile("update/present.txt", "new present");
  app.WriteFile("update/\xe6\x97\xa5\xe6\x9c\xac.txt", "japanese");
  app.WriteFile("update/caf\xc3\xa9.txt", "latin");
  app.WriteFile("update/q\"uote.txt", "quote");
  app.WriteFile("update/st*r", "star");
  app.WriteFile("update/a folder/inside.txt", "spaced");
  app.WriteFile("update/update/inner.txt", "stays where it is");
  const std::map<std::string, std::string> expected = Installed(Tree(app.root()));

  const RunResult run = app.Run();

  ASSERT_FALSE(run.timedOut);
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  ASSERT_EQ(run.leftBehind.size(), 1u) << "the script host";
  EXPECT_EQ(run.leftBehind[0].code, 0);
  EXPECT_EQ(Tree(app.root()), expected) << "every entry installed, the script gone, nothing else changed";
  EXPECT_TRUE(fs::is_empty(app.temp()));

  // With only the folder "update" left, nothing is pending: the next exit writes no script.
  const RunResult next = app.Run();
  EXPECT_TRUE(next.ExitedWith(0)) << next.err;
  EXPECT_TRUE(next.leftBehind.empty());
  EXPECT_TRUE(fs::is_empty(app.temp()));
  EXPECT_EQ(Tree(app.root()), expected);
}

// Watches, as often as it can, that a program file is in its place or set aside next to it.
class PresenceWatch {
 public:
  PresenceWatch(const fs::path& root, std::vector<std::string> names)
      : root_(root), names_(std::move(names)), thread_([this] { Watch(); }) {}
  ~PresenceWatch() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::string missing() const { return missing_; }

 private:
  void Watch() {
    while (!stop_) {
      for (const std::string& name : names_) {
        // In place before and after the look aside: a move in between is no absence.
        const bool there =
            fs::exists(root_ / name) || fs::exists(root_ / (name + ".nubo-aside")) || fs::exists(root_ / name);
        if (!there && missing_.empty()) missing_ = name;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  fs::path root_;
  std::vector<std::string> names_;
  std::atomic<bool> stop_{false};
  std::string missing_;
  std::thread thread_;
};

// Regression: the second copy's script deleted the file the first had just moved in.
TEST(ProgramUpdate, TwoCopiesEndingApartNeverLoseAFile) {
  AppFolder app;
  app.UseMovie("close_at_once");
  app.WriteFile("a.txt", "old a");
  app.WriteFile("res/old.txt", "old res");
  app.WriteFile("update/a.txt", "new a");
  app.WriteFile("update/b.txt", "new b");
  app.WriteFile("update/res/new.txt", "new res");
  const std::map<std::string, std::string> expected = Installed(Tree(app.root()));
  // The scripts' real waits: a second, then 300 ms before each entry.
  RunOptions options;
  options.env = {{"NUBO_SCRIPT_SLEEP_SCALE", "1"}};
  PresenceWatch watch(app.root(), {"a.txt", "res"});

  // One copy, then 0.3 s later another; both close at once, so they end about as far apart.
  app.Start({"nubocontainer"}, options.env);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const RunResult run = app.Run(options);
  watch.Stop();

  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  ASSERT_EQ(run.leftBehind.size(), 3u) << "the second copy and two script hosts";
  for (const Ending& ending : run.leftBehind) EXPECT_TRUE(ending.exited && ending.code == 0) << ending.pid;
  EXPECT_EQ(watch.missing(), "") << "a file was missing while the scripts ran";
  EXPECT_EQ(Tree(app.root()), expected);
  EXPECT_TRUE(fs::is_empty(app.temp())) << "both scripts deleted themselves";
}

// Regression: a script host killed between deleting an old file and moving the new one in left
// neither in place.
TEST(ProgramUpdate, AScriptHostKilledPartWayAndRunAgainLosesNoFile) {
  for (int delayMs : {0, 20, 45, 52, 58, 64, 70, 76, 82, 90, 100, 130}) {
    SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
    AppFolder app;
    app.UseMovie("close_at_once");
    app.WriteFile("a.txt", "old a");
    app.WriteFile("update/nubocontainer", "new program");
    app.WriteFile("update/flashModules/Kestrel.swf", "new movie");
    app.WriteFile("update/a.txt", "new a");
    // A script host that leaves the script for the test to run.
    app.WriteFile("keep-script", "#!/bin/sh\nexit 0\n");
    fs::permissions(app.root() / "keep-script", fs::perms::owner_all);
    std::map<std::string, std::string> expected = Installed(Tree(app.root()));
    RunOptions options;
    options.env = {{"NUBO_SCRIPT_HOST", (app.root() / "keep-script").string()}};
    const RunResult run = app.Run(options);
    ASSERT_TRUE(run.ExitedWith(0)) << run.err;
    ASSERT_EQ(std::distance(fs::directory_iterator(app.temp()), fs::directory_iterator()), 1);
    const fs::path script = fs::directory_iterator(app.temp())->path();

    // The waits scaled down (50 ms, then 15 ms before each entry), so the kill falls anywhere.
    const std::vector<std::pair<std::string, std::string>> fast = {{"NUBO_SCRIPT_SLEEP_SCALE", "0.05"}};
    const pid_t host = app.Start({"nubo-wscript", script.string()}, fast);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(host, SIGKILL);
    int status = 0;
    waitpid(host, &status, 0);
    for (const std::string& name : {std::string("nubocontainer"), std::string("flashModules/Kestrel.swf")}) {
      const std::string top = name.substr(0, name.find('/'));
      const std::string aside = top + ".nubo-aside" + name.substr(top.size());
      EXPECT_TRUE(app.Exists(name) || app.Exists(aside)) << name << " is neither in place nor aside";
    }

    // Unless it got as far as deleting itself, the script runs again to its end.
    if (fs::exists(script)) {
      const pid_t again = app.Start({"nubo-wscript", script.string()}, fast);
      waitpid(again, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Tree(app.root()), expected);
  }
}

}  // namespace
}  // namespace e2e
