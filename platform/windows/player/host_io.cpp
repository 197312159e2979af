// The player's host input and output on the platform itself: the movie file read with the
// platform's file calls, trace lines written to the process's standard output handle (as bytes,
// so a redirected run reads the same lines as on Linux).
#include "platform/player/host_io.h"

#include "platform/win32/files.h"
#include "platform/win32/utf.h"

namespace nubo::player {

HRESULT ReadMovieFile(const std::u16string& path, std::string* bytes, std::string* fileName, std::string* folder) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  HRESULT outcome = S_OK;
  bytes->clear();
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      outcome = HRESULT_FROM_WIN32(GetLastError());
      break;
    }
    if (got == 0) break;
    bytes->append(buffer, got);
  }
  CloseHandle(file);
  if (FAILED(outcome)) return outcome;
  const size_t cut = path.find_last_of(u"\\/");
  *fileName = win32::Utf8FromUtf16(cut == std::u16string::npos ? path : path.substr(cut + 1));
  *folder =
      cut == std::u16string::npos ? "." : win32::Utf8FromUtf16(path.substr(0, cut == 2 && path[1] == u':' ? 3 : cut));
  return S_OK;
}

void WriteTraceLine(const std::string& utf8Line) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  const std::string line = utf8Line + "\n";
  DWORD written = 0;
  WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace nubo::player
