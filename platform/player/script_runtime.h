// One JavaScript movie bound to the script engine: its heap, its entry points and its timers.
//
// Model. The engine reports errors by unwinding with longjmp, which skips C++ destructors. So the
// code keeps two kinds of frames apart:
//   - C++ frames (the entry points below and the helpers the natives call) hold strings and other
//     objects, and reach the engine only through protected calls (duk_safe_call, duk_pcall,
//     duk_pcompile_*) or accessors that cannot throw (duk_get_*); no C++ exception leaves them;
//   - engine steps (natives, protected-call bodies) may throw, and hold only plain values and
//     pointers to what a C++ frame owns.
// Entry points: Start, Invoke and the timers. Every error that escapes movie code there is reported
// on standard error ("movie error: <message> (line N)") and the movie goes on. Each entry is one
// turn of the script clock: a script that runs past the time limit is aborted with
// "RangeError: execution timeout", reported the same way.
// The shell may destroy the movie from inside one of the movie's own calls (a FlashCall that
// closes the window playing it). The Movie object then only closes the runtime: timers are killed
// and the host is forgotten at once, while the heap lives until the outermost entry returns.
// Layer-internal.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <duktape.h>

#include "platform/player/canvas.h"
#include "platform/player/movie.h"
#include "platform/player/script_heap.h"
#include "platform/player/script_timers.h"

namespace nubo::player {

class ScriptRuntime final : public TimerTarget, public std::enable_shared_from_this<ScriptRuntime> {
 public:
  // A runtime for the movie source (UTF-8 text). None when the engine cannot make a heap.
  // `folder` is the movie's host folder, where loadImage looks.
  static std::shared_ptr<ScriptRuntime> Create(std::string_view utf8Source, std::string name, size_t heapBudget,
                                               std::chrono::milliseconds timeLimit, std::string folder = {});
  ~ScriptRuntime();

  // The Movie's operations.
  void Start(MovieHost& host);
  bool Invoke(const std::u16string& name, const Strings& args, std::u16string* result);
  // The movie is gone: no timer fires into it again and the host is never called again.
  void Close();
  void DispatchStageEvent(const StageEvent& event);
  bool WantsFrame() const { return pendingFrames_ > 0 && Usable(); }
  void RunFrame(double timeMs);

  // For the movie API (script_api.cpp). These are C++ frames: CallExternal and Trace read their
  // arguments (strings at stack indexes 0..argc-1) and leave exactly one value on the stack, the
  // answer or an error object, returning DUK_EXEC_SUCCESS or DUK_EXEC_ERROR.
  duk_int_t CallExternal(duk_context* ctx, duk_idx_t argc);
  duk_int_t Trace(duk_context* ctx, duk_idx_t argc);
  SIZE StageSize() const;
  uint32_t NextTimerId() { return ++lastTimerId_; }
  bool StartTimer(uint32_t id, UINT ms);
  void StopTimer(uint32_t id);

  static ScriptRuntime& Of(duk_context* ctx);

  // The canvas the movie draws on: the control's stage canvas, or one of its own when the
  // control shows none; made on first use. None only when no canvas can be made.
  Canvas* StageCanvas();
  // A loadImage path: relative ones against the movie's folder; throws only std::bad_alloc.
  std::string ResolveMoviePath(const std::string& utf8Path) const;
  void FrameRequested() { ++pendingFrames_; }
  void FrameCancelled() {
    if (pendingFrames_ > 0) --pendingFrames_;
  }

  void OnTimer(uint32_t id) override;

 private:
  ScriptRuntime(std::string source, std::string name, std::string folder);
  // Hands new FlashVars pairs to the movie's `parameters`.
  void SyncParameters();
  // Reports the error on top of the stack and pops it.
  void ReportUncaught();
  // Calls each function of the array at `list` with `argument` (this = `self`), reporting what
  // each throws; stops when the movie closes meanwhile.
  void CallEach(duk_idx_t list, duk_idx_t self, duk_idx_t argument);
  // The end of one of the movie's turns: the host shows what was drawn.
  void EndTurn();
  bool Usable() const { return installed_ && !closed_; }

  std::string source_;  // engine bytes
  std::string name_;
  std::string folder_;
  MovieHost* host_ = nullptr;
  std::shared_ptr<Canvas> canvas_;
  uint32_t pendingFrames_ = 0;
  bool started_ = false;
  bool installed_ = false;  // the movie API is in place
  bool closed_ = false;
  size_t appliedParameters_ = 0;
  uint32_t lastTimerId_ = 0;
  MovieTimers timers_;
  HeapPtr heap_;  // last, so it goes first: finalizers that run then still find the rest intact
};

// A Movie playing the source (what LoadScriptMovie builds once it has the file's text); tests give
// a small heap budget to reach the engine's out-of-memory path, and a short time limit. None when
// no heap can be made.
std::unique_ptr<Movie> MakeScriptMovie(std::string_view utf8Source, std::string name,
                                       size_t heapBudget = kDefaultHeapBudget,
                                       std::chrono::milliseconds timeLimit = kDefaultScriptTimeLimit,
                                       std::string folder = {});

}  // namespace nubo::player
