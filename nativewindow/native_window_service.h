// The further top-level windows one movie opens, loads and closes by id ("NativeWindowOpen",
// "NativeWindowLoadMovie", "NativeWindowClose"). One service per BridgeContext, made by the router
// on the movie's first "NativeWindow..." call; the commands run at once, inside the movie's call.
//
// Ownership: the registry names containers by id; the service owns every container it made whose
// window exists or may still exist, also one whose id a later open took over. A container is
// released when its window was closed through the service, at once when its window could not be
// made, and otherwise with the service, which closes what is still open. The context owns the
// service, so a movie's windows go with the movie.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge_context.h"
#include "bridge/request_handler.h"
#include "container/cflash_container.h"

class NativeWindowService : public IContextService {
 public:
  // The windows' movies have their calls served by handler, as the owner's movie has.
  NativeWindowService(BridgeContext& owner, RequestHandler handler) : owner(owner), handler(handler) {}
  ~NativeWindowService() override;
  NativeWindowService(const NativeWindowService&) = delete;
  NativeWindowService& operator=(const NativeWindowService&) = delete;

  // The service the router made for the context, or none yet.
  static NativeWindowService* Of(const BridgeContext& context) {
    return static_cast<NativeWindowService*>(context.nativeWindows.get());
  }

  // The answer of one call: "true" on success (and for a name of the family it does not know),
  // else "". Reads no argument the call does not carry.
  std::u16string dispatch(const std::u16string& name, std::vector<std::u16string> arguments) override;

  // The registry. An earlier entry under the same id is replaced; its window stays as it was.
  CFlashContainer* Find(const std::u16string& id) const;
  void Register(const std::u16string& id, std::unique_ptr<CFlashContainer> container);
  // Drops the entry under id and releases its container.
  void Release(const std::u16string& id);

  // Containers the service still owns, registered or not.
  size_t ownedCount() const { return owned_.size(); }

  BridgeContext& owner;  // not owned
  RequestHandler handler;
  std::map<std::u16string, CFlashContainer*> windows;

 private:
  std::vector<std::unique_ptr<CFlashContainer>> owned_;
};
