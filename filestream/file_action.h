// The movie's file commands as short-lived action objects: execute() does the file work on the
// service's worker thread, reply() then runs on the movie's thread and tells the movie the outcome
// by calling its function of the command's name. Success is "true", failure the empty text.
#pragma once

#include <string>

#include "platform/win32/base.h"

class FileStreamService;

class CFileAction {
 public:
  explicit CFileAction(FileStreamService* service) : service(service) {}
  virtual ~CFileAction() = default;
  virtual void execute() = 0;
  virtual std::u16string getLabel() const { return label; }
  virtual void reply() = 0;

  // The service that made the action; none once that service is gone, so a notice still on its
  // way is released without a reply.
  FileStreamService* service;
  std::u16string label;  // no command fills it
};

class CFileOpenAction : public CFileAction {
 public:
  CFileOpenAction(FileStreamService* service, std::u16string key, std::u16string path, std::u16string mode);
  void execute() override;
  void reply() override;

  std::u16string path;
  std::u16string key;
  std::u16string mode;  // "read", "write" or "append"; anything else opens nothing
  HANDLE handle = nullptr;
};

class CFileWriteBytesAction : public CFileAction {
 public:
  CFileWriteBytesAction(FileStreamService* service, std::u16string key, HANDLE handle, std::u16string data);
  void execute() override;
  void reply() override;

  std::u16string key;
  HANDLE handle;  // the stream's handle when the command arrived
  // Hexadecimal digit pairs, decoded over themselves by execute, which then releases them.
  std::u16string data;
  DWORD written = 0;
  bool succeeded = false;
};

class CFileCloseAction : public CFileAction {
 public:
  CFileCloseAction(FileStreamService* service, std::u16string key, HANDLE handle);
  void execute() override;
  void reply() override;

  std::u16string key;
  HANDLE handle;  // the stream's handle when the command arrived
};
