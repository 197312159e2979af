// A full 1920 x 1080 frame drawn by a movie on the stand-in player's canvas: the movie's drawing
// code (bench/frame_movie.js) runs in the script engine and every frame ends by reading one pixel
// back, as the reference renderer's does (bench/peers/canvas_frame.js).
//   nubo_bench_canvas --movie <frame_movie.js> --frames N     prints {"frame_ms": [...]}
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/player/canvas.h"
#include "platform/player/script_runtime.h"

namespace {

using nubo::player::Canvas;
using nubo::player::MovieHost;

class FrameHost : public MovieHost {
 public:
  std::optional<std::u16string> CallExternal(const std::u16string&, const nubo::player::Strings&) override {
    return std::nullopt;
  }
  void Trace(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
  const std::vector<std::pair<std::u16string, std::u16string>>& Parameters() const override { return parameters_; }
  SIZE StageSize() const override { return SIZE{1920, 1080}; }

 private:
  std::vector<std::pair<std::u16string, std::u16string>> parameters_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string moviePath;
  int frames = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--movie") == 0) moviePath = argv[i + 1];
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
  }
  std::ifstream in(moviePath);
  const std::string drawing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (drawing.empty()) {
    std::fprintf(stderr, "nubo_bench_canvas: no movie at %s\n", moviePath.c_str());
    return 1;
  }
  const std::string source = drawing +
                             "\nvar ctx = stage.getContext('2d');\n"
                             "ExternalInterface.addCallback('frame', function (n) {\n"
                             "  drawFrame(ctx, 1920, 1080, Number(n));\n"
                             "  return ctx.getImageData(0, 0, 1, 1).data[3];\n"
                             "});\n";
  FrameHost host;
  std::unique_ptr<nubo::player::Movie> movie = nubo::player::MakeScriptMovie(source, "frame_movie.js");
  if (!movie) return 1;
  movie->Start(host);
  std::string out = "{\"frame_ms\": [";
  for (int f = 0; f < frames + 1; ++f) {
    std::u16string result;
    const auto start = std::chrono::steady_clock::now();
    if (!movie->Invoke(u"frame", {std::u16string(1, static_cast<char16_t>(u'0' + f % 10))}, &result) ||
        result != u"255") {
      std::fprintf(stderr, "nubo_bench_canvas: the frame was not drawn\n");
      return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (f == 0) continue;  // the first frame warms the caches and the font lookup
    if (f > 1) out += ", ";
    out += std::to_string(ms);
  }
  out += "]}";
  std::printf("%s\n", out.c_str());
  return 0;
}
