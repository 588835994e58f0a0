// zevez-mapdump: prints the header of a map file and renders its tiles, or some of them, to PNG.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "map/map_reader.h"
#include "tools/image_files.h"
#include "tools/tool_args.h"

namespace {

// Loads the whole map file into memory, checks its size and magic, prints the header with a survey
// of the tiles, and stops there unless a PNG name was given. Drawing then renders either the
// requested region or the full map into one image and writes it. The region is parsed before the
// file is opened, so argument errors come first, with status 2. Everything after the header check
// works from the same bytes and the same header h.
const char usage[] =
    "Usage: zevez-mapdump [options] MAP [PNG]\n"
    "Prints the header and the tile counts of the map file MAP and, given PNG, draws its tiles\n"
    "into that file as the program shows them: lit pixels black (or white with --invert),\n"
    "tiles without data as the blank checkerboard.\n"
    "\n"
    "Options:\n"
    "  --region=COL,ROW,COLS,ROWS   only COLS x ROWS tiles from tile column COL, row ROW\n"
    "                               (tiles outside the map are drawn blank)\n"
    "  --invert                     lit pixels white on black\n"
    "  -h, --help                   this text\n"
    "\n"
    "Exit status: 0 done, 1 bad input or a file error, 2 bad arguments.\n";

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "zevez-mapdump: %s\n", message.c_str());
  if (status == 2) std::fprintf(stderr, "Try 'zevez-mapdump --help'.\n");
  return status;
}

// 1/100 arc-second as degrees, minutes and seconds.
std::string dms(int32_t units) {
  // Widened before the sign is dropped, because negating INT32_MIN would overflow in 32 bits.
  long long v = units;
  const char* sign = v < 0 ? "-" : "";
  if (v < 0) v = -v;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%lld°%02lld'%02lld.%02lld\"", sign, v / 360000, v / 6000 % 60,
                v / 100 % 60, v % 100);
  return buf;
}

// Reads exactly eight bytes, so the magic needs no terminator; a zero byte shows as \x00.
std::string printable_magic(const char magic[8]) {
  std::string s;
  for (int i = 0; i < 8; ++i) {
    // Unsigned, so that a byte such as 0xFF prints as \xff and is not sign-extended.
    unsigned char c = static_cast<unsigned char>(magic[i]);
    char buf[8];
    // The backslash is escaped too, which keeps a real one distinct from the start of an escape.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      s += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      s += buf;
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zevez;
  tool_args args;
  std::string error;
  if (!parse_tool_args(argc, argv, {"region"}, {"help", "invert"}, args, error)) {
    return fail(2, error);
  }
  if (args.flags.count("help")) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (args.positional.empty() || args.positional.size() > 2) {
    return fail(2, "give a MAP file name and, to draw it, a PNG file name");
  }
  int32_t region[4] = {};
  bool has_region = args.values.count("region") > 0;
  if (has_region) {
    std::string text = args.values["region"];
    size_t from = 0;
    for (int i = 0; i < 4; ++i) {
      size_t comma = i < 3 ? text.find(',', from) : text.size();
      // The first two numbers are positions and may be negative, the last two are counts and start
      // at 1. The range is tested after parse_int32 because region[i] is set only when that
      // succeeds. A fifth field stays in the last part, as in "3,4", and fails to parse.
      if (comma == std::string::npos || !parse_int32(text.substr(from, comma - from), region[i]) ||
          region[i] < (i < 2 ? -32768 : 1) || region[i] > 32767) {
        return fail(2,
                    "--region needs COL,ROW,COLS,ROWS: tile numbers from -32768 to 32767 and "
                    "counts from 1 to 32767");
      }
      from = comma + 1;
    }
  }

  const std::string& map_path = args.positional[0];
  std::ifstream in(map_path, std::ios::binary);
  if (!in) return fail(1, "cannot open " + map_path + ": " + std::strerror(errno));
  // The stream buffer iterators copy raw bytes, without the whitespace skipping of formatted
  // input; the empty braces are the end iterator.
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return fail(1, "cannot read " + map_path);

  map_header h;
  if (!read_map_header(file.data(), file.size(), h)) {
    return fail(1, map_path + ": " + std::to_string(file.size()) +
                       " bytes, shorter than the 28-byte map header");
  }
  if (!has_map_magic(h)) {
    return fail(1, map_path + ": not a map file (its magic is \"" + printable_magic(h.magic) +
                       "\", not \"DEDURA1\" or \"DEDURA2\")");
  }
  int distinct = 0;
  map_tile_counts counts = survey_map(file.data(), file.size(), h, &distinct);
  // Negative counts are treated as 0 for the sums below, while the header lines still print them
  // as stored.
  long long cols = h.map_cols > 0 ? h.map_cols : 0, rows = h.map_rows > 0 ? h.map_rows : 0;
  std::printf("magic        %s\n", printable_magic(h.magic).c_str());
  std::printf("map_cols     %d\nmap_rows     %d\n", h.map_cols, h.map_rows);
  std::printf("map_west     %d  (%s E)\n", h.map_west, dms(h.map_west).c_str());
  std::printf("map_north    %d  (%s N)\n", h.map_north, dms(h.map_north).c_str());
  std::printf("tile_width   %d  (%s)\n", h.tile_width, dms(h.tile_width).c_str());
  std::printf("tile_height  %d  (%s)\n", h.tile_height, dms(h.tile_height).c_str());
  // Tile rows run southwards, so the south edge is found by subtracting.
  long long east = h.map_west + cols * h.tile_width, south = h.map_north - rows * h.tile_height;
  // dms takes 32 bits, so the line is left out when an edge would not survive the cast.
  if (east >= INT32_MIN && east <= INT32_MAX && south >= INT32_MIN && south <= INT32_MAX) {
    std::printf("east, south  %lld, %lld  (%s E, %s N)\n", east, south,
                dms(static_cast<int32_t>(east)).c_str(), dms(static_cast<int32_t>(south)).c_str());
  }
  std::printf("tiles        %lld: %d compressed, %d raw, %d without data; %d records\n",
              cols * rows, counts.compressed, counts.raw, counts.none, distinct);
  std::printf("file size    %zu bytes\n", file.size());
  if (counts.damaged > 0) {
    std::printf(
        "damaged      %d tiles whose index entry or record runs past the end of the file "
        "or whose code length exceeds 640\n",
        counts.damaged);
  }

  if (args.positional.size() < 2) return 0;
  if (!has_region) {
    // Only the full drawing needs tiles in the map; an explicit region of an empty map is still
    // drawn, as blank tiles.
    if (cols == 0 || rows == 0) return fail(1, map_path + ": the map has no tiles to draw");
    // region[0] and region[1] are still 0 here, so the drawing starts at the first tile.
    region[2] = static_cast<int32_t>(cols);
    region[3] = static_cast<int32_t>(rows);
  }
  // The LL factors make the product 64-bit: a region of 32767 x 32767 tiles is about 5.5 million
  // million pixels.
  long long pixels = 128LL * region[2] * 40LL * region[3];
  // Tested before render_map builds the image; at 5120 pixels a tile, the limit allows 52428
  // tiles.
  if (pixels > max_image_pixels) {
    return fail(1, "the drawing would have " + std::to_string(pixels) +
                       " pixels, too many; draw a smaller --region");
  }
  bilevel_image image =
      render_map(file.data(), file.size(), h, region[0], region[1], region[2], region[3], nullptr);
  if (!write_png_file(args.positional[1], image, args.flags.count("invert") > 0, error)) {
    return fail(1, error);
  }
  return 0;
}
