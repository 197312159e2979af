// The player operations of the stand-in control (IShockwaveFlash) and what the movie asks of it
// (through its MovieLink).
//
// Loading: LoadMovie asks the movie loader at once (a refusal is the loader's failure code) and
// posts itself a start message; the movie starts when the message loop delivers it, after the
// shell has handed over its FlashVars. Each load has a generation number, so a start message of
// an earlier load starts nothing. A load before activation starts once the control has a window.
//
// Calls: CallExternal raises FlashCall synchronously and answers what the shell gave with
// SetReturnValue during that event. Each FlashCall in progress has its own slot for that value,
// so a CallFunction made inside the event, and the movie's calls out of it, nest cleanly.
#include "platform/player/control_faults.h"
#include "platform/player/invoke_text.h"
#include "platform/player/movie_loader.h"
#include "platform/player/player_control.h"
#include "platform/win32/user.h"

namespace nubo::player {
namespace {

constexpr long kFlashVersion = 0x000B0000;  // 11.0
constexpr long kReadyStateLoading = 0;
constexpr long kReadyStateComplete = 4;

std::u16string FromBstr(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

HRESULT ToBstr(const std::u16string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// Keeps the control alive across a call that runs the shell's or the movie's code.
class SelfReference {
 public:
  explicit SelfReference(IUnknown* object) : object_(object) { object_->AddRef(); }
  ~SelfReference() { object_->Release(); }
  SelfReference(const SelfReference&) = delete;
  SelfReference& operator=(const SelfReference&) = delete;

 private:
  IUnknown* object_;
};

}  // namespace

// ==== IShockwaveFlash face: properties ==========================================================

HRESULT PlayerControl::get_ReadyState(long* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = readyState_;
  return S_OK;
}

HRESULT PlayerControl::get_TotalFrames(long* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = movie_ ? 1 : 0;
  return S_OK;
}

HRESULT PlayerControl::get_Playing(VARIANT_BOOL* pVal) { return IsPlaying(pVal); }

HRESULT PlayerControl::put_Playing(VARIANT_BOOL pVal) {
  playing_ = pVal != VARIANT_FALSE;
  return S_OK;
}

HRESULT PlayerControl::get_BackgroundColor(long* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = backgroundColor_;
  return S_OK;
}

HRESULT PlayerControl::put_BackgroundColor(long pVal) {
  if (HRESULT hr = faults::Check(faults::Step::PutBackgroundColor); FAILED(hr)) return hr;
  backgroundColor_ = pVal;
  return S_OK;
}

HRESULT PlayerControl::get_Movie(BSTR* pVal) { return ToBstr(moviePath_, pVal); }

HRESULT PlayerControl::put_Movie(BSTR pVal) { return LoadMovie(0, pVal); }

HRESULT PlayerControl::Play() {
  playing_ = true;
  return S_OK;
}

HRESULT PlayerControl::Stop() {
  playing_ = false;
  return S_OK;
}

HRESULT PlayerControl::IsPlaying(VARIANT_BOOL* Playing) {
  if (!Playing) return E_POINTER;
  *Playing = ToVariantBool(playing_);
  return S_OK;
}

HRESULT PlayerControl::PercentLoaded(long* percent) {
  if (!percent) return E_POINTER;
  *percent = movie_ ? 100 : 0;
  return S_OK;
}

HRESULT PlayerControl::FlashVersion(long* version) {
  if (HRESULT hr = faults::Check(faults::Step::FlashVersion); FAILED(hr)) return hr;
  if (!version) return E_POINTER;
  *version = kFlashVersion;
  return S_OK;
}

HRESULT PlayerControl::get_WMode(BSTR* pVal) { return ToBstr(wmode_, pVal); }

HRESULT PlayerControl::put_WMode(BSTR pVal) {
  if (HRESULT hr = faults::Check(faults::Step::PutWMode); FAILED(hr)) return hr;
  wmode_ = FromBstr(pVal);
  return S_OK;
}

HRESULT PlayerControl::get_Scale(BSTR* pVal) { return ToBstr(scale_, pVal); }

HRESULT PlayerControl::put_Scale(BSTR pVal) {
  if (HRESULT hr = faults::Check(faults::Step::PutScale); FAILED(hr)) return hr;
  scale_ = FromBstr(pVal);
  return S_OK;
}

HRESULT PlayerControl::get_EmbedMovie(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = ToVariantBool(embedMovie_);
  return S_OK;
}

HRESULT PlayerControl::put_EmbedMovie(VARIANT_BOOL pVal) {
  if (HRESULT hr = faults::Check(faults::Step::PutEmbedMovie); FAILED(hr)) return hr;
  embedMovie_ = pVal != VARIANT_FALSE;
  return S_OK;
}

HRESULT PlayerControl::get_FlashVars(BSTR* pVal) { return ToBstr(flashVarsText_, pVal); }

HRESULT PlayerControl::put_FlashVars(BSTR pVal) {
  if (HRESULT hr = faults::Check(faults::Step::PutFlashVars); FAILED(hr)) return hr;
  const std::u16string text = FromBstr(pVal);
  AppendFlashVars(text, &parameters_);
  if (!text.empty()) {
    if (!flashVarsText_.empty()) flashVarsText_ += u'&';
    flashVarsText_ += text;
  }
  return S_OK;
}

// ==== IShockwaveFlash face: the movie ===========================================================

HRESULT PlayerControl::LoadMovie(int layer, BSTR url) {
  if (HRESULT hr = faults::Check(faults::Step::LoadMovie); FAILED(hr)) return hr;
  if (layer < 0) return E_INVALIDARG;
  if (layer > 0) return E_NOTIMPL;  // only the main movie is played
  const std::u16string path = FromBstr(url);
  if (path.empty()) return E_INVALIDARG;

  HRESULT refusal = S_OK;
  std::unique_ptr<Movie> movie = LoadMovieFile(path, &refusal);
  if (!movie) return refusal;

  // The movie being replaced may be running this very call: it is retired, not destroyed.
  DetachMovie();
  // A new movie starts with no picture of its own: the background shows until it draws.
  canvas_.reset();
  if (window_) InvalidateRect(window_, nullptr, FALSE);
  movie_ = std::move(movie);
  link_ = std::make_shared<MovieLink>(this);
  moviePath_ = path;
  started_ = false;
  readyState_ = kReadyStateLoading;
  ++loadGeneration_;
  const HRESULT hr = ScheduleStart();
  if (FAILED(hr)) {
    DetachMovie();
    return hr;
  }
  return S_OK;
}

void PlayerControl::DetachMovie() {
  if (link_) link_->Detach();
  RetireMovie(std::move(movie_), std::move(link_));  // leaves both empty
}

void PlayerControl::OnStartMessage(WPARAM generation) {
  if (generation != loadGeneration_ || started_ || !movie_) return;
  SelfReference alive(Identity());
  std::shared_ptr<Movie> movie = movie_;
  std::shared_ptr<MovieLink> link = link_;
  started_ = true;
  playing_ = true;
  announced_ = stage_;
  readyState_ = kReadyStateComplete;
  RaiseReadyState(kReadyStateComplete);
  if (movie_ != movie) return;  // the shell loaded another movie or closed the control meanwhile
  try {
    movie->Start(*link);
  } catch (...) {
    // A movie that fails while starting stays loaded, as a player keeps a broken movie on screen.
  }
}

void PlayerControl::RaiseReadyState(long state) {
  VARIANTARG argument;
  VariantInit(&argument);
  argument.vt = VT_I4;
  argument.lVal = state;
  events_.Raise(DISPID_READYSTATECHANGE, &argument, 1);
}

HRESULT PlayerControl::CallFunction(BSTR request, BSTR* response) {
  if (response) *response = nullptr;
  if (HRESULT hr = faults::Check(faults::Step::CallFunction); FAILED(hr)) return hr;
  std::u16string name;
  Strings arguments;
  if (!ParseInvokeRequest(FromBstr(request), &name, &arguments)) return E_FAIL;
  if (!movie_ || !started_) return E_FAIL;  // nothing is published before the movie runs

  SelfReference alive(Identity());
  std::shared_ptr<Movie> movie = movie_;
  std::u16string result;
  bool ran = false;
  try {
    ran = movie->Invoke(name, arguments, &result);
  } catch (...) {
    ran = false;
  }
  if (!ran) return E_FAIL;
  if (!response) return S_OK;
  return ToBstr(WrapStringValue(result), response);
}

HRESULT PlayerControl::SetReturnValue(BSTR returnValue) {
  if (HRESULT hr = faults::Check(faults::Step::SetReturnValue); FAILED(hr)) return hr;
  if (returnValues_.empty()) return E_FAIL;  // no FlashCall in progress: nobody to answer
  std::optional<std::u16string> value;
  if (!ParseReturnValue(FromBstr(returnValue), &value)) return E_INVALIDARG;
  returnValues_.back() = std::move(value);
  return S_OK;
}

// ==== what the playing movie asks of the control (through its MovieLink) =========================

std::optional<std::u16string> PlayerControl::CallExternal(const std::u16string& name, const Strings& args) {
  return RaiseFlashCall(BuildInvokeRequestBstr(name, args));
}

std::optional<std::u16string> PlayerControl::CallExternalFromEngine(EngineText name, std::span<const EngineText> args) {
  return RaiseFlashCall(BuildInvokeRequestBstr(name, args));
}

std::optional<std::u16string> PlayerControl::RaiseFlashCall(BSTR request) {
  if (!request) return std::nullopt;
  SelfReference alive(Identity());
  VARIANTARG argument;
  VariantInit(&argument);
  argument.vt = VT_BSTR;
  argument.bstrVal = request;

  returnValues_.emplace_back();
  events_.Raise(ShockwaveFlashObjects::DISPID_FLASHCALL, &argument, 1);
  std::optional<std::u16string> answer = std::move(returnValues_.back());
  returnValues_.pop_back();
  VariantClear(&argument);
  return answer;
}

}  // namespace nubo::player
