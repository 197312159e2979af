/*
 * Passes a movie's requests to its control while the link is up, and answers them from saved
 * copies or with nothing once Detach has cut it; trace lines need no control. Movies given to
 * RetireMovie wait in a per-thread list. One timer for that list leads to CollectRetiredMovies,
 * which can also be called directly.
 */
#include "platform/player/movie_link.h"

#include <vector>

#include "platform/player/host_io.h"
#include "platform/player/player_control.h"
#include "platform/win32/user.h"

namespace nubo::player {

// The copies are taken before the pointer is cleared; a second call returns early and leaves them
// as they are.
void MovieLink::Detach() {
  if (!control_) return;
  parameters_ = control_->Parameters();
  stage_ = control_->StageSize();
  control_ = nullptr;
}

std::optional<std::u16string> MovieLink::CallExternal(const std::u16string& name, const Strings& args) {
  if (!control_) return std::nullopt;
  return control_->CallExternal(name, args);
}

std::optional<std::u16string> MovieLink::CallExternalFromEngine(EngineText name, std::span<const EngineText> args) {
  if (!control_) return std::nullopt;
  return control_->CallExternalFromEngine(name, args);
}

void MovieLink::Trace(const std::string& utf8Line) { WriteTraceLine(utf8Line); }

const std::vector<std::pair<std::u16string, std::u16string>>& MovieLink::Parameters() const {
  return control_ ? control_->Parameters() : parameters_;
}

SIZE MovieLink::StageSize() const { return control_ ? control_->StageSize() : stage_; }

std::shared_ptr<Canvas> MovieLink::StageCanvas() { return control_ ? control_->StageCanvas() : nullptr; }

void MovieLink::TurnEnded() {
  if (control_) control_->OnTurnEnded();
}

namespace {

struct Retired {
  std::shared_ptr<Movie> movie;
  std::shared_ptr<MovieLink> link;
};

// Per thread and never destroyed: movies are freed by the thread's loop, not at exit.
thread_local std::vector<Retired>* tRetired = nullptr;
thread_local UINT_PTR tCollectTimer = 0;

// A thread timer repeats until killed. The id is cleared before collecting, so a movie retired
// during the collection arms a new timer.
void CALLBACK CollectOnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (id == tCollectTimer) tCollectTimer = 0;
  CollectRetiredMovies();
}

}  // namespace

void RetireMovie(std::shared_ptr<Movie> movie, std::shared_ptr<MovieLink> link) {
  if (!movie && !link) return;
  if (!tRetired) tRetired = new std::vector<Retired>();
  tRetired->push_back({std::move(movie), std::move(link)});
  if (!tCollectTimer) tCollectTimer = SetTimer(nullptr, 0, 0, CollectOnTimer);
}

void CollectRetiredMovies() {
  if (!tRetired) return;
  // A movie's destructor may retire nothing new, but take the list first all the same.
  std::vector<Retired> retired = std::move(*tRetired);
  tRetired->clear();
  // Movie first: its destructor may still call its host, which is the link.
  for (Retired& r : retired) {
    r.movie.reset();
    r.link.reset();
  }
}

}  // namespace nubo::player
