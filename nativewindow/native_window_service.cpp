/*
 * Turns a movie's window commands into action objects and answers each call with text. dispatch
 * picks the action by name, runs it against this service and reads the outcome from the action's
 * members. The id map holds plain pointers to containers that owned_ keeps alive, so an entry must
 * go before its container is freed.
 */
#include "nativewindow/native_window_service.h"

#include <algorithm>
#include <utility>

#include "nativewindow/window_action.h"

namespace {

void Run(CWindowAction& action) {
  action.execute();
  action.commit();
}

std::u16string Answer(bool success) { return success ? u"true" : u""; }

}  // namespace

NativeWindowService::~NativeWindowService() {
  // Emptied first, so a lookup by id finds nothing while the windows close.
  windows.clear();
  for (auto& container : owned_) container->CloseWindow();  // false for a window already gone
  owned_.clear();
}

std::u16string NativeWindowService::dispatch(const std::u16string& name, std::vector<std::u16string> arguments) {
  // A call shorter than its command reads does nothing and fails.
  if (name == u"NativeWindowOpen") {
    if (arguments.empty()) return Answer(false);
    CWindowOpenAction action(*this, arguments[0]);
    Run(action);
    // The handle is tested because commit may already have moved the container out of the action.
    return Answer(action.created != nullptr);
  }
  if (name == u"NativeWindowClose") {
    if (arguments.empty()) return Answer(false);
    CWindowCloseAction action(*this, arguments[0]);
    Run(action);
    return Answer(action.closed);
  }
  if (name == u"NativeWindowLoadMovie") {
    if (arguments.size() < 2) return Answer(false);
    CWindowLoadMovieAction action(*this, arguments[0], arguments[1]);
    Run(action);
    return Answer(action.loaded);
  }
  return Answer(true);  // another name of the family
}

CFlashContainer* NativeWindowService::Find(const std::u16string& id) const {
  auto it = windows.find(id);
  return it == windows.end() ? nullptr : it->second;
}

void NativeWindowService::Register(const std::u16string& id, std::unique_ptr<CFlashContainer> container) {
  // The pointer is taken before the move, which leaves container null.
  windows[id] = container.get();
  owned_.push_back(std::move(container));
}

void NativeWindowService::Release(const std::u16string& id) {
  auto it = windows.find(id);
  if (it == windows.end()) return;
  CFlashContainer* container = it->second;
  windows.erase(it);
  // Matched by pointer, not id: after "a" is opened twice, releasing "a" frees the second
  // container and the first stays owned.
  auto owned = std::find_if(owned_.begin(), owned_.end(), [&](const auto& p) { return p.get() == container; });
  if (owned != owned_.end()) owned_.erase(owned);
}
