// The container of one hosted movie: it owns the movie's Flash site, whose control runs in its
// own child window inside a host window that the container creates.
#pragma once

#include <memory>

#include "container/flash_container.h"
#include "flashhost/flash_wnd.h"

class CFlashContainer : public IFlashContainer {
 public:
  // Every site the container makes serves its movie's calls with the handler.
  explicit CFlashContainer(RequestHandler handler) : handler(handler) {}
  ~CFlashContainer() override;
  HWND CreateWindowed(HWND parent, const RECT& rect, DWORD style, bool reportRightClick) override;
  void Move(const RECT& rect) override;
  bool LoadMovie(const std::u16string& path) override;
  bool CloseWindow() override;
  void CallMovie(const ExternalCall& call) override;
  void SetFlashVars(const std::u16string& text) override;
  void SetHostCallback(void* userData, HostCallback callback) override;

  RequestHandler handler;
  std::unique_ptr<CFlashWnd1> site;  // made by CreateWindowed
};

// Creates the control for the site inside the host window, activates it in place and subclasses
// its window. False when a step fails; the steps after it are not done. An error result of the
// site's configure hook leaves as a ComError.
bool AttachControl(HWND hostWindow, CFlashWnd1& site);

// The procedure of every subclassed control window: hands each message to its site.
LRESULT CALLBACK ContainerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
