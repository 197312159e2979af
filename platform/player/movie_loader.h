// Which loader LoadMovie asks: the one a test installed, else the script runtime. Player-internal.
#pragma once

#include "platform/player/movie.h"

namespace nubo::player {

std::unique_ptr<Movie> LoadMovieFile(const std::u16string& path, HRESULT* refusal);

}  // namespace nubo::player
