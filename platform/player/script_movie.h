// Movies written in JavaScript (UTF-8 text), played by the embedded script engine.
#pragma once

#include <memory>
#include <string>

#include "platform/player/movie.h"

namespace nubo::player {

// Reads the movie file at a Windows path. None, with *refusal set, when the file is missing or is a
// compiled binary movie (it starts with "FWS", "CWS" or "ZWS"). A script with a syntax error still
// loads: the error is reported when the movie starts, as a player does.
std::unique_ptr<Movie> LoadScriptMovie(const std::u16string& path, HRESULT* refusal);

}  // namespace nubo::player
