// The stand-in player control: one COM object registered under CLSID_ShockwaveFlash.
//
// Faces: IShockwaveFlash (also IDispatch and the object's identity), IOleObject, IOleInPlaceObject
// (also IOleWindow) and IConnectionPointContainer; the event connection point is a small object of
// its own whose counting is the control's. Player-internal: the shell reaches the control only
// through CoCreateInstance / OleCreate and the interfaces.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/player/event_connection_point.h"
#include "platform/player/flash_vars.h"
#include "platform/player/movie.h"
#include "platform/player/movie_link.h"
#include "platform/player/shockwave_flash.h"
#include "platform/player/stage_input.h"

namespace nubo::player {

// The class factory registered in the COM registry.
HRESULT CreatePlayerControl(REFIID riid, void** ppv);

// Puts the control's class into the COM registry, under the real control's class id. Start-up
// calls it, and so does the setup of every test program that embeds the control.
void RegisterPlayerControlClass();

class Canvas;
class StagePicture;

// The window class of the control's own child window.
inline constexpr const char16_t* kStageWindowClass = u"NuboPlayerStage";
// The control window's timer that drives frames.
inline constexpr UINT_PTR kFrameTimerId = 1;

class PlayerControl final : public ShockwaveFlashObjects::IShockwaveFlash,
                            public IOleObject,
                            public IOleInPlaceObject,
                            public IConnectionPointContainer,
                            public IPersistStorage,
                            public IRunnableObject {
 public:
  PlayerControl();
  ~PlayerControl();
  PlayerControl(const PlayerControl&) = delete;
  PlayerControl& operator=(const PlayerControl&) = delete;

  // ---- identity (every face answers through these) ----
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // ---- IDispatch (the control's own dispatch face; the shell calls the vtable) ----
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

  // ---- IShockwaveFlash ----
  HRESULT STDMETHODCALLTYPE get_ReadyState(long* pVal) override;
  HRESULT STDMETHODCALLTYPE get_TotalFrames(long* pVal) override;
  HRESULT STDMETHODCALLTYPE get_Playing(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Playing(VARIANT_BOOL pVal) override;
  HRESULT STDMETHODCALLTYPE get_BackgroundColor(long* pVal) override;
  HRESULT STDMETHODCALLTYPE put_BackgroundColor(long pVal) override;
  HRESULT STDMETHODCALLTYPE get_Movie(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Movie(BSTR pVal) override;
  HRESULT STDMETHODCALLTYPE Play() override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE IsPlaying(VARIANT_BOOL* Playing) override;
  HRESULT STDMETHODCALLTYPE PercentLoaded(long* percent) override;
  HRESULT STDMETHODCALLTYPE FlashVersion(long* version) override;
  HRESULT STDMETHODCALLTYPE get_WMode(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_WMode(BSTR pVal) override;
  HRESULT STDMETHODCALLTYPE get_Scale(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Scale(BSTR pVal) override;
  HRESULT STDMETHODCALLTYPE get_EmbedMovie(VARIANT_BOOL* pVal) override;
  HRESULT STDMETHODCALLTYPE put_EmbedMovie(VARIANT_BOOL pVal) override;
  HRESULT STDMETHODCALLTYPE LoadMovie(int layer, BSTR url) override;
  HRESULT STDMETHODCALLTYPE get_FlashVars(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_FlashVars(BSTR pVal) override;
  HRESULT STDMETHODCALLTYPE CallFunction(BSTR request, BSTR* response) override;
  HRESULT STDMETHODCALLTYPE SetReturnValue(BSTR returnValue) override;

  // ---- IOleObject ----
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* pClientSite) override;
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** ppClientSite) override;
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override;
  HRESULT STDMETHODCALLTYPE Close(DWORD dwSaveOption) override;
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override;
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** ppmk) override;
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override;
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** ppDataObject) override;
  HRESULT STDMETHODCALLTYPE DoVerb(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                                   LPCRECT lprcPosRect) override;
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) override;
  HRESULT STDMETHODCALLTYPE Update() override;
  HRESULT STDMETHODCALLTYPE IsUpToDate() override;
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* pClsid) override;
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR* pszUserType) override;
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL* psizel) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL* psizel) override;
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD* pdwConnection) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override;
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** ppenumAdvise) override;
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* pdwStatus) override;
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override;

  // ---- IOleWindow / IOleInPlaceObject ----
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override;
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE UIDeactivate() override;
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) override;
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override;

  // ---- IConnectionPointContainer ----
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

  // ---- IRunnableObject: the control is always running; it only keeps the contained flag ----
  HRESULT STDMETHODCALLTYPE GetRunningClass(CLSID* lpClsid) override;
  HRESULT STDMETHODCALLTYPE Run(IBindCtx*) override { return S_OK; }
  BOOL STDMETHODCALLTYPE IsRunning() override { return TRUE; }
  HRESULT STDMETHODCALLTYPE LockRunning(BOOL, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL fContained) override {
    contained_ = fContained != FALSE;
    return S_OK;
  }

  // What the embedding told the control, for tests of the container's attach.
  bool contained() const { return contained_; }
  std::optional<LONG> activationVerb() const { return activationVerb_; }

  // ---- IPersistStorage: the control keeps nothing in its storage ----
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) override;
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE InitNew(IStorage* pStg) override;
  HRESULT STDMETHODCALLTYPE Load(IStorage* pStg) override;
  HRESULT STDMETHODCALLTYPE Save(IStorage* pStgSave, BOOL fSameAsLoad) override;
  HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage* pStgNew) override;
  HRESULT STDMETHODCALLTYPE HandsOffStorage() override;

  // ---- from the control's own window (player_activation.cpp) ----
  void OnStartMessage(WPARAM generation);
  void OnStageSized(LONG width, LONG height);
  void OnWindowGone();

  // ---- the stage: picture, frames and input (player_stage.cpp) ----
  // The canvas the movie draws on, made at the stage's size on the first ask.
  std::shared_ptr<Canvas> StageCanvas();
  // A turn of the movie ended: the frame clock runs until what it drew is shown.
  void OnTurnEnded();
  void OnFrameTick();
  void OnPaint();
  void OnResized();
  // A mouse or keyboard message of the control's window; false when it is none of those.
  bool OnInput(UINT message, WPARAM wParam, LPARAM lParam);

  // ---- what the playing movie asks, through its MovieLink ----
  std::optional<std::u16string> CallExternal(const std::u16string& name, const Strings& args);
  std::optional<std::u16string> CallExternalFromEngine(EngineText name, std::span<const EngineText> args);
  const std::vector<std::pair<std::u16string, std::u16string>>& Parameters() const { return parameters_; }
  SIZE StageSize() const { return stage_; }

 private:
  // Lets go of the movie: its link is cut and the movie is freed later from the loop.
  void DetachMovie();
  // Hands the event to the playing movie, if one plays.
  void Dispatch(const StageEvent& event);
  void StartFrameClock();
  // Resizes the canvas to the stage and has the movie told, once, from the loop.
  void NoteStageSize();
  void StopFrameClock();
  // Raises FlashCall with the request, which it frees; the answer given with SetReturnValue.
  std::optional<std::u16string> RaiseFlashCall(BSTR request);

  IUnknown* Identity() { return static_cast<ShockwaveFlashObjects::IShockwaveFlash*>(this); }
  HRESULT ActivateInPlace(IOleClientSite* site);
  // A UI-activated control takes the keyboard unless another window of its own top-level window has it.
  void TakeFocusOnActivation();
  void RequestDirectDraw(IOleClientSite* site);
  HRESULT ScheduleStart();
  void RaiseReadyState(long state);

  std::atomic<ULONG> refs_{0};
  bool contained_ = false;
  std::optional<LONG> activationVerb_;  // the verb of the first in-place activation
  EventConnectionPoint events_;

  // OLE state.
  IOleClientSite* clientSite_ = nullptr;
  IOleInPlaceSite* inPlaceSite_ = nullptr;  // while active in place
  HWND window_ = nullptr;                   // the control's own child window
  SIZEL extent_{0, 0};
  SIZE stage_{0, 0};
  bool inSetObjectRects_ = false;

  // Properties.
  long backgroundColor_ = -1;
  std::u16string wmode_ = u"Window";
  std::u16string scale_ = u"ShowAll";
  bool embedMovie_ = false;
  bool playing_ = false;
  std::u16string flashVarsText_;
  FlashVarPairs parameters_;

  // The movie: loaded by LoadMovie, started from the message loop.
  std::shared_ptr<Movie> movie_;
  std::shared_ptr<MovieLink> link_;  // the movie's MovieHost
  std::u16string moviePath_;
  bool started_ = false;
  bool startWhenActive_ = false;
  WPARAM loadGeneration_ = 0;
  long readyState_ = 0;
  // One slot per FlashCall in progress (innermost last): the value SetReturnValue gave, if any.
  std::vector<std::optional<std::u16string>> returnValues_;

  // The stage: the movie's canvas (none until it asks), the picture presented from it, the frame
  // clock (a window timer while frames or a paint are due) and the input state.
  std::shared_ptr<Canvas> canvas_;
  std::unique_ptr<StagePicture> picture_;
  bool frameClock_ = false;
  bool resizePosted_ = false;
  SIZE announced_{0, 0};   // the stage size the movie last heard of
  bool tracking_ = false;  // TrackMouseEvent asked for the leave
  std::chrono::steady_clock::time_point clockStart_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastInvalidate_{};
  StageInput input_;
};

}  // namespace nubo::player
