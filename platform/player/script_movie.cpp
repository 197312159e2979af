// Loading a JavaScript movie file for the stand-in player, and the Movie face of the runtime.
//
// A movie file is UTF-8 text (a byte-order mark is skipped). A compiled binary movie, which starts
// "FWS", "CWS" or "ZWS", is refused: the stand-in cannot play it.
#include "platform/player/script_movie.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/player/script_runtime.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"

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

HRESULT FromErrno(int err) { return HRESULT_FROM_WIN32(win32::SetLastErrorFromErrno(err)); }

// The whole file, or the refusal.
HRESULT ReadWholeFile(const std::string& hostPath, std::string* text) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno);
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return E_FAIL;
  }
  text->clear();
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int err = errno;
      ::close(fd);
      return FromErrno(err);
    }
    if (got == 0) break;
    text->append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return S_OK;
}

bool IsBinaryMovie(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 3);
  return head == "FWS" || head == "CWS" || head == "ZWS";
}

std::string BaseName(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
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

std::string FolderOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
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
  const std::optional<std::string> hostPath = win32::HostPathFromWindows(path);
  if (!hostPath) {
    outcome = HRESULT_FROM_WIN32(GetLastError());
    return nullptr;
  }
  std::string text;
  outcome = ReadWholeFile(*hostPath, &text);
  if (FAILED(outcome)) return nullptr;
  if (IsBinaryMovie(text)) {
    outcome = E_FAIL;
    return nullptr;
  }
  std::string_view source = text;
  if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);
  std::unique_ptr<Movie> movie = MakeScriptMovie(source, BaseName(*hostPath), kDefaultHeapBudget,
                                                 ScriptTimeLimitSetting(), FolderOf(*hostPath));
  outcome = movie ? S_OK : E_OUTOFMEMORY;
  return movie;
}

}  // namespace nubo::player
