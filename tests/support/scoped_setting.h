// An environment setting (the layer's NUBO_* settings, TMPDIR ...) for one scope: set or unset
// when made, the old value put back when it goes.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

#ifdef _WIN32
// The C runtime's names for them there; an empty value removes a setting, so "set but empty"
// cannot be had on that platform.
inline int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
#endif

namespace nubo::test {

class ScopedSetting {
 public:
  // A null value, or none, unsets the setting.
  ScopedSetting(const char* name, const char* value)
      : ScopedSetting(name, value ? std::optional<std::string>(value) : std::nullopt) {}
  ScopedSetting(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedSetting() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace nubo::test
