// The movie's calls on the URL cache: whether a URL is cached, a cached download copied over the
// main module next to the executable, and entries deleted by URL.
#pragma once

#include <string>
#include <vector>

// Whether the cache holds an entry for the URL that can be opened.
bool IsCacheEntryPresent(const std::u16string& url);

// Makes sure of the directory that path names (one level, see EnsureParentDirectory), then
// replaces the main module (appDir + "flashModules\Kestrel.swf") with the whole entry. True only
// when the module was replaced; on any failure, and for an empty entry, the old module stays as
// it was.
bool CopyCacheEntryToMainModule(const std::u16string& url, const std::u16string& path);

// Creates the directory before the path's last backslash (the whole path when it has none); true
// when it was made or already existed. A missing grandparent makes it fail.
bool EnsureParentDirectory(const std::u16string& path);

// DeleteUrlCacheEntryW; false when the entry is missing or in use.
bool RemoveCacheEntry(const std::u16string& url);

// The pieces of a comma-separated list: each comma ends a piece, which may be empty; the text
// after the last comma is a piece only when it is not empty.
std::vector<std::u16string> SplitCacheUrlList(const std::u16string& list);
