// Files on the host's file system through C stdio, shared by both backends. Keeps a registry of
// the files it opened so that close_all_files can close what is still open.
#pragma once

#include <memory>

#include "platform/machine.h"

namespace zevez {

class posix_files {
 public:
  posix_files();
  ~posix_files();
  posix_files(const posix_files&) = delete;
  posix_files& operator=(const posix_files&) = delete;

  // Opens with fopen ("r", "rb" or "wb"); nullptr when that fails. The handle closes the file
  // when destroyed; it may outlive this object.
  std::unique_ptr<file> open(const char* name, file_mode mode);
  // Closes every file still open; their handles then fail every operation (reads give 0 or
  // false, writes 0).
  void close_all();

  struct registry;  // the open files, shared with their handles

 private:
  std::shared_ptr<registry> registry_;
};

}  // namespace zevez
