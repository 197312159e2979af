/*
 * Picks the installed loader or, when that is empty, the script runtime.
 */
#include "platform/player/movie_loader.h"

#include <mutex>

#include "platform/player/script_movie.h"

namespace nubo::player {
namespace {

std::mutex gLock;
MovieLoader& TestLoader() {
  static MovieLoader* loader = new MovieLoader();
  return *loader;
}

}  // namespace

void SetMovieLoaderForTesting(MovieLoader loader) {
  std::lock_guard<std::mutex> guard(gLock);
  TestLoader() = std::move(loader);
}

std::unique_ptr<Movie> LoadMovieFile(const std::u16string& path, HRESULT* refusal) {
  MovieLoader loader;
  {
    // Only the copy is made under the lock, so a loader that itself calls SetMovieLoaderForTesting
    // does not deadlock.
    std::lock_guard<std::mutex> guard(gLock);
    loader = TestLoader();
  }
  HRESULT why = S_OK;
  std::unique_ptr<Movie> movie = loader ? loader(path, &why) : LoadScriptMovie(path, &why);
  // A refusal always carries a failure code, whatever the loader left.
  if (!movie && SUCCEEDED(why)) why = E_FAIL;
  // A movie means S_OK, even if the loader set a failure code.
  if (refusal) *refusal = movie ? S_OK : why;
  return movie;
}

}  // namespace nubo::player
