/*
 * Turns a Windows path into a host path, reads that file to its end and splits the path into name
 * and folder, passing failures back as HRESULTs; trace lines go to stdout.
 */
#include "platform/player/host_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/win32/errors.h"
#include "platform/win32/paths.h"

namespace nubo::player {
namespace {

HRESULT FromErrno(int err) { return HRESULT_FROM_WIN32(win32::SetLastErrorFromErrno(err)); }

HRESULT ReadWholeFile(const std::string& hostPath, std::string* text) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno);
  struct stat info;
  // Opening a directory read-only can succeed, so the type is checked on the open descriptor
  // before any read.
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
      // Saved first because close may overwrite errno.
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

}  // namespace

HRESULT ReadMovieFile(const std::u16string& path, std::string* bytes, std::string* fileName, std::string* folder) {
  const std::optional<std::string> hostPath = win32::HostPathFromWindows(path);
  if (!hostPath) return HRESULT_FROM_WIN32(GetLastError());
  // After a failed read *bytes may hold the part already read, while *fileName and *folder are
  // untouched.
  const HRESULT hr = ReadWholeFile(*hostPath, bytes);
  if (FAILED(hr)) return hr;
  // "/a/b.swf" gives b.swf and /a; "/b.swf" gives the folder /, which a plain cut at the slash
  // would leave empty.
  const size_t slash = hostPath->rfind('/');
  *fileName = slash == std::string::npos ? *hostPath : hostPath->substr(slash + 1);
  *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath->substr(0, slash);
  return S_OK;
}

void WriteTraceLine(const std::string& utf8Line) {
  std::fwrite(utf8Line.data(), 1, utf8Line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace nubo::player
