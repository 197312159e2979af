// Emptying a folder of everything in it, for the script's DeleteFolder. Internal to the
// script host.
//
// Model: the walk holds each folder open and works relative to it, and never follows a link:
// a link (to a file or a folder) is removed as a link, so nothing outside the folder is touched
// even if a link inside is swapped in while the walk runs. Entries are read before any is
// removed. The first failure stops the walk and is returned; what was removed stays removed.
#pragma once

#include <string>

namespace nubo::scripthost {

// Empties the folder at the host path, leaving the folder itself; 0 or the errno of the first
// failure (ENOTDIR when the path is not a folder or is a link, ELOOP past kMaxFolderDepth levels).
int RemoveFolderContents(const std::string& hostPath);

// Deeper than any path of MAX_PATH characters can reach.
inline constexpr int kMaxFolderDepth = 160;

}  // namespace nubo::scripthost
