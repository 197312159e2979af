// Loading a JavaScript movie file for the stand-in player, and the Movie face of the runtime.
//
// A movie file is UTF-8 text (a byte-order mark is skipped). A compiled binary movie, which starts
// "FWS", "CWS" or "ZWS", is refused: the stand-in cannot play it.
#include "platform/player/script_movie.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/player/host_io.h"
#include "platform/player/script_runtime.h"

namespace nubo::player {
namespace {

class ScriptMovie final : public Movie {
 public:
  explicit ScriptMovie(std::shared_ptr<ScriptRuntime> runtime) : runtime_(std::move(runtime)) {}
  ~ScriptMovie() override { runtime_->Close(); }

  void Start(MovieHost& host) override {
    try {
      runtime_->Start(host);
    } catch (...) {
      // Out of memory outside the engine: the movie stops where it was, the shell goes on.
    }
  }

  bool Invoke(const std::u16string& name, const Strings& args, std::u16string* result) override {
    try {
      return runtime_->Invoke(name, args, result);
    } catch (...) {
      return false;
    }
  }

  void DispatchStageEvent(const StageEvent& event) override {
    try {
      runtime_->DispatchStageEvent(event);
    } catch (...) {
    }
  }

  bool WantsFrame() const override { return runtime_->WantsFrame(); }

  void RunFrame(double timeMs) override {
    try {
      runtime_->RunFrame(timeMs);
    } catch (...) {
    }
  }

 private:
  std::shared_ptr<ScriptRuntime> runtime_;
};

bool IsBinaryMovie(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 3);
  return head == "FWS" || head == "CWS" || head == "ZWS";
}

// NUBO_SCRIPT_TIMEOUT_MS: how long one script may run, in milliseconds (tests shorten it); a value
// that is not a positive number leaves the default.
std::chrono::milliseconds ScriptTimeLimitSetting() {
  const char* setting = std::getenv("NUBO_SCRIPT_TIMEOUT_MS");
  if (!setting || !*setting) return kDefaultScriptTimeLimit;
  char* end = nullptr;
  errno = 0;
  const long long ms = std::strtoll(setting, &end, 10);
  if (errno != 0 || *end != '\0' || ms <= 0) return kDefaultScriptTimeLimit;
  return std::chrono::milliseconds(ms);
}

}  // namespace

std::unique_ptr<Movie> MakeScriptMovie(std::string_view utf8Source, std::string name, size_t heapBudget,
                                       std::chrono::milliseconds timeLimit, std::string folder) {
  std::shared_ptr<ScriptRuntime> runtime =
      ScriptRuntime::Create(utf8Source, std::move(name), heapBudget, timeLimit, std::move(folder));
  if (!runtime) return nullptr;
  return std::make_unique<ScriptMovie>(std::move(runtime));
}

std::unique_ptr<Movie> LoadScriptMovie(const std::u16string& path, HRESULT* refusal) {
  HRESULT ignored;
  HRESULT& outcome = refusal ? *refusal : ignored;
  std::string text;
  std::string fileName;
  std::string folder;
  outcome = ReadMovieFile(path, &text, &fileName, &folder);
  if (FAILED(outcome)) return nullptr;
  if (IsBinaryMovie(text)) {
    outcome = E_FAIL;
    return nullptr;
  }
  std::string_view source = text;
  if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);
  std::unique_ptr<Movie> movie =
      MakeScriptMovie(source, std::move(fileName), kDefaultHeapBudget, ScriptTimeLimitSetting(), std::move(folder));
  outcome = movie ? S_OK : E_OUTOFMEMORY;
  return movie;
}

}  // namespace nubo::player
