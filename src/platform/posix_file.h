// Files on the host's file system through C stdio, shared by both backends. Keeps a registry of
// the files it opened so that close_all_files can close what is still open.
#pragma once

#include <memory>
#include <set>

#include "platform/machine.h"

namespace zevez {

class posix_files {
 public:
  posix_files();
  ~posix_files();
  posix_files(const posix_files&) = delete;
  posix_files& operator=(const posix_files&) = delete;

  std::unique_ptr<file> open(const char* name, file_mode mode);
  void close_all();

 private:
  struct registry;
  std::shared_ptr<registry> registry_;
};

}  // namespace zevez
