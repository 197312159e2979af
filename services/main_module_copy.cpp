// "CopyFileFromBrowserBuffer": the whole cache entry is read into memory in one call from offset
// 0 and written over the main module. The path the movie gives only names a directory to make
// sure of; the destination is always the main module.
#include <memory>
#include <new>

#include "platform/win32/files.h"
#include "services/browser_cache.h"
#include "services/cache_entry.h"
#include "services/module_replacement.h"
#include "services/process_state.h"

namespace {

// appDir, a backslash, then the module's place; none when it does not fit in MAX_PATH, since a
// cut name would be some other file.
bool MainModuleDestination(std::u16string* destination) {
  *destination = appDir + u"\\flashModules\\Kestrel.swf";
  return destination->size() < MAX_PATH;
}

}  // namespace

bool EnsureParentDirectory(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  const std::u16string directory = slash == std::u16string::npos ? path : path.substr(0, slash);
  if (CreateDirectoryW(directory.c_str(), nullptr)) return true;
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

bool CopyCacheEntryToMainModule(const std::u16string& url, const std::u16string& path) {
  OpenedCacheEntry entry;
  if (!entry.Open(url)) return false;
  // Only the low 32 bits of the size are read; a larger entry would arrive cut.
  if (entry.info()->dwSizeHigh != 0) return false;
  DWORD size = entry.info()->dwSizeLow;
  // An empty download is never a movie: the module stays.
  if (size == 0) return false;
  std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[size]());
  if (!bytes) return false;

  DWORD read = size;
  const bool readWhole = ReadUrlCacheEntryStream(entry.stream(), 0, bytes.get(), &read, 0) && read == size;
  bool replaced = false;
  std::u16string destination;
  if (readWhole && EnsureParentDirectory(path) && MainModuleDestination(&destination)) {
    replaced = ReplaceFileWithBytes(destination, bytes.get(), size);
  }
  bytes.reset();
  // The module is in place by now; an unlock that fails cannot undo that.
  entry.Unlock();
  return replaced;
}
