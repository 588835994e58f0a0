// zevez-mapbuild: makes a map file from a two-colour image of the map and where it lies.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "map/map_writer.h"
#include "tools/image_files.h"
#include "tools/tool_args.h"

namespace {

// Checks all arguments, reads the image, works out its position, builds the whole map in memory
// and then writes it out. The position comes either from four integers or from four edge angles,
// and the second way needs the image size, so it is resolved after the image is read. Each failure
// leaves main through fail, with status 2 for arguments and 1 for input or files.
const char usage[] =
    "Usage: zevez-mapbuild [options] IMAGE MAP\n"
    "Makes the map file MAP from IMAGE (PNG, or PBM P1/P4): dark pixels (PBM 1 bits) are lit.\n"
    "The image is cut into tiles of 128 x 40 pixels; the last column and row are padded.\n"
    "\n"
    "Where the image lies, one of:\n"
    "  --west=U --north=U --tile-width=U --tile-height=U\n"
    "                        the image's west and north edges and the span of one tile,\n"
    "                        in 1/100 arc-second (one degree is 360000)\n"
    "  --extent=W,E,N,S      the image's west, east, north and south edges in degrees,\n"
    "                        as D, D.ddd, D:M, D:M.mmm, D:M:S or D:M:S.ss; the tile spans\n"
    "                        follow from them\n"
    "\n"
    "Options:\n"
    "  --threshold=N         PNG grey level 0..255 below which a pixel is lit (default 128)\n"
    "  --invert              light pixels (PBM 0 bits) are lit instead\n"
    "  --magic=1|2           write \"DEDURA1\" or \"DEDURA2\" (default 2)\n"
    "  --blank-as-none       leave all-background tiles out (index entry 0, no tile); the\n"
    "                        program then shows them blank and falls back to the parent map\n"
    "  --no-share            write a record for every tile, also where tiles are identical\n"
    "  -h, --help            this text\n"
    "\n"
    "Exit status: 0 done, 1 bad input or a file error, 2 bad arguments.\n";

// Returns the status it was given, so main can report and leave in one statement; the help hint is
// added for argument errors alone.
int fail(int status, const std::string& message) {
  std::fprintf(stderr, "zevez-mapbuild: %s\n", message.c_str());
  if (status == 2) std::fprintf(stderr, "Try 'zevez-mapbuild --help'.\n");
  return status;
}

// Splits at the first three commas and lets the last part run to the end of the text. Empty parts
// pass here and are refused later by parse_angle, which needs at least one digit.
bool split_four(const std::string& text, std::string part[4]) {
  size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    size_t comma = i < 3 ? text.find(',', from) : text.size();
    if (comma == std::string::npos) return false;
    part[i] = text.substr(from, comma - from);
    from = comma + 1;
  }
  // A fifth field would end up inside the last part: "1,2,3,4,5" leaves "4,5" there, and its comma
  // gives it away.
  return part[3].find(',') == std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zevez;
  tool_args args;
  std::string error;
  if (!parse_tool_args(
          argc, argv,
          {"west", "north", "tile-width", "tile-height", "extent", "threshold", "magic"},
          {"help", "invert", "blank-as-none", "no-share"}, args, error)) {
    return fail(2, error);
  }
  // Help is handled before the file names are counted, so --help works alone; an unknown option
  // has already ended the run by then.
  if (args.flags.count("help")) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (args.positional.size() != 2) return fail(2, "give an IMAGE and a MAP file name");

  image_read_options read_options;
  read_options.invert = args.flags.count("invert") > 0;
  if (args.values.count("threshold")) {
    int32_t t = 0;
    // 256 is accepted because the test is "below": it covers every grey level up to 255, just as 0
    // covers none.
    if (!parse_int32(args.values["threshold"], t) || t < 0 || t > 256) {
      return fail(2, "--threshold must be a number from 0 to 256");
    }
    read_options.threshold = t;
  }
  map_build_options build_options;
  build_options.blank_as_none = args.flags.count("blank-as-none") > 0;
  build_options.share_records = args.flags.count("no-share") == 0;
  if (args.values.count("magic")) {
    const std::string& m = args.values["magic"];
    if (m != "1" && m != "2") return fail(2, "--magic must be 1 or 2");
    build_options.magic_version = m[0] - '0';
  }

  bool by_extent = args.values.count("extent") > 0;
  const char* edges[] = {"west", "north", "tile-width", "tile-height"};
  int edge_count = 0;
  for (const char* e : edges) edge_count += static_cast<int>(args.values.count(e));
  // The equality refuses both forms together and neither of them; the second test refuses an
  // incomplete set, such as --west alone with edge_count 1.
  if (by_extent == (edge_count > 0) || (!by_extent && edge_count != 4)) {
    return fail(2,
                "give either --extent, or all of --west, --north, --tile-width and "
                "--tile-height");
  }
  // The meaning of the slots depends on the form: west, east, north, south for --extent, otherwise
  // west, north, tile width, tile height in the order of edges.
  int32_t units[4] = {};
  if (by_extent) {
    std::string part[4];
    if (!split_four(args.values["extent"], part)) {
      return fail(2, "--extent needs four angles: WEST,EAST,NORTH,SOUTH");
    }
    const char* names[] = {"west", "east", "north", "south"};
    for (int i = 0; i < 4; ++i) {
      if (!parse_angle(part[i], units[i])) {
        return fail(2, std::string("--extent: the ") + names[i] + " edge '" + part[i] +
                           "' is not an angle (D, D.ddd, D:M, D:M.mmm, D:M:S or D:M:S.ss)");
      }
    }
  } else {
    for (int i = 0; i < 4; ++i) {
      if (!parse_int32(args.values[edges[i]], units[i])) {
        return fail(2,
                    std::string("--") + edges[i] + " must be a whole number of 1/100 arc-second");
      }
    }
  }

  const std::string& image_path = args.positional[0];
  const std::string& map_path = args.positional[1];
  bilevel_image image;
  // Must come before the position is worked out, as georef_from_extent takes the image's width and
  // height.
  if (!read_image_file(image_path, read_options, image, error)) return fail(1, error);

  map_georef where;
  if (by_extent) {
    where = georef_from_extent(units[0], units[1], units[2], units[3], image.width, image.height,
                               error);
    // Failure shows only as text in error, so error has to be empty when georef_from_extent is
    // called.
    if (!error.empty()) return fail(1, "--extent: " + error);
  } else {
    where = {units[0], units[1], units[2], units[3]};
  }
  map_build_result built = build_map_file(image, where, build_options);
  if (!built.error.empty()) return fail(1, image_path + ": " + built.error);

  std::FILE* out = std::fopen(map_path.c_str(), "wb");
  // The output is opened only once the build has succeeded, so a bad image or position does not
  // truncate an existing map.
  if (!out) return fail(1, "cannot create " + map_path + ": " + std::strerror(errno));
  bool written = std::fwrite(built.file.data(), 1, built.file.size(), out) == built.file.size();
  // fclose stands first so that it runs even after a short write, and its result counts because
  // buffered bytes may fail only when flushed.
  written = std::fclose(out) == 0 && written;
  if (!written) return fail(1, "cannot write " + map_path + ": " + std::strerror(errno));

  // Rounds up to whole tiles for the summary: a width of 128 gives 255 / 128 = 1 column, 129 gives
  // 256 / 128 = 2.
  int cols = (image.width + 127) / 128, rows = (image.height + 39) / 40;
  std::printf(
      "%s: %d x %d tiles, west %d, north %d, tile width %d, tile height %d (1/100\")\n"
      "  %d compressed and %d raw records, %d tiles sharing a record, %d left out; %zu bytes\n",
      map_path.c_str(), cols, rows, where.map_west, where.map_north, where.tile_width,
      where.tile_height, built.compressed, built.raw, built.shared, built.none, built.file.size());
  return 0;
}
