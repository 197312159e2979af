// The control's side of a movie for the player's tests: a stage canvas the test can read, the
// traces, and the ends of turns.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/player/canvas.h"
#include "platform/player/movie.h"

namespace nubo::player {

class TestStageHost : public MovieHost {
 public:
  std::optional<std::u16string> CallExternal(const std::u16string&, const Strings&) override { return std::nullopt; }
  void Trace(const std::string& line) override { traces.push_back(line); }
  const std::vector<std::pair<std::u16string, std::u16string>>& Parameters() const override { return parameters; }
  SIZE StageSize() const override { return stage; }
  std::shared_ptr<Canvas> StageCanvas() override {
    if (!canvas) canvas = std::make_shared<Canvas>(stage.cx, stage.cy);
    return canvas;
  }
  void TurnEnded() override { ++turns; }

  std::vector<std::pair<std::u16string, std::u16string>> parameters;
  SIZE stage{64, 48};
  std::shared_ptr<Canvas> canvas;
  std::vector<std::string> traces;
  int turns = 0;
};

}  // namespace nubo::player
