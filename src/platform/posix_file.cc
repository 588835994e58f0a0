// Files through C stdio, with a registry of the open ones for close_all.
#include "platform/posix_file.h"

#include <cstdio>
#include <set>

namespace zevez {

class posix_file;

struct posix_files::registry {
  std::set<posix_file*> open;
};

class posix_file final : public file {
 public:
  posix_file(std::FILE* f, std::shared_ptr<posix_files::registry> reg)
      : f_(f), registry_(std::move(reg)) {
    registry_->open.insert(this);
  }
  ~posix_file() override {
    close();
    registry_->open.erase(this);
  }
  posix_file(const posix_file&) = delete;
  posix_file& operator=(const posix_file&) = delete;

  // After this every operation fails.
  void close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
  }

  size_t read(void* buf, size_t n) override { return f_ ? std::fread(buf, 1, n, f_) : 0; }
  bool read_line(char* buf, int size) override {
    // fgets itself takes any size from 1 up; below that there is no room even for the NUL.
    return f_ && size > 0 && std::fgets(buf, size, f_) != nullptr;
  }
  size_t write(const void* buf, size_t n) override { return f_ ? std::fwrite(buf, 1, n, f_) : 0; }
  bool seek(uint32_t offset) override {
    return f_ && std::fseek(f_, static_cast<long>(offset), SEEK_SET) == 0;
  }
  bool flush() override { return f_ && std::fflush(f_) == 0; }

 private:
  std::FILE* f_;
  // Shared, so that a handle that outlives its posix_files still has a registry to leave.
  std::shared_ptr<posix_files::registry> registry_;
};

posix_files::posix_files() : registry_(std::make_shared<registry>()) {}

posix_files::~posix_files() = default;

std::unique_ptr<file> posix_files::open(const char* name, file_mode mode) {
  const char* how = mode == file_mode::write_binary  ? "wb"
                    : mode == file_mode::read_binary ? "rb"
                                                     : "r";
  std::FILE* f = std::fopen(name, how);
  if (!f) return nullptr;
  return std::make_unique<posix_file>(f, registry_);
}

void posix_files::close_all() {
  for (posix_file* f : registry_->open) f->close();
}

}  // namespace zevez
