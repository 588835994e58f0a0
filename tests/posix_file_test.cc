// Host files through stdio.
#include "platform/posix_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace zevez {
namespace {

// The temporary stream is destroyed at the end of its statement, so the contents are written out
// and the file closed before the path is returned. Binary mode keeps each "\n" a single byte.
std::string make_file(const char* name, const std::string& contents) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

TEST(posix_files, read_line_splits_long_lines_into_pieces_as_fgets_does) {
  posix_files files;
  const std::string path = make_file("lines.txt", "abcdefghij\nxy");
  std::unique_ptr<file> f = files.open(path.c_str(), file_mode::read_text);
  ASSERT_TRUE(f);
  // Four bytes hold three characters and the terminator, so the ten letters give "abc", "def",
  // "ghi", and then "j\n" stops at the newline. "xy" is ended by the end of the file.
  char buf[4];
  std::vector<std::string> pieces;
  while (f->read_line(buf, sizeof buf)) pieces.push_back(buf);
  EXPECT_EQ(pieces, (std::vector<std::string>{"abc", "def", "ghi", "j\n", "xy"}));
  // A known text put here shows whether the failing call writes to the buffer.
  std::strcpy(buf, "zz");
  EXPECT_FALSE(f->read_line(buf, sizeof buf));
  EXPECT_STREQ(buf, "zz") << "the end leaves the buffer alone";
}

TEST(posix_files, reads_writes_and_seeks_binary_files) {
  posix_files files;
  const std::string path = ::testing::TempDir() + "data.bin";
  {
    std::unique_ptr<file> w = files.open(path.c_str(), file_mode::write_binary);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->write("0123456789", 10), 10u);
    EXPECT_TRUE(w->flush());
  }
  std::unique_ptr<file> r = files.open(path.c_str(), file_mode::read_binary);
  ASSERT_TRUE(r);
  // The zero fill supplies the terminator that the string comparison below needs after three bytes
  // are read.
  char buf[16] = {};
  // Offset 7 of 10 bytes leaves three, so asking for 16 gives a short count, and the next read
  // gives 0.
  ASSERT_TRUE(r->seek(7));
  EXPECT_EQ(r->read(buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "789");
  EXPECT_EQ(r->read(buf, sizeof buf), 0u);
  EXPECT_FALSE(files.open((path + ".missing").c_str(), file_mode::read_text));
}

TEST(posix_files, close_all_makes_every_open_handle_fail) {
  // Held by pointer so that it can be destroyed below while a handle is still in use.
  auto files = std::make_unique<posix_files>();
  const std::string path = make_file("closed.txt", "line\n");
  std::unique_ptr<file> r = files->open(path.c_str(), file_mode::read_text);
  std::unique_ptr<file> w =
      files->open((::testing::TempDir() + "closed.out").c_str(), file_mode::write_binary);
  ASSERT_TRUE(r && w);
  files->close_all();
  char buf[16];
  EXPECT_FALSE(r->read_line(buf, sizeof buf));
  EXPECT_EQ(r->read(buf, sizeof buf), 0u);
  EXPECT_FALSE(r->seek(0));
  EXPECT_EQ(w->write("x", 1), 0u);
  EXPECT_FALSE(w->flush());
  // A file opened afterwards works, and handles may outlive their posix_files.
  std::unique_ptr<file> again = files->open(path.c_str(), file_mode::read_text);
  ASSERT_TRUE(again);
  files.reset();
  EXPECT_TRUE(again->read_line(buf, sizeof buf));
  EXPECT_STREQ(buf, "line\n");
}

}  // namespace
}  // namespace zevez
