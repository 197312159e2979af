#include "platform/player/script_runtime.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/player/script_api.h"
#include "platform/player/script_canvas.h"
#include "platform/player/script_stage.h"
#include "platform/player/script_text.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf.h"

namespace nubo::player {
namespace {

// Runs an engine step (a lambda that holds only references) as a protected call: whatever it
// throws comes back as DUK_EXEC_ERROR with the error where its results would be.
template <typename Step>
duk_int_t Protected(duk_context* ctx, duk_idx_t nargs, duk_idx_t nrets, Step& step) {
  return duk_safe_call(
      ctx, [](duk_context* c, void* udata) -> duk_ret_t { return (*static_cast<Step*>(udata))(c); }, &step, nargs,
      nrets);
}

// Puts the stack back as an entry point found it, however the entry ends.
class StackScope {
 public:
  explicit StackScope(duk_context* ctx) : ctx_(ctx), top_(duk_get_top(ctx)) {}
  StackScope(const StackScope&) = delete;
  StackScope& operator=(const StackScope&) = delete;
  ~StackScope() { duk_set_top(ctx_, top_); }

 private:
  duk_context* ctx_;
  duk_idx_t top_;
};

std::string_view BytesAt(duk_context* ctx, duk_idx_t idx) {
  duk_size_t length = 0;
  const char* bytes = duk_get_lstring(ctx, idx, &length);
  return bytes ? std::string_view(bytes, length) : std::string_view();
}

// Engine step: [... error] → [... its text, with the line where the engine knows it]. A safe call
// runs in its caller's frame, so the error is the top value, not index 0: a call the shell makes
// into the movie during the movie's own call has the outer call's arguments below it.
duk_ret_t DescribeError(duk_context* ctx) {
  const duk_idx_t error = duk_normalize_index(ctx, -1);
  duk_int_t line = 0;
  if (duk_is_error(ctx, error)) {
    duk_get_prop_string(ctx, error, "lineNumber");
    if (duk_is_number(ctx, -1)) line = duk_get_int(ctx, -1);
    duk_pop(ctx);
  }
  ToScriptString(ctx, error);
  // Syntax errors carry their position in the message already.
  if (line > 0 && BytesAt(ctx, error).find("(line ") == std::string_view::npos) {
    duk_push_sprintf(ctx, " (line %ld)", static_cast<long>(line));
    duk_concat(ctx, 2);
  }
  return 1;
}

}  // namespace

ScriptRuntime::ScriptRuntime(std::string source, std::string name, std::string folder)
    : source_(std::move(source)), name_(std::move(name)), folder_(std::move(folder)) {}

ScriptRuntime::~ScriptRuntime() { Close(); }

std::shared_ptr<ScriptRuntime> ScriptRuntime::Create(std::string_view utf8Source, std::string name, size_t heapBudget,
                                                     std::chrono::milliseconds timeLimit, std::string folder) {
  std::shared_ptr<ScriptRuntime> runtime(
      new ScriptRuntime(CesuFromUtf16(win32::Utf16FromUtf8(utf8Source)), std::move(name), std::move(folder)));
  runtime->heap_ = CreateBudgetedHeap(heapBudget, timeLimit, runtime.get());
  if (!runtime->heap_) return nullptr;
  return runtime;
}

ScriptRuntime& ScriptRuntime::Of(duk_context* ctx) { return *static_cast<ScriptRuntime*>(HeapOwner(ctx)); }

void ScriptRuntime::Start(MovieHost& host) {
  if (started_ || closed_ || !heap_) return;
  const std::shared_ptr<ScriptRuntime> keep = shared_from_this();
  duk_context* ctx = heap_.get();
  StackScope scope(ctx);
  ScriptTurn turn(HeapClock(ctx));
  started_ = true;
  host_ = &host;

  auto install = [](duk_context* c) -> duk_ret_t {
    InstallMovieApi(c);
    return 0;
  };
  if (Protected(ctx, 0, 1, install) != DUK_EXEC_SUCCESS) {
    ReportUncaught();
    closed_ = true;  // without its API the movie cannot run at all
    return;
  }
  duk_pop(ctx);
  installed_ = true;
  SyncParameters();

  auto compile = [this](duk_context* c) -> duk_ret_t {
    duk_push_lstring(c, name_.data(), name_.size());
    duk_compile_lstring_filename(c, 0, source_.data(), source_.size());
    return 1;
  };
  const bool compiled = Protected(ctx, 0, 1, compile) == DUK_EXEC_SUCCESS;
  std::string().swap(source_);  // the compiled program holds what it needs
  if (!compiled || duk_pcall(ctx, 0) != DUK_EXEC_SUCCESS) ReportUncaught();
  EndTurn();
}

bool ScriptRuntime::Invoke(const std::u16string& name, const Strings& args, std::u16string* result) {
  if (!Usable()) return false;
  const std::shared_ptr<ScriptRuntime> keep = shared_from_this();
  duk_context* ctx = heap_.get();
  StackScope scope(ctx);
  ScriptTurn turn(HeapClock(ctx));
  SyncParameters();

  const std::string key = CesuFromUtf16(name);
  std::vector<std::string> values;
  values.reserve(args.size());
  for (const std::u16string& arg : args) values.push_back(CesuFromUtf16(arg));

  bool published = false;
  auto call = [&key, &values, &published](duk_context* c) -> duk_ret_t {
    if (!PushPublished(c, key.data(), key.size())) return 0;
    published = true;
    const auto argc = static_cast<duk_idx_t>(values.size());
    duk_require_stack(c, argc);
    for (const std::string& value : values) duk_push_lstring(c, value.data(), value.size());
    duk_call(c, argc);
    if (duk_is_undefined(c, -1)) {
      duk_pop(c);
      duk_push_string(c, "");
    } else {
      ToScriptString(c, -1);
    }
    return 1;
  };
  const bool ran = Protected(ctx, 0, 1, call) == DUK_EXEC_SUCCESS;
  if (!ran) ReportUncaught();
  EndTurn();
  if (!ran || !published) return false;
  if (result) *result = Utf16FromCesu(BytesAt(ctx, -1));
  return true;
}

void ScriptRuntime::Close() {
  closed_ = true;
  host_ = nullptr;
  timers_.StopAll();
}

void ScriptRuntime::OnTimer(uint32_t id) {
  if (!Usable()) return;
  const std::shared_ptr<ScriptRuntime> keep = shared_from_this();
  duk_context* ctx = heap_.get();
  StackScope scope(ctx);
  ScriptTurn turn(HeapClock(ctx));
  SyncParameters();

  auto fire = [this, id](duk_context* c) -> duk_ret_t {
    bool repeat = false;
    const duk_idx_t nargs = PushTimerCall(c, id, &repeat);
    if (nargs < 0 || !repeat) StopTimer(id);
    if (nargs < 0) return 0;
    duk_call(c, nargs);
    return 0;
  };
  if (Protected(ctx, 0, 1, fire) != DUK_EXEC_SUCCESS) ReportUncaught();
  EndTurn();
}

void ScriptRuntime::CallEach(duk_idx_t list, duk_idx_t self, duk_idx_t argument) {
  duk_context* ctx = heap_.get();
  const duk_size_t count = duk_get_length(ctx, list);
  for (duk_size_t i = 0; i < count && Usable(); ++i) {
    if (!duk_check_stack(ctx, 4)) return;
    duk_get_prop_index(ctx, list, static_cast<duk_uarridx_t>(i));
    duk_dup(ctx, self);
    duk_dup(ctx, argument);
    if (duk_pcall_method(ctx, 1) != DUK_EXEC_SUCCESS) {
      ReportUncaught();
    } else {
      duk_pop(ctx);
    }
  }
}

void ScriptRuntime::DispatchStageEvent(const StageEvent& event) {
  if (!Usable()) return;
  const std::shared_ptr<ScriptRuntime> keep = shared_from_this();
  duk_context* ctx = heap_.get();
  StackScope scope(ctx);
  SyncParameters();
  ScriptTurn turn(HeapClock(ctx));  // the listeners of one event share a turn, as one task does
  const bool resize = std::string_view(event.type) == "resize";
  auto prepare = [&event, resize](duk_context* c) -> duk_ret_t {
    if (resize) ResetStageContext(c);
    PushEventDispatch(c, event);
    return 3;
  };
  if (Protected(ctx, 0, 3, prepare) != DUK_EXEC_SUCCESS) {
    ReportUncaught();
    return;
  }
  const duk_idx_t top = duk_get_top(ctx);
  CallEach(top - 2, top - 3, top - 1);
  EndTurn();
}

void ScriptRuntime::RunFrame(double timeMs) {
  if (!Usable() || pendingFrames_ == 0) return;
  const std::shared_ptr<ScriptRuntime> keep = shared_from_this();
  duk_context* ctx = heap_.get();
  StackScope scope(ctx);
  SyncParameters();
  ScriptTurn turn(HeapClock(ctx));
  pendingFrames_ = 0;  // callbacks asked for from now on wait for the next frame
  auto take = [timeMs](duk_context* c) -> duk_ret_t {
    TakeFrameCallbacks(c);
    duk_push_undefined(c);
    duk_push_number(c, timeMs);
    return 3;
  };
  if (Protected(ctx, 0, 3, take) != DUK_EXEC_SUCCESS) {
    ReportUncaught();
    return;
  }
  const duk_idx_t top = duk_get_top(ctx);
  CallEach(top - 3, top - 2, top - 1);
  EndTurn();
}

void ScriptRuntime::EndTurn() {
  if (host_ && !closed_) host_->TurnEnded();
}

Canvas* ScriptRuntime::StageCanvas() {
  if (canvas_) return canvas_.get();
  try {
    if (host_) canvas_ = host_->StageCanvas();
    if (!canvas_) {
      const SIZE size = StageSize();
      canvas_ = std::make_shared<Canvas>(size.cx, size.cy);
    }
  } catch (...) {
    return nullptr;
  }
  return canvas_.get();
}

std::string ScriptRuntime::ResolveMoviePath(const std::string& utf8Path) const {
  std::string path = utf8Path;
  for (char& c : path)
    if (c == '\\') c = '/';
  const bool drive = path.size() >= 2 && path[1] == ':';
  if (drive) {
    // A Windows path names its host file as the layer maps it.
    if (std::optional<std::string> host = win32::HostPathFromWindows(win32::Utf16FromUtf8(utf8Path))) return *host;
    return path;
  }
  if (!path.empty() && path.front() == '/') return path;
  if (folder_.empty()) return path;
  return folder_ + "/" + path;
}

duk_int_t ScriptRuntime::CallExternal(duk_context* ctx, duk_idx_t argc) {
  std::string answer;
  bool answered = false;
  bool failed = false;
  try {
    // The strings stay on the engine's stack for the whole call.
    std::vector<EngineText> args;
    args.reserve(static_cast<size_t>(argc) - 1);
    for (duk_idx_t i = 1; i < argc; ++i) args.push_back({BytesAt(ctx, i)});
    if (host_) {
      HostTime shellTime(HeapClock(ctx));
      if (std::optional<std::u16string> reply = host_->CallExternalFromEngine({BytesAt(ctx, 0)}, args)) {
        answer = CesuFromUtf16(*reply);
        answered = true;
      }
    }
  } catch (...) {
    failed = true;
  }
  SyncParameters();
  auto push = [&answer, answered, failed](duk_context* c) -> duk_ret_t {
    if (failed) duk_error_raw(c, DUK_ERR_ERROR, nullptr, 0, "ExternalInterface.call: the call failed");
    if (answered) {
      duk_push_lstring(c, answer.data(), answer.size());
    } else {
      duk_push_null(c);
    }
    return 1;
  };
  return Protected(ctx, 0, 1, push);
}

duk_int_t ScriptRuntime::Trace(duk_context* ctx, duk_idx_t argc) {
  bool failed = false;
  try {
    std::string joined;
    for (duk_idx_t i = 0; i < argc; ++i) {
      if (i > 0) joined.push_back(' ');
      joined.append(BytesAt(ctx, i));
    }
    if (host_) {
      HostTime shellTime(HeapClock(ctx));
      host_->Trace(win32::Utf8FromUtf16(Utf16FromCesu(joined)));
    }
  } catch (...) {
    failed = true;
  }
  auto push = [failed](duk_context* c) -> duk_ret_t {
    if (failed) duk_error_raw(c, DUK_ERR_ERROR, nullptr, 0, "trace: the line could not be written");
    duk_push_undefined(c);
    return 1;
  };
  return Protected(ctx, 0, 1, push);
}

SIZE ScriptRuntime::StageSize() const {
  if (!host_) return SIZE{0, 0};
  try {
    return host_->StageSize();
  } catch (...) {
    return SIZE{0, 0};
  }
}

bool ScriptRuntime::StartTimer(uint32_t id, UINT ms) {
  if (closed_) return true;  // a closing movie's new timers never run
  try {
    return timers_.Start(id, ms, weak_from_this());
  } catch (...) {
    return false;
  }
}

void ScriptRuntime::StopTimer(uint32_t id) { timers_.Stop(id); }

void ScriptRuntime::SyncParameters() {
  if (!host_ || !installed_ || closed_) return;
  duk_context* ctx = heap_.get();
  try {
    const auto& pairs = host_->Parameters();
    if (pairs.size() <= appliedParameters_) {
      appliedParameters_ = pairs.size();
      return;
    }
    std::vector<std::pair<std::string, std::string>> fresh;
    for (size_t i = appliedParameters_; i < pairs.size(); ++i) {
      fresh.emplace_back(CesuFromUtf16(pairs[i].first), CesuFromUtf16(pairs[i].second));
    }
    appliedParameters_ = pairs.size();
    auto define = [&fresh](duk_context* c) -> duk_ret_t {
      for (const auto& [name, value] : fresh) {
        DefineParameter(c, name.data(), name.size(), value.data(), value.size());
      }
      return 0;
    };
    // A movie that froze its parameters keeps them as they were.
    Protected(ctx, 0, 1, define);
    duk_pop(ctx);
  } catch (...) {
    // Parameters that cannot be copied are not handed over; the movie goes on with what it has.
  }
}

void ScriptRuntime::ReportUncaught() {
  duk_context* ctx = heap_.get();
  // Describing the error may run movie code (its toString), on a clock of its own: the turn that
  // failed may be out of time already.
  ScriptTurn turn(HeapClock(ctx));
  std::string line = "movie error: ";
  auto describe = [](duk_context* c) -> duk_ret_t { return DescribeError(c); };
  if (Protected(ctx, 1, 1, describe) == DUK_EXEC_SUCCESS) {
    line += win32::Utf8FromUtf16(Utf16FromCesu(BytesAt(ctx, -1)));
  } else {
    line += "(an error that cannot be shown as text)";
  }
  duk_pop(ctx);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace nubo::player
