// The canvas against a reference renderer (@napi-rs/canvas, Skia), which the test script installs
// into the build folder: the same drawings (reference/drawings.js) made by both.
//
// Tolerance. Two rasterisers differ at antialiased edges and in gradient dithering, so shapes are
// compared pixel by pixel with a stated allowance: at most 1% of the pixels may differ by more
// than 32 in some channel, and the mean difference over all channels stays under 2 (of 255).
// Fonts differ between the two, so text is compared by the box of its ink (alpha over 64): each
// side within 3 pixels.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/player/script_runtime.h"
#include "tests/player/stage_host.h"

namespace nubo::player {
namespace {

constexpr int kWidth = 200, kHeight = 150;
constexpr double kEdgeShare = 0.01;
constexpr int kEdgeDifference = 32;
constexpr double kMeanDifference = 2.0;
constexpr int kBoxSlack = 3;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SourceDir() {
  const char* dir = std::getenv("NUBO_SOURCE_DIR");
  return dir ? dir : ".";
}

// The folder holding node_modules/@napi-rs/canvas, or empty.
std::string ReferenceModules() {
  const char* bin = std::getenv("NUBO_BIN_DIR");
  if (!bin) return {};
  const std::filesystem::path modules = std::filesystem::path(bin).parent_path() / "reference" / "node_modules";
  return std::filesystem::exists(modules / "@napi-rs" / "canvas") ? modules.string() : std::string();
}

// Our drawing `index` of drawings.js: its RGBA bytes, and (in *traces) what the movie traced.
std::vector<uint8_t> DrawOurs(const std::string& drawings, int index, std::vector<std::string>* traces) {
  TestStageHost host;
  host.stage = {kWidth, kHeight};
  const std::string source = drawings + "\nvar d = DRAWINGS[" + std::to_string(index) +
                             "];\ntrace(d.name + '|' + (d.text ? 'text' : 'shape') + '|' + DRAWINGS.length);\n"
                             "d.draw(stage.getContext('2d'));\n";
  std::unique_ptr<Movie> movie = MakeScriptMovie(source, "drawings.js");
  std::vector<uint8_t> rgba(kWidth * kHeight * 4);
  if (!movie) return rgba;
  movie->Start(host);
  *traces = host.traces;
  if (host.canvas) host.canvas->GetImageData(0, 0, kWidth, kHeight, rgba.data());
  return rgba;
}

struct InkBox {
  int left = kWidth, top = kHeight, right = -1, bottom = -1;
};

InkBox BoxOf(const std::vector<uint8_t>& rgba) {
  InkBox box;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (rgba[(y * kWidth + x) * 4 + 3] <= 64) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

TEST(ReferenceRenderer, DrawingsMatchTheReferenceWithinTheStatedTolerance) {
  const std::string modules = ReferenceModules();
  if (modules.empty()) {
    GTEST_SKIP() << "the reference renderer is not installed (./scripts/test.sh installs it into the build folder)";
  }
  const std::string drawingsFile = SourceDir() + "/tests/player/reference/drawings.js";
  const std::string drawings = Slurp(drawingsFile);
  ASSERT_FALSE(drawings.empty()) << drawingsFile;

  char pattern[] = "/tmp/nubo-reference-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string out = pattern;
  const std::string command = "node '" + SourceDir() + "/tests/player/reference/render.js' '" + modules + "' '" +
                              drawingsFile + "' '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  int count = 1;
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> traces;
    const std::vector<uint8_t> ours = DrawOurs(drawings, i, &traces);
    ASSERT_EQ(traces.size(), 1u) << "drawing " << i << " did not run";
    const std::string info = traces[0];
    const std::string name = info.substr(0, info.find('|'));
    count = std::stoi(info.substr(info.rfind('|') + 1));
    const bool text = info.find("|text|") != std::string::npos;
    const std::string theirsBytes = Slurp(out + "/" + std::to_string(i) + ".rgba");
    ASSERT_EQ(theirsBytes.size(), ours.size()) << name;
    const std::vector<uint8_t> theirs(theirsBytes.begin(), theirsBytes.end());

    if (text) {
      const InkBox a = BoxOf(ours), b = BoxOf(theirs);
      ASSERT_GE(a.right, 0) << name << ": we drew no text";
      ASSERT_GE(b.right, 0) << name << ": the reference drew no text";
      EXPECT_NEAR(a.left, b.left, kBoxSlack) << name;
      EXPECT_NEAR(a.right, b.right, kBoxSlack) << name;
      EXPECT_NEAR(a.top, b.top, kBoxSlack) << name;
      EXPECT_NEAR(a.bottom, b.bottom, kBoxSlack) << name;
      std::printf("%-20s ink box ours (%d,%d)-(%d,%d), reference (%d,%d)-(%d,%d)\n", name.c_str(), a.left, a.top,
                  a.right, a.bottom, b.left, b.top, b.right, b.bottom);
      continue;
    }
    int far = 0;
    double sum = 0;
    for (int p = 0; p < kWidth * kHeight; ++p) {
      int worst = 0;
      for (int c = 0; c < 4; ++c) {
        const int d = std::abs(int{ours[p * 4 + c]} - int{theirs[p * 4 + c]});
        worst = std::max(worst, d);
        sum += d;
      }
      if (worst > kEdgeDifference) ++far;
    }
    const double share = static_cast<double>(far) / (kWidth * kHeight);
    const double mean = sum / (kWidth * kHeight * 4);
    std::printf("%-20s %.3f%% of pixels beyond %d, mean difference %.3f\n", name.c_str(), share * 100, kEdgeDifference,
                mean);
    EXPECT_LE(share, kEdgeShare) << name;
    EXPECT_LE(mean, kMeanDifference) << name;
  }
  std::error_code ignored;
  std::filesystem::remove_all(out, ignored);
}

}  // namespace
}  // namespace nubo::player
