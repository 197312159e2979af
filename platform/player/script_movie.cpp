// Loading a JavaScript movie file for the stand-in player.
#include "platform/player/script_movie.h"

#include <fstream>
#include <iterator>

#include "platform/win32/paths.h"

namespace nubo::player {

std::unique_ptr<Movie> LoadScriptMovie(const std::u16string& path, HRESULT* refusal) {
  HRESULT failed = E_FAIL;
  std::optional<std::string> host = nubo::win32::HostPathFromWindows(path);
  if (host) {
    std::ifstream in(*host, std::ios::binary);
    if (!in) failed = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  // The runtime is not in yet: nothing can be played.
  if (refusal) *refusal = failed;
  return nullptr;
}

}  // namespace nubo::player
