/*
 * Deletes depth first through open directory descriptors. RemoveFolderContents opens the top
 * folder, then RemoveContents reads one level of names into memory and empties each subfolder
 * before unlinking it. Errors come back as errno values, and each level closes its child's
 * descriptor before passing one up.
 */
#include "platform/scripthost/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace nubo::scripthost {
namespace {

// The names in the open folder (not "." and ".."); 0 or errno.
int ListNames(int folderFd, std::vector<std::string>& names) {
  // closedir also closes the descriptor behind the stream, so a duplicate is listed and folderFd
  // stays usable for the caller.
  int listFd = dup(folderFd);
  if (listFd < 0) return errno;
  DIR* dir = fdopendir(listFd);
  if (!dir) {
    int err = errno;
    close(listFd);
    return err;
  }
  // readdir returns null both at the end and on failure; only an errno cleared before each call
  // tells them apart.
  errno = 0;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
    errno = 0;
  }
  int err = errno;
  closedir(dir);
  return err;
}

int RemoveContents(int folderFd, int depth) {
  if (depth > kMaxFolderDepth) return ELOOP;
  std::vector<std::string> names;
  if (int err = ListNames(folderFd, names)) return err;
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone meanwhile: nothing left to remove
      return errno;
    }
    if (S_ISDIR(st.st_mode)) {
      int childFd = openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (childFd < 0) return errno;
      int err = RemoveContents(childFd, depth + 1);
      close(childFd);
      if (err) return err;
      if (unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0) return errno;
    } else if (unlinkat(folderFd, name.c_str(), 0) != 0) {
      return errno;
    }
  }
  return 0;
}

}  // namespace

int RemoveFolderContents(const std::string& hostPath) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A refused link can show as ELOOP, which would otherwise read as the depth limit.
  if (fd < 0) return errno == ELOOP ? ENOTDIR : errno;
  int err = RemoveContents(fd, 1);
  close(fd);
  return err;
}

}  // namespace nubo::scripthost
