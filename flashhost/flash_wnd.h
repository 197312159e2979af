// The Flash site: the OLE site specialised for the player control. It sets the control's display
// properties before activation, connects to its events, answers every FlashCall by running the
// request handler its container installed (the shell's call router), hands the control a DirectDraw object on request
// and, when asked to, reports right-clicks to the movie instead of letting the control show its own menu.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "bridge/bridge_context.h"
#include "bridge/request_handler.h"
#include "flashhost/ole_container_wnd.h"
#include "platform/player/shockwave_flash.h"
#include "platform/win32/ddraw.h"

class CFlashWnd1 : public COleContainerWnd<ShockwaveFlashObjects::IShockwaveFlash>,
                   public ShockwaveFlashObjects::_IShockwaveFlashEvents,
                   public ShockwaveFlashObjects::IServiceProvider {
 public:
  explicit CFlashWnd1(bool reportRightClick);
  ~CFlashWnd1() override;

  // ---- IUnknown: the base's identity plus the event-sink and service-provider faces ----------------
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // ---- the site's hooks -------------------------------------------------------------------------
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnConfigure() override;

  // ---- event-sink face (IDispatch); Invoke also serves the site's own slot ----------------------
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                          DISPID* rgDispId) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  // ---- service-provider face --------------------------------------------------------------------
  // The DirectDraw service only: one IDirectDraw4 object per site, made on the first request.
  HRESULT STDMETHODCALLTYPE QueryService(REFGUID guidService, REFIID riid, void** ppvObject) override;

  // Runs the request handler for one call from the movie and gives the control its answer. The
  // request is the event's own text, valid while the event lasts: the handler copies out what it
  // keeps. Without a handler every call answers the empty text.
  void OnFlashCall(std::u16string_view request);

  nubo::win32::com_ptr<IDirectDraw4> directDraw;
  bool reportRightClick;
  RequestHandler requestHandler = nullptr;  // installed by the container
  std::unique_ptr<BridgeContext> context;
};
