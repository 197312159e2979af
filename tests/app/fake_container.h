// A container that only records what the shell asks of it, in order.
#pragma once

#include <string>
#include <vector>

#include "container/flash_container.h"

// Stands in for a real movie container and shows nothing. FakeContainer appends the name of each
// call to ContainerLog::order and, for most calls, the arguments to a separate list. The log
// belongs to the test and is held by reference, so it must outlive the container, whose destructor
// writes to it too.
struct ContainerLog {
  struct Created {
    HWND parent;
    RECT rect;
    DWORD style;
    bool reportRightClick;
  };
  std::vector<Created> created;
  std::vector<RECT> moves;
  std::vector<std::u16string> movies;
  std::vector<std::u16string> flashVars;
  std::vector<std::pair<void*, HostCallback>> callbacks;
  // Every operation by name, to check the order across kinds.
  std::vector<std::string> order;
  bool destroyed = false;
};

class FakeContainer : public IFlashContainer {
 public:
  explicit FakeContainer(ContainerLog& log) : log_(log) {}
  // The flag sits in the log, so a test can read it after the container is gone.
  ~FakeContainer() override { log_.destroyed = true; }
  HWND CreateWindowed(HWND parent, const RECT& rect, DWORD style, bool reportRightClick) override {
    log_.created.push_back({parent, rect, style, reportRightClick});
    log_.order.push_back("CreateWindowed");
    return nullptr;
  }
  void Move(const RECT& rect) override {
    log_.moves.push_back(rect);
    log_.order.push_back("Move");
  }
  bool LoadMovie(const std::u16string& path) override {
    log_.movies.push_back(path);
    log_.order.push_back("LoadMovie");
    return false;
  }
  bool CloseWindow() override {
    log_.order.push_back("CloseWindow");
    return false;
  }
  void CallMovie(const ExternalCall&) override { log_.order.push_back("CallMovie"); }
  void SetFlashVars(const std::u16string& text) override {
    log_.flashVars.push_back(text);
    log_.order.push_back("SetFlashVars");
  }
  // The callback is only stored; the fake never calls it.
  void SetHostCallback(void* userData, HostCallback callback) override {
    log_.callbacks.emplace_back(userData, callback);
    log_.order.push_back("SetHostCallback");
  }

 private:
  ContainerLog& log_;
};
