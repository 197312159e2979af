// The movie side of the stand-in player control.
//
// The control plays a Movie: a JavaScript movie read from a file by the script runtime, or a movie
// written in C++ that a test plugs in. The control starts the movie from the message loop after
// LoadMovie has returned (so the shell has handed over its FlashVars first), raises FlashCall
// for every ExternalInterface.call, and runs a published function for every CallFunction.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/player/script_text.h"
#include "platform/player/stage_event.h"
#include "platform/win32/base.h"

namespace nubo::player {

class Canvas;

using Strings = std::vector<std::u16string>;

// What a playing movie can ask of its control.
class MovieHost {
 public:
  virtual ~MovieHost() = default;
  // ExternalInterface.call: raises FlashCall synchronously with the request text; the answer the
  // shell gave with SetReturnValue (decoded from its <string> form), or none when it gave none.
  virtual std::optional<std::u16string> CallExternal(const std::u16string& name, const Strings& args) = 0;
  // The same for a script movie, with the name and arguments as its engine holds them: the control
  // converts them while it builds the request. Other hosts get them converted, through CallExternal.
  virtual std::optional<std::u16string> CallExternalFromEngine(EngineText name, std::span<const EngineText> args) {
    Strings converted;
    converted.reserve(args.size());
    for (const EngineText& arg : args) converted.push_back(Utf16FromCesu(arg.bytes));
    return CallExternal(Utf16FromCesu(name.bytes), converted);
  }
  // trace(): one line on standard output.
  virtual void Trace(const std::string& utf8Line) = 0;
  // The start-up parameters handed over by FlashVars, in arrival order.
  virtual const std::vector<std::pair<std::u16string, std::u16string>>& Parameters() const = 0;
  // The size the site last gave the control (SetObjectRects).
  virtual SIZE StageSize() const = 0;
  // The stage's drawing surface, which the control shows; made on the first ask. None when the
  // control shows no picture of the movie's (the movie then draws into one of its own).
  virtual std::shared_ptr<Canvas> StageCanvas() { return nullptr; }
  // A turn of the movie's code ended: what it drew is shown, and asked-for frames come.
  virtual void TurnEnded() {}
};

class Movie {
 public:
  virtual ~Movie() = default;
  // Runs the movie's own code; called once, from the message loop.
  virtual void Start(MovieHost& host) = 0;
  // The shell's CallFunction of a published function. False when no function of that name is
  // published or it failed (threw); otherwise *result is its return value as text.
  virtual bool Invoke(const std::u16string& name, const Strings& args, std::u16string* result) = 0;
  // The user's input, and "resize", for the movie's listeners.
  virtual void DispatchStageEvent(const StageEvent&) {}
  // Whether frame callbacks wait (requestAnimationFrame); RunFrame calls those asked for so far.
  virtual bool WantsFrame() const { return false; }
  virtual void RunFrame(double /*timeMs*/) {}
};

// Opens the movie file at a Windows path; none (with the refusing HRESULT) when the file is
// missing or cannot be played (a compiled binary movie).
using MovieLoader = std::function<std::unique_ptr<Movie>(const std::u16string& path, HRESULT* refusal)>;

// Tests plug their own loader in (a C++ movie for a path); an empty function restores the default,
// the script runtime.
void SetMovieLoaderForTesting(MovieLoader loader);

}  // namespace nubo::player
