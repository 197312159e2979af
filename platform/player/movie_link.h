// What a movie holds on to: its MovieHost, a link to the control that plays it.
//
// A movie may lose its control while its own code is running (the shell closes or releases the
// control inside a FlashCall, or loads another movie from one). The link is then cut: further calls
// out answer none, the parameters and stage size stay as they were last seen. The movie object
// itself is retired, not destroyed: it is freed from the message loop of its thread (a zero-delay
// thread timer), when none of its code can be on the stack.
#pragma once

#include <memory>

#include "platform/player/movie.h"

namespace nubo::player {

class PlayerControl;

class MovieLink final : public MovieHost {
 public:
  explicit MovieLink(PlayerControl* control) : control_(control) {}

  // Cuts the link, keeping a copy of what the movie may still read.
  void Detach();

  std::optional<std::u16string> CallExternal(const std::u16string& name, const Strings& args) override;
  std::optional<std::u16string> CallExternalFromEngine(EngineText name, std::span<const EngineText> args) override;
  void Trace(const std::string& utf8Line) override;
  const std::vector<std::pair<std::u16string, std::u16string>>& Parameters() const override;
  SIZE StageSize() const override;
  std::shared_ptr<Canvas> StageCanvas() override;
  void TurnEnded() override;

 private:
  PlayerControl* control_;
  std::vector<std::pair<std::u16string, std::u16string>> parameters_;
  SIZE stage_{0, 0};
};

// Frees the movie (then its link) from the thread's message loop.
void RetireMovie(std::shared_ptr<Movie> movie, std::shared_ptr<MovieLink> link);

// Frees every retired movie of this thread now; for a thread that ends without running its loop.
void CollectRetiredMovies();

}  // namespace nubo::player
