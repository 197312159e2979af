// The facade through which the shell creates, loads, moves, closes and calls into one hosted movie.
#pragma once

#include <string>

#include "bridge/external_call.h"
#include "bridge/request_handler.h"
#include "platform/win32/base.h"

// The order of the operations is binding: it is the interface's slot order.
class IFlashContainer {
 public:
  virtual ~IFlashContainer() {}
  // Host window (a "Static" child or top-level window holding the control), or none.
  virtual HWND CreateWindowed(HWND parent, const RECT& rect, DWORD style, bool reportRightClick) = 0;
  virtual void Move(const RECT& rect) = 0;
  virtual bool LoadMovie(const std::u16string& path) = 0;
  virtual bool CloseWindow() = 0;
  virtual void CallMovie(const ExternalCall& call) = 0;
  virtual void SetFlashVars(const std::u16string& text) = 0;
  virtual void SetHostCallback(void* userData, HostCallback callback) = 0;
};

// A new container with no site, whose movie's calls go to the handler (see CFlashContainer); the
// caller owns it and deletes it through the interface.
IFlashContainer* CreateFlashContainer(RequestHandler handler);
