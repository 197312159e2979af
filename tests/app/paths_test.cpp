// The fixed layout next to the executable, derived from the executable's own path.
#include <gtest/gtest.h>

#include <string>

#include "app/app_paths.h"
#include "app/process_state.h"
#include "tests/app/app_test_support.h"

namespace {

struct PathCase {
  std::u16string exe;
  std::u16string appDir;
  std::u16string updateDir;
  std::u16string mainModule;
};

TEST(ProcessPaths, DirectoryUpdateFolderAndMainModuleFollowTheExecutable) {
  const PathCase cases[] = {
      {u"C:\\a\\b\\app.exe", u"C:\\a\\b\\", u"C:\\a\\b\\update\\", u"C:\\a\\b\\flashModules\\Kestrel.swf"},
      {u"Z:\\opt\\nubo\\bin\\nubocontainer", u"Z:\\opt\\nubo\\bin\\", u"Z:\\opt\\nubo\\bin\\update\\",
       u"Z:\\opt\\nubo\\bin\\flashModules\\Kestrel.swf"},
      {u"C:\\app.exe", u"C:\\", u"C:\\update\\", u"C:\\flashModules\\Kestrel.swf"},
      // Only backslashes cut: a forward slash stays part of the name.
      {u"C:\\x/y\\app.exe", u"C:\\x/y\\", u"C:\\x/y\\update\\", u"C:\\x/y\\flashModules\\Kestrel.swf"},
      {u"app.exe", u"", u"update\\", u"flashModules\\Kestrel.swf"},
  };
  for (const PathCase& c : cases) {
    SetProcessPaths(c.exe);
    EXPECT_EQ(Utf8(exePath), Utf8(c.exe));
    EXPECT_EQ(Utf8(appDir), Utf8(c.appDir)) << Utf8(c.exe);
    EXPECT_EQ(Utf8(updateDir), Utf8(c.updateDir)) << Utf8(c.exe);
    EXPECT_EQ(Utf8(MainModulePath()), Utf8(c.mainModule)) << Utf8(c.exe);
  }
}

}  // namespace
