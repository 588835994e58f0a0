// Building a map file from a 1-bit image of the whole map and where it lies: the library under
// zevez-mapbuild. Works in memory, so the whole file is built, and tested, without files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map/bilevel_image.h"
#include "map/map_file.h"

namespace zevez {

// Where the image's top-left pixel lies and what a tile spans, in 1/100 arc-second (east and
// north positive). Pixel (0, 0) is the north-west corner of tile (0, 0).
struct map_georef {
  int32_t map_west = 0;
  int32_t map_north = 0;
  int32_t tile_width = 0;   // longitude span of 128 pixels, above 0
  int32_t tile_height = 0;  // latitude span of 40 pixels, above 0
};

struct map_build_options {
  int magic_version = 2;       // 1: "DEDURA1", 2: "DEDURA2"
  bool blank_as_none = false;  // an all-background tile gets index entry 0 (no tile)
  bool share_records = true;   // identical tiles point at one record
};

struct map_build_result {
  std::vector<uint8_t> file;  // the whole map file; empty on an error
  std::string error;          // empty on success, else one line naming the problem
  int tiles = 0;              // index entries
  int compressed = 0;         // compressed records written
  int raw = 0;                // raw records written
  int none = 0;               // entries 0 (all-background tiles left out)
  int shared = 0;             // entries pointing at a record written for an earlier tile
};

// Cuts the image into map_cols x map_rows tiles (the last column and row padded with
// background), stores each as a compressed record or a raw one, whichever is smaller (raw on a
// tie), and puts header, index and records in that order. Fails on an empty image, more than
// 32767 tile columns or rows, spans of 0 or less, map edges outside the 32-bit range, or a file
// of 2 GiB or more.
map_build_result build_map_file(const bilevel_image& image, const map_georef& where,
                                const map_build_options& options);

// The georeference of an image of width x height pixels that spans west..east and south..north
// (1/100 arc-second): each tile spans 128 or 40 pixels' worth, rounded to the nearest unit, so
// the map grows east and south of the extent by the rounding and by the padding of its last
// tile column and row. Empty error on success.
map_georef georef_from_extent(int32_t west, int32_t east, int32_t north, int32_t south, int width,
                              int height, std::string& error);

// The tile (col, row) of the image in tile image form; pixels beyond the image are background.
void cut_tile(const bilevel_image& image, int col, int row, uint8_t tile[tile_image_size]);

}  // namespace zevez
