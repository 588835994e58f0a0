// The map writer and reader on images made here, and zevez-mapbuild and zevez-mapdump run end to
// end on files: what they write, what they print and how they refuse bad input.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "map/map_reader.h"
#include "map/map_writer.h"

namespace zevez {
namespace {

namespace fs = std::filesystem;

// A 3 x 3-tile image of 300 x 90 pixels (the last column and row padded): a diagonal line
// across the tiles, noise (no code shorter than raw) in tile (1, 1), nothing in tile (2, 0),
// and tiles (0, 2) and (1, 2) alike.
bilevel_image sample_image() {
  bilevel_image image(300, 90);
  // The line runs from (0, 0) to (299, 89), since 299 * 89 / 299 = 89. It reaches y = 80 at x =
  // 269, so below that only tile (2, 2) holds a part of it.
  for (int x = 0; x < 300; ++x) image.set(x, x * 89 / 299, true);
  // The fixed seed gives the same noise on each run, so the counts of raw and compressed tiles
  // that the tests expect stay the same.
  std::mt19937 random(3);
  for (int y = 40; y < 80; ++y) {
    for (int x = 128; x < 256; ++x) image.set(x, y, random() % 2 == 0);
  }
  for (int y = 40; y < 80; ++y) image.set(5, y, true);
  for (int x = 256; x < 300; ++x) {
    for (int y = 0; y < 40; ++y) image.set(x, y, false);
  }
  for (int y = 80; y < 90; ++y) {
    for (int x = 0; x < 256; ++x) image.set(x, y, x % 128 == y % 5);
  }
  return image;
}

// West, north, tile width and tile height in 1/100 arc-second: 4734000 / 360000 = 13.15 degrees,
// or 13°09' E.
const map_georef sample_where = {4734000, 19576800, 19200, 3600};

// What read_map found in a file. Both vectors run in the same order, so tile (col, row) is at row
// * map_cols + col in each; in the 3 x 3 sample, tile (1, 1) is number 4.
struct read_back {
  map_header header;
  std::vector<uint32_t> entries;
  std::vector<std::vector<uint8_t>> tiles;  // row by row
};

// Reads a whole map the way a user of the reader would: header first, then each tile's index
// entry, then the tile that the entry points to. A damaged tile fails the calling test but does
// not stop the walk.
read_back read_map(const std::vector<uint8_t>& file) {
  read_back r;
  EXPECT_TRUE(read_map_header(file.data(), file.size(), r.header));
  for (int row = 0; row < r.header.map_rows; ++row) {
    for (int col = 0; col < r.header.map_cols; ++col) {
      uint32_t e = read_index_entry(file.data(), file.size(), r.header, col, row);
      // A tile is 128 x 40 pixels at one bit each: 16 bytes a line times 40 lines is 640 bytes.
      std::vector<uint8_t> tile(640);
      tile_read t = read_map_tile(file.data(), file.size(), e, tile.data());
      EXPECT_FALSE(t.damaged) << "tile " << col << "," << row;
      r.entries.push_back(e);
      r.tiles.push_back(tile);
    }
  }
  return r;
}

TEST(MapWriter, WritesTilesThatReadBackAsTheImage) {
  bilevel_image image = sample_image();
  // Empty braces take the default options, which the checks below pin down: magic "DEDURA2",
  // background tiles stored and like tiles shared.
  map_build_result built = build_map_file(image, sample_where, {});
  ASSERT_EQ(built.error, "");
  read_back r = read_map(built.file);
  // The explicit length 8 takes in the closing zero byte, which a comparison of C strings would
  // pass over.
  EXPECT_EQ(std::string(r.header.magic, 8), std::string("DEDURA2\0", 8));
  EXPECT_EQ(r.header.map_cols, 3);
  EXPECT_EQ(r.header.map_rows, 3);
  EXPECT_EQ(r.header.map_west, 4734000);
  EXPECT_EQ(r.header.map_north, 19576800);
  EXPECT_EQ(r.header.tile_width, 19200);
  EXPECT_EQ(r.header.tile_height, 3600);
  // The expected tiles are cut straight from the image, so the comparison covers the coding, the
  // index and the order of tiles together. Tile 5, for example, is column 2 of row 1.
  for (int i = 0; i < 9; ++i) {
    uint8_t expected[640];
    cut_tile(image, i % 3, i / 3, expected);
    EXPECT_EQ(std::vector<uint8_t>(expected, expected + 640), r.tiles[i]) << "tile " << i;
    // Records lie after the index.
    EXPECT_GE(r.entries[i] & ~tile_entry_compressed, 28u + 36u) << "tile " << i;
  }
  // The flag bit in an index entry tells compressed records from raw ones. Without it the entry is
  // the record's position in the file, and 0 means that the tile has no record.
  EXPECT_EQ(r.entries[4] & tile_entry_compressed, 0u) << "noise is stored raw";
  EXPECT_NE(r.entries[0] & tile_entry_compressed, 0u);
  EXPECT_NE(r.entries[2], 0u) << "an all-background tile is stored by default";
  EXPECT_EQ(r.entries[6], r.entries[7]) << "alike tiles share a record";
  EXPECT_EQ(built.raw, 1);
  EXPECT_EQ(built.shared, 1);
  // Padding beyond the image is background: tile (2, 2) has only the line's end and x < 300.
  EXPECT_EQ(r.tiles[8][16 * 39 + 15], 0);
}

// Turns each default round on the same image, so that a difference from the test above comes from
// the options.
TEST(MapWriter, OptionsChooseMagicBlankTilesAndSharing) {
  bilevel_image image = sample_image();
  map_build_options options;
  options.magic_version = 1;
  options.blank_as_none = true;
  options.share_records = false;
  map_build_result built = build_map_file(image, sample_where, options);
  ASSERT_EQ(built.error, "");
  read_back r = read_map(built.file);
  EXPECT_EQ(std::string(r.header.magic, 8), std::string("DEDURA1\0", 8));
  EXPECT_EQ(r.entries[2], 0u) << "the all-background tile has no record";
  EXPECT_NE(r.entries[6], r.entries[7]);
  EXPECT_EQ(built.none, 1);
  EXPECT_EQ(built.shared, 0);
  // Nine tiles less the one without a record leave eight, each counted once as compressed or raw
  // because none is shared.
  EXPECT_EQ(built.compressed + built.raw, 8);
}

// Each case breaks one limit and leaves the other values acceptable, so a refusal can come from
// that limit alone.
TEST(MapWriter, RefusesWhatAMapFileCannotHold) {
  struct refusal {
    const char* name;
    bilevel_image image;
    map_georef where;
    int magic;
  };
  // The grid must fit as well as the image. 256 pixels are two tile columns, so from INT32_MAX -
  // 10 with a width of 100 the east edge would lie at INT32_MAX + 190, and 128 * 32768 pixels need
  // one column more than the 32767 allowed.
  const refusal cases[] = {
      {"empty image", bilevel_image(), sample_where, 2},
      {"tile width 0", bilevel_image(10, 10), {0, 0, 0, 3600}, 2},
      {"negative tile height", bilevel_image(10, 10), {0, 0, 100, -1}, 2},
      {"32768 tile columns", bilevel_image(128 * 32768, 1), {0, 0, 1, 1}, 2},
      {"east edge past 32 bits", bilevel_image(256, 40), {INT32_MAX - 10, 0, 100, 100}, 2},
      {"south edge past 32 bits", bilevel_image(128, 80), {0, INT32_MIN + 10, 100, 100}, 2},
      {"magic 3", bilevel_image(10, 10), sample_where, 3},
  };
  for (const refusal& c : cases) {
    map_build_options options;
    options.magic_version = c.magic;
    map_build_result built = build_map_file(c.image, c.where, options);
    EXPECT_NE(built.error, "") << c.name;
    // A refusal leaves no partial file behind in the result.
    EXPECT_TRUE(built.file.empty()) << c.name;
  }
}

TEST(MapWriter, GeorefFromExtentGivesTheTileSpans) {
  struct extent_case {
    const char* name;
    int32_t west, east, north, south;
    int width, height;
    int32_t tile_width, tile_height;  // 0: refused
  };
  // A span is the extent times the tile's pixels over the image's pixels, rounded to nearest: 1000
  // * 128 / 300 = 426.67 gives 427, and 1000 * 40 / 90 = 444.4 gives 444. With 20000 pixels over
  // 10 units a tile would be 0.064 units wide, which rounds to 0 and is refused.
  const extent_case cases[] = {
      {"Tokyo Bay, whole tiles", 50148000, 50516000, 12924000, 12564000, 2944, 3600, 16000, 4000},
      {"rounded to the nearest unit", 0, 1000, 1000, 0, 300, 90, 427, 444},
      {"east not east of west", 100, 100, 1000, 0, 10, 10, 0, 0},
      {"north below south", 0, 100, 0, 1000, 10, 10, 0, 0},
      {"more pixels than units", 0, 10, 10, 0, 20000, 10, 0, 0},
  };
  for (const extent_case& c : cases) {
    std::string error;
    map_georef g = georef_from_extent(c.west, c.east, c.north, c.south, c.width, c.height, error);
    // A refused case has to set the error, and the values returned with it are not looked at.
    if (c.tile_width == 0) {
      EXPECT_NE(error, "") << c.name;
      continue;
    }
    EXPECT_EQ(error, "") << c.name;
    EXPECT_EQ(g.map_west, c.west) << c.name;
    EXPECT_EQ(g.map_north, c.north) << c.name;
    EXPECT_EQ(g.tile_width, c.tile_width) << c.name;
    EXPECT_EQ(g.tile_height, c.tile_height) << c.name;
  }
}

// Every cut of a map file, and entries pointing anywhere, read within the file's bytes
// (AddressSanitizer watches) and are flagged as damaged.
TEST(MapReader, ReadsCutAndDamagedFilesWithinTheirBytes) {
  map_build_result built = build_map_file(sample_image(), sample_where, {});
  ASSERT_EQ(built.error, "");
  // The header comes from the whole file and is kept for all the cuts, so even a cut of 0 bytes is
  // surveyed as a grid of 3 x 3 tiles.
  const std::vector<uint8_t>& whole = built.file;
  map_header h;
  ASSERT_TRUE(read_map_header(whole.data(), whole.size(), h));
  // The cuts end in the header, in the index (bytes 28 to 63) and in the records. The step of 7
  // keeps the run short and does not stay on 4-byte entry borders.
  for (size_t size = 0; size < whole.size(); size += 7) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + size);
    map_tile_counts counts = survey_map(cut.data(), cut.size(), h, nullptr);
    // Each tile falls into exactly one of the three kinds even when its data is cut off; damaged
    // is counted on top of them.
    EXPECT_EQ(counts.none + counts.raw + counts.compressed, 9) << size << " bytes";
    EXPECT_GT(counts.damaged, 0) << size << " bytes";
    // Drawing starts one tile outside the grid at the top left and ends one beyond it at the
    // bottom right, so tiles outside the grid are drawn as well. The width is 5 * 128 = 640
    // however little of the file is left.
    bilevel_image drawn = render_map(cut.data(), cut.size(), h, -1, -1, 5, 5, nullptr);
    EXPECT_EQ(drawn.width, 640);
  }
  uint8_t tile[640];
  std::vector<uint8_t> file = whole;
  size_t at = file.size();
  // The first two bytes are the record's length and only three code bytes follow, so a reader that
  // believed the length would run past the end of the vector.
  file.insert(file.end(), {0xFF, 0xFF, 1, 2, 3});  // a record claiming 65535 code bytes
  EXPECT_TRUE(read_map_tile(file.data(), file.size(), 0x80000000u | at, tile).damaged);
  // The first entry is compressed and the second raw, both at position 0x7FFFFFFF far beyond the
  // file. Adding a record's size to that position must not wrap round and seem to fit.
  EXPECT_TRUE(read_map_tile(file.data(), file.size(), 0xFFFFFFFFu, tile).damaged);
  EXPECT_TRUE(read_map_tile(file.data(), file.size(), 0x7FFFFFFFu, tile).damaged);
  // A header claiming 32767 x 32767 tiles over a short file is counted without visiting them.
  h.map_cols = h.map_rows = 32767;
  map_tile_counts counts = survey_map(whole.data(), whole.size(), h, nullptr);
  // The product is 1073676289, which still fits in a 32-bit int, so neither the counts nor this
  // sum overflow.
  EXPECT_EQ(counts.none + counts.raw + counts.compressed, 32767 * 32767);
}

// --- The binaries ---------------------------------------------------------------------------

struct run_result {
  // Stays -1 unless the tool exited by itself, which matches no status that the tests expect.
  int status = -1;
  std::string out, err;
};

// Gives each test a directory of its own and runs the built tools as separate processes on files
// in it. The two output streams are caught in files there too, so they disappear with the
// directory.
class MapTools : public testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep tests that run at the same time out of each
    // other's files.
    dir_ =
        fs::temp_directory_path() / ("zevez_map_tools_" + std::to_string(getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by a run that was broken off could bear the same name, and its old files
    // would pass for new output.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs a tool of the build with the arguments (shell words, already quoted where needed).
  run_result run(const std::string& tool, const std::string& args) const {
    std::string exe = std::string(ZEVEZ_BINARY_DIR) + "/tools/" + tool;
    // Input comes from /dev/null, so a tool that tried to read it would meet the end at once
    // instead of hanging the test. Each run overwrites stdout and stderr of the run before, which
    // is why both are read back right away.
    std::string command =
        exe + " " + args + " >" + path("stdout") + " 2>" + path("stderr") + " </dev/null";
    int raw = std::system(command.c_str());
    run_result r;
    // The raw value of std::system packs the exit status with other information, so it has to be
    // unpacked. A tool killed by a signal has no exit status and gives -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_text(path("stdout"));
    r.err = read_text(path("stderr"));
    return r;
  }

  static std::string read_text(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void write_text(const std::string& name, const std::string& text) const {
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // tool opens it.
    std::ofstream(path(name), std::ios::binary) << text;
  }

  fs::path dir_;
};

std::vector<uint8_t> read_bytes(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A PNG as 8-bit grey, width and height too; empty when it cannot be read.
std::vector<uint8_t> read_png_grey(const std::string& p, int& width, int& height) {
  // libpng refuses an image structure whose version is not set, and the other fields must start at
  // zero.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, p.c_str())) return {};
  png.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, grey.data(), 0, nullptr)) return {};
  width = static_cast<int>(png.width);
  height = static_cast<int>(png.height);
  return grey;
}

bool write_png_grey(const std::string& p, const std::vector<uint8_t>& grey, int width, int height) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = PNG_FORMAT_GRAY;
  // The first 0 says that the samples are 8-bit already, the second that the rows lie one after
  // another without gaps.
  return png_image_write_to_file(&png, p.c_str(), 0, grey.data(), 0, nullptr) != 0;
}

// A P4 PBM of the image (1 = black = lit).
std::string pbm_p4(const bilevel_image& image) {
  // The comment line is part of the test: the tool must skip it to find the size.
  std::string s = "P4\n# made by the test\n" + std::to_string(image.width) + " " +
                  std::to_string(image.height) + "\n";
  // P4 data is rows padded to whole bytes with the highest bit leftmost, so bits can be copied out
  // as it is. A row of 300 pixels takes 38 bytes.
  s.append(image.bits.begin(), image.bits.end());
  return s;
}

// An image drawn by zevez-mapbuild from a PBM and back by zevez-mapdump: the header printed, the
// pixels of the image back, the padding background, and rebuilding from the drawing gives the
// same file.
TEST_F(MapTools, BuildThenDumpGivesTheImageBack) {
  bilevel_image image = sample_image();
  write_text("in.pbm", pbm_p4(image));
  // 300 x 90 pixels over 13°09'..13°47'24" E and 54°22'48"..54°20'33" N: a tile is then
  // 0.64° x 128 / 300 and 8100" x 40 / 90 wide and high.
  run_result built = run("zevez-mapbuild", "--extent=13:09,13:47:24,54:22:48,54:20:33 " +
                                               path("in.pbm") + " " + path("a.map"));
  ASSERT_EQ(built.status, 0) << built.err;
  std::vector<uint8_t> file = read_bytes(path("a.map"));
  map_header h;
  ASSERT_TRUE(read_map_header(file.data(), file.size(), h));
  EXPECT_EQ(h.map_west, 4734000);
  EXPECT_EQ(h.map_north, 19576800);
  EXPECT_EQ(h.tile_width, 98304);  // 230400 x 128 / 300
  EXPECT_EQ(h.tile_height, 6000);  // 13500 x 40 / 90

  run_result dumped = run("zevez-mapdump", path("a.map") + " " + path("a.png"));
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_NE(dumped.out.find("map_cols     3\n"), std::string::npos) << dumped.out;
  EXPECT_NE(dumped.out.find("map_west     4734000  (13°09'00.00\" E)"), std::string::npos)
      << dumped.out;
  // The two alike tiles both count as compressed but share one record, so nine tiles need eight
  // records.
  EXPECT_NE(dumped.out.find("9: 8 compressed, 1 raw, 0 without data; 8 records"), std::string::npos)
      << dumped.out;
  int width = 0, height = 0;
  std::vector<uint8_t> grey = read_png_grey(path("a.png"), width, height);
  // The drawing covers whole tiles: 3 * 128 by 3 * 40 pixels, not the 300 x 90 of the image.
  ASSERT_EQ(width, 384);
  ASSERT_EQ(height, 120);
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The bounds are tested before lit is called, so pixels of the padding are expected to be
      // background and the image is not read outside its size.
      bool lit = x < image.width && y < image.height && image.lit(x, y);
      // In the drawing black, grey 0, stands for a lit pixel.
      wrong += (grey[y * width + x] == 0) != lit;
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels differ between the image and its drawing";

  // The tile spans are given directly here because the drawing is 384 x 120: the first run's
  // --extent would be spread over the padding too and give narrower tiles, 230400 * 128 / 384 =
  // 76800 instead of 98304.
  run_result again = run("zevez-mapbuild",
                         "--west=4734000 --north=19576800 --tile-width=98304 "
                         "--tile-height=6000 " +
                             path("a.png") + " " + path("b.map"));
  ASSERT_EQ(again.status, 0) << again.err;
  // Equal bytes also show that the writer's choice of coding and its order of records depend on
  // nothing but the image and the options.
  EXPECT_EQ(read_bytes(path("b.map")), file);
}

// Grey PNG pixels below the threshold are lit, or those at or above it with --invert; a P1 PBM
// reads like a P4 one.
TEST_F(MapTools, ReadsGreyPngAndPlainPbm) {
  // One tile exactly, so the first byte of tile (0, 0) holds the four pixels set here and four
  // white ones.
  std::vector<uint8_t> grey(128 * 40, 255);
  grey[0] = 0;    // black
  grey[1] = 99;   // dark grey
  grey[2] = 100;  // at the threshold
  grey[3] = 200;  // light grey
  ASSERT_TRUE(write_png_grey(path("grey.png"), grey, 128, 40));
  struct png_case {
    std::string options;
    uint8_t first_byte;  // pixels 0..7 of line 0
  };
  // Pixel 0 is the highest bit. With threshold 100 the greys 0 and 99 are lit, giving 11000000 =
  // 0xC0, and --invert turns that into 0x3F. Nothing is below 0, so threshold 0 gives 0x00; that
  // case also gives the value as a separate word.
  const png_case cases[] = {
      {"", 0xE0},  // 0, 99 and 100 are below the default 128
      {"--threshold=100", 0xC0},
      {"--threshold=100 --invert", 0x3F},
      {"--threshold 0", 0x00},
  };
  for (const png_case& c : cases) {
    run_result r = run("zevez-mapbuild", c.options +
                                             " --west=0 --north=0 --tile-width=1 "
                                             "--tile-height=1 " +
                                             path("grey.png") + " " + path("g.map"));
    ASSERT_EQ(r.status, 0) << c.options << ": " << r.err;
    std::vector<uint8_t> file = read_bytes(path("g.map"));
    map_header h;
    ASSERT_TRUE(read_map_header(file.data(), file.size(), h)) << c.options;
    uint8_t tile[640];
    read_map_tile(file.data(), file.size(), read_index_entry(file.data(), file.size(), h, 0, 0),
                  tile);
    EXPECT_EQ(tile[0], c.first_byte) << c.options;
  }

  // The first row has its digits run together and the second has them spaced, since P1 allows
  // both.
  write_text("plain.pbm", "P1\n# plain\n10 2\n1000000001\n0 1 0 0 0 0 0 0 1 0\n");
  bilevel_image image(10, 2);
  // The same four pixels as in the text above, as (x, y). The width of 10 is no multiple of 8, so
  // each P4 row ends in padding bits that must not become pixels.
  for (auto [x, y] : {std::pair{0, 0}, {9, 0}, {1, 1}, {8, 1}}) image.set(x, y, true);
  write_text("raw.pbm", pbm_p4(image));
  const char* where = "--west=0 --north=0 --tile-width=100 --tile-height=100 ";
  ASSERT_EQ(run("zevez-mapbuild", where + path("plain.pbm") + " " + path("p1.map")).status, 0);
  ASSERT_EQ(run("zevez-mapbuild", where + path("raw.pbm") + " " + path("p4.map")).status, 0);
  EXPECT_EQ(read_bytes(path("p1.map")), read_bytes(path("p4.map")));
}

TEST_F(MapTools, RefuseBadInputWithAMessage) {
  write_text("not_image.txt", "hello\n");
  // A row of 16 pixels is 2 bytes, so the three bytes here fill row 0 and half of row 1, the row
  // that the message names.
  write_text("short.pbm", "P4\n16 16\n\x01\x02\x03");
  write_text("bad.pbm", "P1\n2 2\n1 0 x 1\n");
  write_text("short.map", "DEDURA2");
  // With 8 + 20 = 28 bytes this file is just long enough for a header, so it gets past the length
  // check and is refused for its magic.
  write_text("wrong.map", std::string("DEDURA3\0", 8) + std::string(20, '\0'));
  write_text("good.pbm", "P1\n1 1\n1\n");
  std::string good = path("good.pbm") + " " + path("out.map");
  std::string where = "--west=0 --north=0 --tile-width=10 --tile-height=10 ";
  // Shows that these arguments work as they stand, so the refusals below come from what each case
  // changes. It also writes the map that the zevez-mapdump cases read.
  ASSERT_EQ(run("zevez-mapbuild", where + good).status, 0);
  std::string map = path("out.map");
  struct refusal {
    const char* tool;
    std::string args;
    int status;
    const char* message;  // a part of the message on standard error
  };
  // Status 2 means that the command line itself cannot be understood, 1 that a well-formed command
  // failed on its values or files. The angle 2:61 is no angle and gives 2, while --extent=2,1,4,3
  // reads well but puts east west of west and gives 1.
  const refusal cases[] = {
      {"zevez-mapbuild", "", 2, "give an IMAGE and a MAP"},
      {"zevez-mapbuild", "--frobnicate " + good, 2, "unknown option --frobnicate"},
      {"zevez-mapbuild", good, 2, "give either --extent, or all of"},
      {"zevez-mapbuild", "--west=0 --north=0 --tile-width=10 " + good, 2, "give either"},
      {"zevez-mapbuild", "--extent=1,2,3 " + good, 2, "four angles"},
      {"zevez-mapbuild", "--extent=1,2:61,4,3 " + good, 2, "the east edge '2:61'"},
      {"zevez-mapbuild", "--extent=2,1,4,3 " + good, 1, "east edge must lie east"},
      {"zevez-mapbuild", "--west=x --north=0 --tile-width=10 --tile-height=10 " + good, 2,
       "--west must be a whole number"},
      {"zevez-mapbuild", where + "--threshold=300 " + good, 2, "--threshold must be"},
      {"zevez-mapbuild", where + "--magic=3 " + good, 2, "--magic must be 1 or 2"},
      {"zevez-mapbuild", where + "--tile-height", 2, "needs a value"},
      {"zevez-mapbuild", where + path("missing.png") + " " + map, 1, "cannot open"},
      {"zevez-mapbuild", where + path("not_image.txt") + " " + map, 1, "not a PNG or PBM"},
      {"zevez-mapbuild", where + path("short.pbm") + " " + map, 1, "PBM data ends at row 1"},
      {"zevez-mapbuild", where + path("bad.pbm") + " " + map, 1, "damaged"},
      {"zevez-mapbuild", "--west=0 --north=0 --tile-width=0 --tile-height=10 " + good, 1,
       "tile width and height must be above 0"},
      {"zevez-mapbuild", where + path("good.pbm") + " " + path("no/such/dir.map"), 1,
       "cannot create"},
      {"zevez-mapdump", "", 2, "give a MAP file name"},
      {"zevez-mapdump", path("missing.map"), 1, "cannot open"},
      {"zevez-mapdump", path("short.map"), 1, "shorter than the 28-byte map header"},
      {"zevez-mapdump", path("wrong.map"), 1, "not a map file (its magic is \"DEDURA3\\x00\""},
      {"zevez-mapdump", "--region=0,0,0,1 " + map + " " + path("x.png"), 2, "--region needs"},
      {"zevez-mapdump", "--region=0,0,30000,30000 " + map + " " + path("x.png"), 1,
       "draw a smaller --region"},
      {"zevez-mapdump", map + " " + path("no/such/dir.png"), 1, "cannot create"},
  };
  for (const refusal& c : cases) {
    run_result r = run(c.tool, c.args);
    EXPECT_EQ(r.status, c.status) << c.tool << " " << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos)
        << c.tool << " " << c.args << "\nstderr: " << r.err;
  }
  // Help that was asked for is no error: it goes to standard output with status 0.
  for (const char* tool : {"zevez-mapbuild", "zevez-mapdump"}) {
    run_result r = run(tool, "--help");
    EXPECT_EQ(r.status, 0) << tool;
    EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u) << tool << ": " << r.out;
  }
}

// A region of a shipped map, partly outside its grid: the tiles outside are the checkerboard.
TEST_F(MapTools, DumpsARegionOfADemoMap) {
  std::string map = std::string(ZEVEZ_SOURCE_DIR) + "/data/demo/bodden.map";
  // The region is column, row, columns and rows. The grid has columns 0 to 11 and rows 0 to 35, so
  // this takes its last tile and one beyond the east edge.
  run_result r = run("zevez-mapdump", "--region=11,35,2,1 " + map + " " + path("r.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("map_cols     12\nmap_rows     36\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 without data"), std::string::npos) << r.out;
  int width = 0, height = 0;
  std::vector<uint8_t> grey = read_png_grey(path("r.png"), width, height);
  ASSERT_EQ(width, 256);
  ASSERT_EQ(height, 40);
  // Tile (12, 35) lies outside: its lines 0 and 1 start lit-unlit and unlit-lit.
  EXPECT_EQ(grey[128], 0);
  EXPECT_EQ(grey[129], 255);
  EXPECT_EQ(grey[256 + 128], 255);
  EXPECT_EQ(grey[256 + 129], 0);
}

}  // namespace
}  // namespace zevez
