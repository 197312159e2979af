// A disk that is full after 1 MiB, made two ways: a file-size limit on the test process (always
// possible; the host cuts the write short and then refuses it with EFBIG, a full disk to the
// layer), or a 1 MiB tmpfs mounted on an empty folder of the test (only where the test may mount,
// as root; elsewhere not ready and the case is skipped).
#pragma once

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cstddef>
#include <string>

namespace nubo::test {

constexpr size_t kSmallDiskBytes = 1 << 20;

enum class SmallDiskKind { FileSizeLimit, Tmpfs };

class SmallDisk {
 public:
  SmallDisk(SmallDiskKind kind, const std::string& emptyFolder) : kind_(kind), folder_(emptyFolder) {
    if (kind_ == SmallDiskKind::Tmpfs) {
      ready_ = mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0;
      return;
    }
    oldSignal_ = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    ready_ = getrlimit(RLIMIT_FSIZE, &old_) == 0;
    limit = old_;
    limit.rlim_cur = kSmallDiskBytes;
    ready_ = ready_ && setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~SmallDisk() {
    if (kind_ == SmallDiskKind::Tmpfs) {
      if (ready_) umount2(folder_.c_str(), MNT_DETACH);
      return;
    }
    if (ready_) setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldSignal_);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool ready() const { return ready_; }
  static const char* Name(SmallDiskKind kind) {
    return kind == SmallDiskKind::Tmpfs ? "a 1 MiB tmpfs" : "a 1 MiB file size limit";
  }

 private:
  SmallDiskKind kind_;
  std::string folder_;
  bool ready_ = false;
  struct rlimit old_ {};
  sighandler_t oldSignal_ = SIG_DFL;
};

}  // namespace nubo::test
