// A movie written in C++ for tests: it publishes functions by name, runs a start function when the
// control starts it, records every call the shell makes into it, and calls out to the shell
// through the control's MovieHost.
//
//   auto movie = std::make_shared<nubo::player::TestMovie>();
//   movie->Publish(u"ping", [](const nubo::player::Strings& args) { return u"pong:" + args.at(0); });
//   movie->OnStart([](nubo::player::MovieHost& host) { host.CallExternal(u"createComplete", {}); });
//   nubo::player::ScopedTestMovie plugged(movie);   // every LoadMovie now plays this movie
//
// A published function that throws makes the shell's CallFunction fail, as a failing script
// callback does.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/player/movie.h"

namespace nubo::player {

// Made with std::make_shared: each instance the control plays keeps its script alive.
class TestMovie : public std::enable_shared_from_this<TestMovie> {
 public:
  using Function = std::function<std::u16string(const Strings& args)>;
  using StartFunction = std::function<void(MovieHost& host)>;

  struct Call {
    std::u16string name;
    Strings arguments;
    bool operator==(const Call&) const = default;
  };

  void Publish(const std::u16string& name, Function function) { functions_[name] = std::move(function); }
  void Unpublish(const std::u16string& name) { functions_.erase(name); }
  void OnStart(StartFunction start) { start_ = std::move(start); }

  // Set while the control plays the movie (from Start until the control lets the movie go).
  MovieHost* host() const { return host_; }
  int starts() const { return starts_; }
  // Instances the control still holds (played, or retired and not yet freed).
  int liveInstances() const { return liveInstances_; }
  // The paths this movie was loaded for, in order.
  const std::vector<std::u16string>& loads() const { return loads_; }
  // Every CallFunction that reached the movie, published or not, in order.
  const std::vector<Call>& invocations() const { return invocations_; }

  // ExternalInterface.call; throws when the movie is not playing.
  std::optional<std::u16string> CallOut(const std::u16string& name, const Strings& args = {}) {
    if (!host_) throw std::logic_error("the test movie is not playing");
    return host_->CallExternal(name, args);
  }

  // The Movie the control owns: a thin handle onto this shared script.
  std::unique_ptr<Movie> NewInstance(const std::u16string& path) {
    loads_.push_back(path);
    return std::make_unique<Instance>(shared_from_this());
  }

 private:
  class Instance : public Movie {
   public:
    explicit Instance(std::shared_ptr<TestMovie> script) : script_(std::move(script)) { ++script_->liveInstances_; }
    ~Instance() override {
      --script_->liveInstances_;
      if (started_ && script_->host_ == host_) script_->host_ = nullptr;
    }
    void Start(MovieHost& host) override {
      started_ = true;
      host_ = &host;
      script_->host_ = &host;
      ++script_->starts_;
      if (script_->start_) script_->start_(host);
    }
    bool Invoke(const std::u16string& name, const Strings& args, std::u16string* result) override {
      script_->invocations_.push_back({name, args});
      auto it = script_->functions_.find(name);
      if (it == script_->functions_.end()) return false;
      Function function = it->second;  // the function may unpublish itself
      try {
        *result = function(args);
      } catch (...) {
        return false;
      }
      return true;
    }

   private:
    std::shared_ptr<TestMovie> script_;
    MovieHost* host_ = nullptr;
    bool started_ = false;
  };

  std::map<std::u16string, Function> functions_;
  StartFunction start_;
  MovieHost* host_ = nullptr;
  int starts_ = 0;
  int liveInstances_ = 0;
  std::vector<std::u16string> loads_;
  std::vector<Call> invocations_;
};

// Plays test movies by path: a path in the table gets its movie, any other path is refused with
// `refusal` (a missing file's error by default). With `fallback`, unknown paths play it instead.
inline MovieLoader TestMovieLoader(std::map<std::u16string, std::shared_ptr<TestMovie>> movies,
                                   std::shared_ptr<TestMovie> fallback = nullptr,
                                   HRESULT refusal = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
  return [movies = std::move(movies), fallback = std::move(fallback), refusal](const std::u16string& path,
                                                                               HRESULT* why) -> std::unique_ptr<Movie> {
    auto it = movies.find(path);
    TestMovie* movie = it != movies.end() ? it->second.get() : fallback.get();
    if (!movie) {
      if (why) *why = refusal;
      return nullptr;
    }
    return movie->NewInstance(path);
  };
}

// Installs a test loader for the scope and restores the script runtime after it.
class ScopedTestMovie {
 public:
  explicit ScopedTestMovie(std::shared_ptr<TestMovie> everyPath) : keep_{std::move(everyPath)} {
    SetMovieLoaderForTesting(TestMovieLoader({}, keep_.front()));
  }
  explicit ScopedTestMovie(MovieLoader loader) { SetMovieLoaderForTesting(std::move(loader)); }
  ~ScopedTestMovie() { SetMovieLoaderForTesting(nullptr); }
  ScopedTestMovie(const ScopedTestMovie&) = delete;
  ScopedTestMovie& operator=(const ScopedTestMovie&) = delete;

 private:
  std::vector<std::shared_ptr<TestMovie>> keep_;
};

}  // namespace nubo::player
