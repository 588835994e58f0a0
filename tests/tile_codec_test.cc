// The tile code: the decoder on hand-made codes that show each rule, the table-driven decoder
// against the one bit per step decoder, truncated codes, and encoder round trips of made-up and
// real map tiles.
#include "map/tile_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "map/map_reader.h"
#include "map/tile_code_words.h"
#include "map/tile_reference_decoder.h"

namespace zevez {
namespace {

using tile = std::vector<uint8_t>;  // 640 bytes

// Bits written as '0' and '1' (spaces ignored), packed first bit first, the last byte padded
// with 0 bits.
std::vector<uint8_t> pack_bits(const std::string& bits) {
  std::vector<uint8_t> out;
  int n = 0;
  for (char c : bits) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

// The T.4 word for a run that one word codes (0..63 or a multiple of 64 up to 1728).
std::string t4_word(int colour, int run) {
  for (const tile_code_word& w : tile_code_words) {
    if (w.colour == colour && w.run == run) return w.code;  // T.4's words come first
  }
  ADD_FAILURE() << "no word for run " << run;
  return {};
}

// Runs alternating from white, one word each.
std::string runs_code(std::initializer_list<int> runs) {
  std::string bits;
  int colour = run_white;
  for (int run : runs) {
    bits += t4_word(colour, run) + " ";
    colour ^= 1;
  }
  return bits;
}

// Decodes from buffers of exactly the code's and the image's size, so that AddressSanitizer
// reports any read past the code or write past the image.
tile decode(const std::vector<uint8_t>& code, size_t n,
            void (*decoder)(const uint8_t*, size_t, uint8_t*) = decode_tile) {
  auto exact = std::make_unique<uint8_t[]>(n);
  if (n > 0) std::memcpy(exact.get(), code.data(), n);
  auto image = std::make_unique<uint8_t[]>(640);
  std::memset(image.get(), 0x5A, 640);  // the decoder must set every byte
  decoder(exact.get(), n, image.get());
  return tile(image.get(), image.get() + 640);
}

tile decode(const std::vector<uint8_t>& code) { return decode(code, code.size()); }

// The lines that hold lit pixels, in hex: readable when an image differs.
std::string describe(const tile& image) {
  std::string s;
  for (int line = 0; line < 40; ++line) {
    bool lit = false;
    for (int i = 0; i < 16; ++i) lit |= image[line * 16 + i] != 0;
    if (!lit) continue;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%2d:", line);
    s += buf;
    for (int i = 0; i < 16; ++i) {
      std::snprintf(buf, sizeof buf, " %02x", image[line * 16 + i]);
      s += buf;
    }
    s += "\n";
  }
  return s.empty() ? "all 0" : s;
}

// Equal images, or both described.
testing::AssertionResult same_image(const tile& got, const tile& expected) {
  if (got == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got\n"
                                     << describe(got) << "expected\n"
                                     << describe(expected);
}

tile every_line(int byte, uint8_t value) {
  tile t(640);
  for (int line = 0; line < 40; ++line) t[line * 16 + byte] = value;
  return t;
}

tile one_byte(int at, uint8_t value) {
  tile t(640);
  t[at] = value;
  return t;
}

// The words are T.4's, as listed in the shared fact list, and the seven-zero word last.
TEST(TileCodeWords, AreTheT4WordsAndTheSevenZeroWord) {
  std::ifstream in(std::string(ZEVEZ_SHARED_DIR) + "/t4-mh-codes.tsv");
  ASSERT_TRUE(in) << "t4-mh-codes.tsv";
  std::string line;
  std::getline(in, line);  // the column names
  int i = 0;
  while (std::getline(in, line)) {
    char colour[8] = {}, kind[16] = {}, code[16] = {};
    int run = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%7s %15s %d %15s", colour, kind, &run, code), 4) << line;
    ASSERT_LT(i, tile_code_word_count - 2);
    const tile_code_word& w = tile_code_words[i++];
    EXPECT_EQ(w.colour, std::string(colour) == "white" ? run_white : run_black) << line;
    EXPECT_EQ(w.run, run) << line;
    EXPECT_STREQ(w.code, code) << line;
  }
  EXPECT_EQ(i, tile_code_word_count - 2);
  EXPECT_STREQ(tile_code_words[182].code, "0000000");
  EXPECT_STREQ(tile_code_words[183].code, "0000000");
}

TEST(TileDecoder, DecodesTheCodeRules) {
  const std::string all_background = runs_code({1728, 0, 1728, 0, 1664});
  struct decode_case {
    const char* name;
    std::string bits;
    tile expected;
  };
  const decode_case cases[] = {
      {"all-background tile as white 1728, black 0, white 1728, black 0, white 1664",
       all_background, tile(640)},
      {"bytes after the end are ignored", all_background + " 11111111 01010101 11111111",
       tile(640)},
      // A make-up word is a whole run: white 64, then black 4 (011); T.4's line coding would read
      // one white run of 66. The last 1 starts a white word that the code ends inside.
      {"make-up word changes the colour", "11011 0111", every_line(8, 0xF0)},
      {"seven zeros first are a zero-length white run", "0000000 10", every_line(0, 0xE0)},
      // Differences: pixels 0 and 128 lit give back one lit pixel.
      {"single lit pixel at pixel 0",
       runs_code({0, 1, 64, 0, 63, 1, 1728, 0, 1728, 0, 1472, 0, 63}), one_byte(0, 0x80)},
      {"black run ending exactly at pixel 5120",
       runs_code({1728, 0, 1728, 0, 1600, 0, 60, 4}) + " 11111111 11111111", one_byte(639, 0x0F)},
      {"black run past pixel 5120 is cut there", runs_code({1728, 0, 1728, 0, 1600, 0, 60, 64}),
       one_byte(639, 0x0F)},
      {"black run crossing bytes and lines",
       runs_code({64, 0, 56, 20}) + runs_code({1728, 0, 1728, 0, 1536}),
       [] {
         tile t(640);
         for (int line = 0; line < 40; ++line) {
           t[line * 16 + 15] = 0xFF;  // pixels 120..127 of line 0, carried down by the XOR
           if (line == 0) continue;
           t[line * 16 + 0] = 0xFF;  // pixels 128..139: the start of line 1, carried down
           t[line * 16 + 1] = 0xF0;
         }
         return t;
       }()},
      {"no code at all", "", tile(640)},
  };
  for (const decode_case& c : cases) {
    std::vector<uint8_t> code = pack_bits(c.bits);
    tile fast = decode(code);
    EXPECT_TRUE(same_image(decode(code), c.expected)) << c.name;
    EXPECT_TRUE(same_image(decode(code, code.size(), decode_tile_reference), c.expected)) << c.name;
  }
}

// Codes of random bits: uniform ones reach the long black words, sparse ones the seven-zero
// word and the make-up words, dense ones many short runs.
TEST(TileDecoder, TableDecoderMatchesOneBitPerStep) {
  std::mt19937 random(20240601);
  const double densities[] = {0.02, 0.1, 0.3, 0.5, 0.7, 0.9, 0.98};
  for (double density : densities) {
    std::bernoulli_distribution one(density);
    for (int i = 0; i < 800; ++i) {
      size_t n = std::uniform_int_distribution<size_t>(0, 700)(random);
      std::vector<uint8_t> code(n);
      for (uint8_t& b : code) {
        for (int k = 0; k < 8; ++k) b = static_cast<uint8_t>(b << 1 | (one(random) ? 1 : 0));
      }
      ASSERT_TRUE(same_image(decode(code), decode(code, n, decode_tile_reference)))
          << "density " << density << ", case " << i << ", " << n << " bytes";
    }
  }
}

// Tiles of several kinds; the pixel test gives whether (x, y) is lit.
struct tile_case {
  std::string name;
  tile image;
};

tile make_tile(const std::function<bool(int x, int y)>& lit) {
  tile t(640);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 128; ++x) {
      if (lit(x, y)) t[y * 16 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return t;
}

std::vector<tile_case> sample_tiles() {
  std::vector<tile_case> cases = {
      {"all background", tile(640)},
      {"all lit", tile(640, 0xFF)},
      {"checkerboard", make_tile([](int x, int y) { return (x + y) % 2 == 0; })},
      {"first pixel", make_tile([](int x, int y) { return x == 0 && y == 0; })},
      {"last pixel", make_tile([](int x, int y) { return x == 127 && y == 39; })},
      {"first line lit", make_tile([](int, int y) { return y == 0; })},
      {"last column lit", make_tile([](int x, int) { return x == 127; })},
      {"lower half lit", make_tile([](int, int y) { return y >= 20; })},
      {"coast-like diagonal",
       make_tile([](int x, int y) { return x > 3 * y && (x % 4 == 0 && y % 4 == 0); })},
  };
  std::mt19937 random(7);
  for (double density : {0.001, 0.01, 0.1, 0.5}) {
    for (int i = 0; i < 20; ++i) {
      std::bernoulli_distribution lit(density);
      cases.push_back({"random " + std::to_string(density) + " #" + std::to_string(i),
                       make_tile([&](int, int) { return lit(random); })});
    }
  }
  for (int i = 0; i < 20; ++i) {  // lit rectangles: long runs of both colours
    std::uniform_int_distribution<int> x(0, 127), y(0, 39);
    int x0 = x(random), x1 = x(random), y0 = y(random), y1 = y(random);
    cases.push_back({"rectangle #" + std::to_string(i), make_tile([=](int px, int py) {
                       return (px >= std::min(x0, x1)) == (px <= std::max(x0, x1)) &&
                              py >= std::min(y0, y1) && py <= std::max(y0, y1);
                     })});
  }
  return cases;
}

TEST(TileEncoder, RoundTripsTiles) {
  for (const tile_case& c : sample_tiles()) {
    std::vector<uint8_t> code(4096);  // room for the worst case, a checkerboard
    size_t n = encode_tile(c.image.data(), code.data(), code.size());
    ASSERT_GT(n, 0u) << c.name;
    EXPECT_TRUE(same_image(decode(code, n), c.image)) << c.name << ", " << n << " bytes";
    EXPECT_TRUE(same_image(decode(code, n, decode_tile_reference), c.image)) << c.name;
  }
}

// The last run need only reach pixel 5120: white 1728, 0, 1728, 0 and then the 6-bit word for
// 1664, 38 bits in all.
TEST(TileEncoder, CodesAnAllBackgroundTileInFiveBytes) {
  tile background(640);
  uint8_t code[640];
  EXPECT_EQ(encode_tile(background.data(), code, sizeof code), 5u);
}

TEST(TileEncoder, GivesZeroWhenTheCodeDoesNotFit) {
  tile noise = make_tile([](int x, int y) { return (x * 7 + y * 3) % 5 < 2; });
  std::vector<uint8_t> code(4096);
  size_t n = encode_tile(noise.data(), code.data(), code.size());
  ASSERT_GT(n, 640u);
  EXPECT_EQ(encode_tile(noise.data(), code.data(), n - 1), 0u);
  EXPECT_EQ(encode_tile(noise.data(), code.data(), n), n);
}

// Every prefix of a code decodes within its bytes (AddressSanitizer watches) and like the one
// bit per step decoder, which reads the bits one at a time up to the last.
TEST(TileDecoder, TruncatedCodeReadsNothingPastItsEnd) {
  for (const tile_case& c : sample_tiles()) {
    std::vector<uint8_t> code(4096);
    size_t n = encode_tile(c.image.data(), code.data(), code.size());
    if (n > 640) continue;
    for (size_t k = 0; k < n; ++k) {
      ASSERT_TRUE(same_image(decode(code, k), decode(code, k, decode_tile_reference)))
          << c.name << " cut to " << k << " of " << n << " bytes";
    }
  }
}

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The shipped maps' compressed tiles decode alike in both decoders, and their images code again
// into codes that give them back.
TEST(TileCodec, RoundTripsTheTilesOfTheDemoMaps) {
  std::filesystem::path dir = std::filesystem::path(ZEVEZ_SOURCE_DIR) / "data" / "demo";
  int maps = 0, compressed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".map") continue;
    ++maps;
    std::vector<uint8_t> file = read_file(entry.path());
    map_header h;
    ASSERT_TRUE(read_map_header(file.data(), file.size(), h)) << entry.path();
    for (int row = 0; row < h.map_rows; ++row) {
      for (int col = 0; col < h.map_cols; ++col) {
        uint32_t e = read_index_entry(file.data(), file.size(), h, col, row);
        if (!(e & tile_entry_compressed)) continue;
        ++compressed;
        size_t at = e & ~tile_entry_compressed;
        ASSERT_LE(at + 2, file.size());
        size_t n = file[at] | file[at + 1] << 8;
        ASSERT_LE(at + 2 + n, file.size());
        std::vector<uint8_t> code(file.begin() + at + 2, file.begin() + at + 2 + n);
        std::string where = entry.path().filename().string() + " tile " + std::to_string(col) +
                            "," + std::to_string(row);
        tile image = decode(code);
        ASSERT_TRUE(same_image(image, decode(code, n, decode_tile_reference))) << where;
        std::vector<uint8_t> again(640);
        size_t m = encode_tile(image.data(), again.data(), again.size());
        ASSERT_GT(m, 0u) << where;
        ASSERT_TRUE(same_image(decode(again, m), image)) << where;
      }
    }
  }
  EXPECT_GE(maps, 4);
  EXPECT_GT(compressed, 1000);
}

}  // namespace
}  // namespace zevez
