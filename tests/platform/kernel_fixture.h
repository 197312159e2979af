// Shared by the kernel tests: a folder of its own per test, host-side file helpers, and checks
// that report the caller's line.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <source_location>
#include <string>

#include "platform/win32/kernel.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf.h"
#include "tests/platform/layer_seam.h"
#include "tests/support/host_files.h"
#include "tests/support/scoped_setting.h"
#include "tests/support/temp_folder.h"

namespace nubo::win32::kernel_test {

// A last error no call leaves by itself: a call that should set one and does not shows it.
constexpr DWORD kMarker = 0xC0FFEEu;

using nubo::test::ReadHostFile;
using nubo::test::WriteHostFile;

// Checks that a call failed with its failure value and left the expected last error.
template <class T, class U>
void ExpectFailure(T result, U failure, DWORD error, std::source_location where = std::source_location::current()) {
  ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "");
  EXPECT_EQ(result, static_cast<T>(failure));
  EXPECT_EQ(GetLastError(), error);
}

using ScopedEnv = nubo::test::ScopedSetting;

// A fresh folder per test, removed with its contents afterwards; every handle the test opened
// must be closed by then, and no armed fault survives it.
class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override { handlesBefore_ = nubo::test::OpenHandleCount(); }
  void TearDown() override {
    nubo::test::ResetFaults();
    EXPECT_EQ(nubo::test::OpenHandleCount(), handlesBefore_) << "a handle was left open";
  }

  const std::filesystem::path& HostDir() const { return folder_.root(); }
  std::filesystem::path Host(const std::string& name) const { return folder_.Host(name); }
  // The Windows form of a name inside the folder.
  std::u16string Win(const std::u16string& name = u"") const {
    std::u16string folder = folder_.WindowsPath();
    return name.empty() ? folder : folder + u"\\" + name;
  }

  HANDLE Open(const std::u16string& name, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileW(Win(name).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

 private:
  nubo::test::TempFolder folder_{"nubo-kernel"};
  size_t handlesBefore_ = 0;
};

}  // namespace nubo::win32::kernel_test
