// OLE embedding as far as an in-place control and its site use it: the client site, the in-place
// site family, the frame, storage, the embedded object and its in-place object, connection points
// and the service provider, with the platform's interface identifiers; OleCreate and
// OleSetContainedObject.
//
// Every interface lists its methods in the platform's slot order, each pure virtual with the
// platform's signature. Types that only travel through methods nobody here implements (monikers,
// advise sinks, data objects, streams, enumerators) are declared incomplete.
#pragma once

#include "platform/win32/com.h"

// ---- types that only pass through ------------------------------------------------------------
struct MSG;  // defined with the message functions
typedef MSG* LPMSG;
struct FILETIME;  // defined with the file functions
struct LOGPALETTE;
struct FORMATETC;
typedef FORMATETC* LPFORMATETC;
struct STATSTG;
struct IMoniker;
struct IAdviseSink;
struct IDataObject;
struct IEnumOLEVERB;
struct IEnumSTATDATA;
struct IEnumSTATSTG;
struct IEnumConnections;
struct IEnumConnectionPoints;
struct IStream;
struct IOleContainer;
struct IOleInPlaceActiveObject;
// A null-terminated array of element names, used by IStorage to leave elements out of an
// operation.
typedef OLECHAR** SNB;
typedef SIZE SIZEL;
typedef HANDLE HOLEMENU;

// ---- constants --------------------------------------------------------------------------------
#define OLERENDER_NONE 0
#define OLERENDER_DRAW 1
#define OLERENDER_FORMAT 2
// OleCreate refuses any render option above this one, so it has to stay the highest.
#define OLERENDER_ASIS 3

// Verbs from 0 upwards are defined by the object itself; the negative ones below have a fixed
// meaning for every object. They are passed to IOleObject::DoVerb.
#define OLEIVERB_PRIMARY 0
#define OLEIVERB_SHOW (-1)
#define OLEIVERB_OPEN (-2)
#define OLEIVERB_HIDE (-3)
#define OLEIVERB_UIACTIVATE (-4)
#define OLEIVERB_INPLACEACTIVATE (-5)
#define OLEIVERB_DISCARDUNDOSTATE (-6)

// Values for the dwSaveOption argument of IOleObject::Close.
#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1
#define OLECLOSE_PROMPTSAVE 2

// IOleInPlaceSiteEx::OnInPlaceActivateEx flags.
#define ACTIVATE_WINDOWLESS 1

#ifndef OLE_E_NOT_INPLACEACTIVE
// The guard keeps a definition made by an earlier header. The top bit is set, so FAILED is true
// for this code.
#define OLE_E_NOT_INPLACEACTIVE NUBO_HR(0x80040010u)
#endif
#ifndef OLEOBJ_S_INVALIDVERB
// A success code, as its top bit is clear: SUCCEEDED is true, and a caller has to compare for it
// to learn that the verb was not known.
#define OLEOBJ_S_INVALIDVERB NUBO_HR(0x00040180u)
#endif
#ifndef OLEOBJ_E_NOVERBS
// Differs from OLEOBJ_S_INVALIDVERB only in the top bit, which makes this one a failure.
#define OLEOBJ_E_NOVERBS NUBO_HR(0x80040180u)
#endif

// Filled by the container in GetWindowContext, so that an object in its own server can recognise
// the frame's accelerators.
struct OLEINPLACEFRAMEINFO {
  // Size of the struct in bytes, set by the object before the call.
  UINT cb;
  BOOL fMDIApp;
  HWND hwndFrame;
  HACCEL haccel;
  // Number of entries in haccel.
  UINT cAccelEntries;
};
typedef OLEINPLACEFRAMEINFO* LPOLEINPLACEFRAMEINFO;

struct OLEMENUGROUPWIDTHS {
  // Counts of menus in the shared menu bar, by group. The container fills entries 0, 2 and 4, the
  // object 1, 3 and 5, so their menus interleave.
  LONG width[6];
};
typedef OLEMENUGROUPWIDTHS* LPOLEMENUGROUPWIDTHS;

// Shaped as a rectangle, but its fields are widths and not coordinates: {0, 20, 0, 0} means 20
// pixels along the top edge and nothing elsewhere.
typedef RECT BORDERWIDTHS;
typedef LPRECT LPBORDERWIDTHS;
typedef LPCRECT LPCBORDERWIDTHS;

// ---- interface identifiers ---------------------------------------------------------------------
inline constexpr IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Objects compare these values in QueryInterface, so they must equal the platform's exactly. Many
// here share one tail and differ in the first field alone: 0x112 is IOleObject and 0x113 is
// IOleInPlaceObject, so one wrong digit asks for another interface.
inline constexpr IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleObject = {0x00000112, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleInPlaceObject = {
    0x00000113, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleWindow = {0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleInPlaceUIWindow = {
    0x00000115, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleInPlaceFrame = {
    0x00000116, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleInPlaceActiveObject = {
    0x00000117, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleClientSite = {
    0x00000118, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleInPlaceSite = {
    0x00000119, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleContainer = {0x0000011B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// This identifier and the next differ only in their first field.
inline constexpr IID IID_IOleInPlaceSiteEx = {
    0x9C2CAD80, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
inline constexpr IID IID_IOleInPlaceSiteWindowless = {
    0x922EADA0, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
// The four connection point identifiers run on from 0xB196B284 to 0xB196B287.
inline constexpr IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnectionPoints = {
    0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnections = {
    0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IRunnableObject = {
    0x00000126, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IServiceProvider = {
    0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};

// ---- the client site ------------------------------------------------------------------------
struct IOleClientSite : public IUnknown {
  // Callers reach a method by its slot, not its name, so inserting or moving one here would make
  // binary callers run the wrong method. The object calls this to have its container save it.
  virtual HRESULT STDMETHODCALLTYPE SaveObject() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) = 0;
  // As with COM out pointers in general, a returned container carries a reference that the caller
  // releases.
  virtual HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** ppContainer) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowObject() = 0;
  // Tells the container that the object's own separate window has opened or closed, which is not
  // the same as in-place activation.
  virtual HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL fShow) = 0;
  // A request only: the container may refuse it, and the object keeps its size until it is told
  // otherwise.
  virtual HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() = 0;
};
typedef IOleClientSite* LPOLECLIENTSITE;

// ---- windows, frames, in-place sites -----------------------------------------------------------
struct IOleWindow : public IUnknown {
  // Follows the three slots of IUnknown. The frame, site and in-place object interfaces derive
  // from this one and so begin with the same five slots.
  virtual HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) = 0;
  virtual HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL fEnterMode) = 0;
};

// Lets an active object bargain for toolbar space along a window's edges: it reads the border,
// asks for widths, and then claims them.
struct IOleInPlaceUIWindow : public IOleWindow {
  virtual HRESULT STDMETHODCALLTYPE GetBorder(LPRECT lprectBorder) = 0;
  // Only asks whether the space could be given; nothing is reserved until SetBorderSpace.
  virtual HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS pborderwidths) = 0;
  // Null and all-zero widths differ: null says the object has no tools of its own and the
  // container may keep its own, zeros ask for no tool space at all.
  virtual HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS pborderwidths) = 0;
  // A null object clears the active one when the object is deactivated.
  virtual HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR pszObjName) = 0;
};

// Adds the shared menu bar and the status line. The menu goes through InsertMenus, then SetMenu,
// and on the way out RemoveMenus before the object destroys the menu.
struct IOleInPlaceFrame : public IOleInPlaceUIWindow {
  virtual HRESULT STDMETHODCALLTYPE InsertMenus(HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths) = 0;
  // Null handles put the container's own menu back.
  virtual HRESULT STDMETHODCALLTYPE SetMenu(HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU hmenuShared) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR pszStatusText) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableModeless(BOOL fEnable) = 0;
  // S_FALSE means that the key was not an accelerator of the frame; it is a success code, so
  // SUCCEEDED does not tell the two apart.
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG lpmsg, WORD wID) = 0;
};

// The container's side of in-place activation. An object asks CanInPlaceActivate, announces
// OnInPlaceActivate, gets its window context, and then takes the menus and focus with
// OnUIActivate. Leaving runs the other way: OnUIDeactivate, then OnInPlaceDeactivate.
struct IOleInPlaceSite : public IOleWindow {
  // A refusal is S_FALSE, so compare with S_OK instead of using SUCCEEDED.
  virtual HRESULT STDMETHODCALLTYPE CanInPlaceActivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnInPlaceActivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnUIActivate() = 0;
  // Despite their prefix the rectangles are outputs. The document window is null when it is the
  // same as the frame, and the object releases the interfaces it gets.
  virtual HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                                     LPRECT lprcPosRect, LPRECT lprcClipRect,
                                                     LPOLEINPLACEFRAMEINFO lpFrameInfo) = 0;
  // The size is passed by value, which is part of the binary signature.
  virtual HRESULT STDMETHODCALLTYPE Scroll(SIZE scrollExtant) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL fUndoable) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE DiscardUndoState() = 0;
  virtual HRESULT STDMETHODCALLTYPE DeactivateAndUndo() = 0;
  // The object asks for a new rectangle here, and the site answers by calling SetObjectRects on
  // it; the object should not move itself before that.
  virtual HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT lprcPosRect) = 0;
};

// Lets object and site agree to skip needless redraws on activation and deactivation. The Ex calls
// take the place of the plain ones inherited from IOleInPlaceSite.
struct IOleInPlaceSiteEx : public IOleInPlaceSite {
  // The site answers in pfNoRedraw; dwFlags carries ACTIVATE_WINDOWLESS for an object without a
  // window.
  virtual HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD dwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL fNoRedraw) = 0;
  // S_FALSE refuses, and the object must then not go on to OnUIActivate.
  virtual HRESULT STDMETHODCALLTYPE RequestUIActivate() = 0;
};

// Serves an object that has no window of its own: focus, mouse capture, drawing and invalidation
// go through the site, which owns the real window.
struct IOleInPlaceSiteWindowless : public IOleInPlaceSiteEx {
  virtual HRESULT STDMETHODCALLTYPE CanWindowlessActivate() = 0;
  // Gives no window handle, unlike the Win32 function of this name: S_OK says that the object has
  // the capture, S_FALSE that it does not.
  virtual HRESULT STDMETHODCALLTYPE GetCapture() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCapture(BOOL fCapture) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFocus(BOOL fFocus) = 0;
  // Every device context obtained here has to go back through ReleaseDC of the same site.
  virtual HRESULT STDMETHODCALLTYPE GetDC(LPCRECT pRect, DWORD grfFlags, HDC* phDC) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseDC(HDC hDC) = 0;
  virtual HRESULT STDMETHODCALLTYPE InvalidateRect(LPCRECT pRect, BOOL fErase) = 0;
  virtual HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN hRGN, BOOL fErase) = 0;
  virtual HRESULT STDMETHODCALLTYPE ScrollRect(INT dx, INT dy, LPCRECT pRectScroll, LPCRECT pRectClip) = 0;
  virtual HRESULT STDMETHODCALLTYPE AdjustRect(LPRECT prc) = 0;
  // The message's own result travels through plResult, as the return value only tells how the call
  // went.
  virtual HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) = 0;
};

// ---- storage --------------------------------------------------------------------------------
struct IStorage : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1,
                                                 DWORD reserved2, IStream** ppstm) = 0;
  // The void pointer sits between the name and the mode, unlike in CreateStream, so the two
  // argument lists can't be swapped.
  virtual HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2,
                                               IStream** ppstm) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1,
                                                  DWORD reserved2, IStorage** ppstg) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
                                                SNB snbExclude, DWORD reserved, IStorage** ppstg) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude,
                                           IStorage* pstgDest) = 0;
  // The flags choose between moving the element and copying it.
  virtual HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR* pwcsName, IStorage* pstgDest,
                                                  const OLECHAR* pwcsNewName, DWORD grfFlags) = 0;
  // Matters for transacted storage, where changes reach the parent only on commit; Revert drops
  // those made since the last one.
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                                 IEnumSTATSTG** ppenum) = 0;
  virtual HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* pwcsName) = 0;
  virtual HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime,
                                                    const FILETIME* patime, const FILETIME* pmtime) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetStateBits(DWORD grfStateBits, DWORD grfMask) = 0;
  // The name inside the result is allocated for the caller, who frees it with CoTaskMemFree unless
  // the flag asked for no name.
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
};
typedef IStorage* LPSTORAGE;

inline constexpr IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersistStorage = {
    0x0000010A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IPersist : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) = 0;
};

// An object gets its storage once, through InitNew for a new one or Load for a saved one. Saving
// takes two steps: after Save the object must not write to the storage until SaveCompleted.
struct IPersistStorage : public IPersist {
  // S_OK means changed and S_FALSE unchanged, both of them success codes.
  virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
  // OleCreate calls this before SetClientSite, so an implementation can't count on having its site
  // yet.
  virtual HRESULT STDMETHODCALLTYPE InitNew(IStorage* pStg) = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(IStorage* pStg) = 0;
  // fSameAsLoad tells that pStgSave is the storage the object already works on, not a copy for
  // elsewhere.
  virtual HRESULT STDMETHODCALLTYPE Save(IStorage* pStgSave, BOOL fSameAsLoad) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage* pStgNew) = 0;
  // The object must release its storage and any streams open in it, and waits for SaveCompleted to
  // get one again.
  virtual HRESULT STDMETHODCALLTYPE HandsOffStorage() = 0;
};

// ---- the embedded object ----------------------------------------------------------------------
struct IOleObject : public IUnknown {
  // OleCreate passes null to take the site back when the object lacks the requested interface, so
  // an implementation must accept null and release the old site.
  virtual HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* pClientSite) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** ppClientSite) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR szContainerApp, LPCOLESTR szContainerObj) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close(DWORD dwSaveOption) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMoniker(DWORD dwWhichMoniker, IMoniker* pmk) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) = 0;
  virtual HRESULT STDMETHODCALLTYPE InitFromData(IDataObject* pDataObject, BOOL fCreation, DWORD dwReserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD dwReserved, IDataObject** ppDataObject) = 0;
  // The main way to activate an object: iVerb is one of its own verbs or an OLEIVERB value, and
  // the rectangle is in the coordinates of hwndParent.
  virtual HRESULT STDMETHODCALLTYPE DoVerb(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite, LONG lindex,
                                           HWND hwndParent, LPCRECT lprcPosRect) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) = 0;
  virtual HRESULT STDMETHODCALLTYPE Update() = 0;
  virtual HRESULT STDMETHODCALLTYPE IsUpToDate() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* pClsid) = 0;
  // The string is allocated by the object and freed by the caller with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE GetUserType(DWORD dwFormOfType, LPOLESTR* pszUserType) = 0;
  // Extents are in hundredths of a millimetre, not pixels: one inch is 2540.
  virtual HRESULT STDMETHODCALLTYPE SetExtent(DWORD dwDrawAspect, SIZEL* psizel) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetExtent(DWORD dwDrawAspect, SIZEL* psizel) = 0;
  // The number handed back is what Unadvise needs to end the connection.
  virtual HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwConnection) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE* pLogpal) = 0;
};
typedef IOleObject* LPOLEOBJECT;

// The object's side of in-place activation, called by the container. InPlaceDeactivate also ends
// UI activation, while UIDeactivate leaves the object active in place.
struct IOleInPlaceObject : public IOleWindow {
  virtual HRESULT STDMETHODCALLTYPE InPlaceDeactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE UIDeactivate() = 0;
  // The object is placed by the first rectangle but may only draw where it overlaps the second.
  virtual HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReactivateAndUndo() = 0;
};

// An object that can be told it is embedded (OleSetContainedObject reaches it through this face).
struct IBindCtx;
struct IRunnableObject : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetRunningClass(CLSID* lpClsid) = 0;
  virtual HRESULT STDMETHODCALLTYPE Run(IBindCtx* pbc) = 0;
  // Returns a BOOL among HRESULT methods: testing it with SUCCEEDED would be true for both
  // answers.
  virtual BOOL STDMETHODCALLTYPE IsRunning() = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRunning(BOOL fLock, BOOL fLastUnlockCloses) = 0;
  // OleSetContainedObject passes its flag on to this and returns the result.
  virtual HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL fContained) = 0;
};

// ---- connection points --------------------------------------------------------------------------
struct IConnectionPoint;

// Implemented by an object that raises events. A listener finds the point for an event interface
// here and then calls Advise on it.
struct IConnectionPointContainer : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;
};

struct IConnectionPoint : public IUnknown {
  // Names the interface that the listener implements and the object calls, not one the object
  // offers.
  virtual HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
  // The point keeps a reference to the sink until Unadvise gets the cookie back. If the listener
  // also holds the object, neither goes away before that.
  virtual HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ppEnum) = 0;
};

// ---- services ---------------------------------------------------------------------------------
struct IServiceProvider : public IUnknown {
  // The answer may come from another object than the one asked, so it need not lead back to this
  // one through QueryInterface.
  virtual HRESULT STDMETHODCALLTYPE QueryService(REFGUID guidService, REFIID riid, void** ppvObject) = 0;
};

// ---- creating and containing objects ------------------------------------------------------------
// Creates the class through the COM registry, hands it the client site (SetClientSite) and answers
// the requested interface; *ppvObj is none on failure (REGDB_E_CLASSNOTREG for an unknown class).
HRESULT WINAPI OleCreate(REFCLSID rclsid, REFIID riid, DWORD renderopt, LPFORMATETC pFormatEtc,
                         LPOLECLIENTSITE pClientSite, LPSTORAGE pStg, LPVOID* ppvObj);
// Tells an object with an IRunnableObject face whether it is embedded; an object without one is
// left as it is (S_OK).
HRESULT WINAPI OleSetContainedObject(LPUNKNOWN pUnknown, BOOL fContained);
