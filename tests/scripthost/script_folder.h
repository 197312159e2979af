// A fresh host folder per test, and the Windows form of paths in it as the script's 8-bit text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/host_files.h"
#include "tests/support/scoped_setting.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace nubo::scripthost::testing_support {

// The scoped temporary folder, with its paths also as the script's 8-bit text.
class ScriptFolder : public nubo::test::TempFolder {
 public:
  ScriptFolder() : TempFolder("nubo-scripthost") {}
  // The Windows path of a place in the folder, one byte per character (the paths are ASCII).
  std::string Win(const std::string& relative = "") const { return nubo::test::Narrow(WindowsPath(relative)); }
};

using nubo::test::ScopedSetting;
using nubo::test::WaitUntil;

}  // namespace nubo::scripthost::testing_support
