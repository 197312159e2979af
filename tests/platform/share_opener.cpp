// A second process for the share-mode tests: opens, appends to and closes files through the layer
// on commands read line by line from standard input, answering each on standard output.
//   open <access> <share> <disposition> <windows path>  ->  ok <n> | error <code>
//   append <n> <blocks> <block size> <byte>             ->  ok <bytes> | error <code> <bytes>
//   close <n> | delete <path> | move <from>|<to>        ->  ok | error <code>
// Numbers are decimal; access and share are the platform's bits.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/kernel.h"
#include "platform/win32/utf.h"

namespace {

using nubo::win32::Utf16FromUtf8;

std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  return rest;
}

void Answer(bool ok, const std::string& detail = "") {
  if (ok) {
    std::cout << "ok" << (detail.empty() ? "" : " " + detail) << std::endl;
  } else {
    std::cout << "error " << GetLastError() << (detail.empty() ? "" : " " + detail) << std::endl;
  }
}

}  // namespace

int main() {
  std::vector<HANDLE> handles;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "open") {
      DWORD access = 0, share = 0, disposition = 0;
      in >> access >> share >> disposition;
      std::u16string path = Utf16FromUtf8(Rest(in));
      HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        if (access & GENERIC_WRITE) SetFilePointer(h, 0, nullptr, FILE_END);
        handles.push_back(h);
      }
      Answer(h != INVALID_HANDLE_VALUE, h != INVALID_HANDLE_VALUE ? std::to_string(handles.size() - 1) : "");
    } else if (command == "append") {
      size_t n = 0, blocks = 0, size = 0;
      int byte = 0;
      in >> n >> blocks >> size >> byte;
      std::string block(size, static_cast<char>(byte));
      unsigned long long total = 0;
      bool ok = n < handles.size();
      for (size_t i = 0; ok && i < blocks; ++i) {
        DWORD done = 0;
        ok = WriteFile(handles[n], block.data(), static_cast<DWORD>(size), &done, nullptr);
        total += done;
      }
      Answer(ok, std::to_string(total));
    } else if (command == "close") {
      size_t n = 0;
      in >> n;
      Answer(n < handles.size() && CloseHandle(handles[n]));
    } else if (command == "delete") {
      Answer(DeleteFileW(Utf16FromUtf8(Rest(in)).c_str()));
    } else if (command == "move") {
      std::string both = Rest(in);
      size_t bar = both.find('|');
      Answer(bar != std::string::npos &&
             MoveFileW(Utf16FromUtf8(both.substr(0, bar)).c_str(), Utf16FromUtf8(both.substr(bar + 1)).c_str()));
    } else {
      SetLastError(ERROR_INVALID_PARAMETER);
      Answer(false);
    }
  }
  return 0;
}
