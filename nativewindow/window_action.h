// The commands of the native window service as short-lived action objects: the service makes one
// per call, runs execute (the work on the container) and then commit (the outcome applied to the
// registry), reads the outcome from its members and destroys it.
#pragma once

#include <memory>
#include <string>

#include "container/cflash_container.h"
#include "platform/win32/base.h"

class NativeWindowService;

class CWindowAction {
 public:
  CWindowAction(NativeWindowService& service, std::u16string id) : service(service), id(std::move(id)) {}
  virtual ~CWindowAction() = default;
  virtual void execute() = 0;
  virtual void commit() = 0;

  NativeWindowService& service;  // not owned
  std::u16string id;
};

// A top-level 300 x 200 window at the screen's origin, holding a control with no movie yet.
class CWindowOpenAction : public CWindowAction {
 public:
  using CWindowAction::CWindowAction;
  void execute() override;
  void commit() override;  // registers the container when its window was made

  // Owned until commit hands it to the service; a container whose window could not be made goes
  // with the action.
  std::unique_ptr<CFlashContainer> container;
  HWND created = nullptr;
};

class CWindowCloseAction : public CWindowAction {
 public:
  using CWindowAction::CWindowAction;
  void execute() override;
  void commit() override;  // forgets and releases the container whose window was destroyed

  bool closed = false;
};

class CWindowLoadMovieAction : public CWindowAction {
 public:
  CWindowLoadMovieAction(NativeWindowService& service, std::u16string id, std::u16string path)
      : CWindowAction(service, std::move(id)), path(std::move(path)) {}
  void execute() override;
  void commit() override {}

  std::u16string path;
  bool loaded = false;
};

// The style of every native window: WS_OVERLAPPEDWINDOW, shown at once, children clipped.
inline constexpr DWORD kNativeWindowStyle = 0x12CF0000u;
