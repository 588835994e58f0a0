// The map view: map fall-back, the refill through the tile cache, the cursor, the status line
// and the heading arrow.
#include "map/map_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frame/program.h"
#include "map/tile_codec.h"
#include "screen/marks.h"
#include "screen/screen.h"
#include "track/track_ring.h"

namespace zevez {
namespace {

constexpr int max_parent_switches = 8;

// Tile numbers are kept within this range so that the view's corner (two columns and five rows
// left of and above the position's tile) and every cell of it stay in 16 bits. A map has at most
// 32767 columns and rows, so no tile of any map is cut off; positions further out have no
// defined view and show blank cells.
constexpr int32_t tile_number_min = -32000;
constexpr int32_t tile_number_max = 32767;

// A damaged header can hold a span of 0; dividing by it is replaced by dividing by 1, which
// keeps every later step defined. Such a map shows nothing sensible, but nothing breaks.
int64_t span(int32_t v) { return v != 0 ? v : 1; }

int32_t clamp_tile(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, tile_number_min, tile_number_max));
}

// Division truncates toward zero, as the 32-bit arithmetic this stands for; 64 bits keep the
// differences of far-apart positions exact.
int32_t tile_col_of(const map_header& h, const geo_point& pos) {
  return clamp_tile((static_cast<int64_t>(pos.lon) - h.map_west) / span(h.tile_width));
}

int32_t tile_row_of(const map_header& h, const geo_point& pos) {
  return clamp_tile((static_cast<int64_t>(h.map_north) - pos.lat) / span(h.tile_height));
}

bool in_grid(const map_header& h, int32_t col, int32_t row) {
  return col >= 0 && col < h.map_cols && row >= 0 && row < h.map_rows;
}

uint32_t index_entry(const program& p, int32_t col, int32_t row) {
  size_t i = static_cast<size_t>(row) * p.map.header.map_cols + col;
  return i < p.map.tile_index.size() ? p.map.tile_index[i] : 0;
}

bool covers(const program& p, const geo_point& pos, int32_t col, int32_t row) {
  const map_header& h = p.map.header;
  return pos.lon >= h.map_west && pos.lat <= h.map_north && in_grid(h, col, row) &&
         index_entry(p, col, row) != 0;
}

// Reads the tile of index entry e into image. A failed seek or a short read leaves the part not
// read 0; a compressed record longer than the 640 code bytes a record may hold is cut there.
void load_tile(program& p, uint32_t e, uint8_t* image) {
  file& f = *p.map.map_stream;
  std::memset(image, 0, tile_image_size);
  if (e & tile_entry_compressed) {
    uint8_t length[2] = {};
    if (!f.seek(e & ~tile_entry_compressed) || f.read(length, 2) != 2) return;
    size_t n = std::min<size_t>(length[0] | (length[1] << 8), tile_record_max_code);
    n = f.read(p.view.packed_tile, n);
    decode_tile(p.view.packed_tile, n, image);
  } else {
    if (f.seek(e)) f.read(image, tile_image_size);
  }
}

void refill(program& p, int32_t col, int32_t row) {
  const map_header& h = p.map.header;
  p.g.view_col = static_cast<int16_t>(col - 2);
  p.g.view_row = static_cast<int16_t>(row - 5);
  cache_slot* cache = p.view.tile_cache;
  for (cache_slot& slot : p.view.tile_cache) slot.in_view = 0;

  // First pass: cells outside the grid and tiles still in the cache, in whatever slot.
  for (int j = 0; j < view_rows; ++j) {
    for (int i = 0; i < view_cols; ++i) {
      int32_t tc = p.g.view_col + i, tr = p.g.view_row + j;
      int16_t& ready = p.view.cell_ready[j * view_cols + i];
      ready = 0;
      if (!in_grid(h, tc, tr)) {
        blit_tile(p, i, j, p.map.blank_tile);
        ready = 1;
        continue;
      }
      for (cache_slot& slot : p.view.tile_cache) {
        if (slot.tile_col == tc && slot.tile_row == tr) {
          blit_tile(p, i, j, slot.image);
          slot.in_view = 1;
          ready = 1;
          break;
        }
      }
    }
  }

  // Second pass: the other tiles from the file into the lowest slots not holding a tile of the
  // new view. Each tile of the view holds at most one slot, so a free slot always remains.
  int k = 0;
  for (int j = 0; j < view_rows; ++j) {
    for (int i = 0; i < view_cols; ++i) {
      if (p.view.cell_ready[j * view_cols + i]) continue;
      while (k < cache_slots - 1 && cache[k].in_view) ++k;
      int32_t tc = p.g.view_col + i, tr = p.g.view_row + j;
      uint32_t e = index_entry(p, tc, tr);
      if (e == 0) {
        blit_tile(p, i, j, p.map.blank_tile);
        continue;
      }
      load_tile(p, e, cache[k].image);
      blit_tile(p, i, j, cache[k].image);
      cache[k].tile_col = static_cast<int16_t>(tc);
      cache[k].tile_row = static_cast<int16_t>(tr);
      ++k;
    }
  }
  reset_track_draw(p);
}

int16_t to_int16(int64_t v) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

void print_status_line(program& p, const geo_point& pos) {
  dms_position d;
  point_to_dms(pos, d);
  char line[96];
  std::snprintf(line, sizeof line, "%c%d  N%02d'%02d\"%02d.%1d  E%03d'%02d\"%02d.%1d  ",
                p.g.manual_mode != 0 ? 'M' : 'A', p.g.current_map, d.lat_deg, d.lat_min,
                d.lat_third, d.lat_fourth, d.lon_deg, d.lon_min, d.lon_third, d.lon_fourth);
  set_text_pos(p, 0, 0);
  p.mach.console_write(line);
}

}  // namespace

int16_t heading_arrow(int16_t heading) {
  // In 16 bits the formula holds up to 2036 degrees; 32 bits keep it within 0..15 beyond.
  return static_cast<int16_t>(((static_cast<int32_t>(heading) + 11) * 16 / 360) % 16);
}

void draw_view(program& p, const geo_point& pos, int16_t force_centre, int16_t heading) {
  int32_t col, row;
  for (int switches = 0;;) {
    col = tile_col_of(p.map.header, pos);
    row = tile_row_of(p.map.header, pos);
    if (covers(p, pos, col, row)) break;
    int16_t parent = p.cfg.map_parent[p.g.current_map - 1];
    if (parent == 0) break;
    select_map(p, parent);
    // The map selected by the last switch is not tested: the view is placed by the tile of the
    // map tested before it.
    if (++switches == max_parent_switches) break;
  }

  bool keep;
  if (force_centre != 0) {
    keep = col - p.g.view_col == 2 && row - p.g.view_row == 5;
  } else {
    keep = p.g.view_col < col && col < p.g.view_col + 4 && p.g.view_row < row &&
           row < p.g.view_row + 11;
  }
  if (keep) {
    hide_cross(p);
  } else {
    refill(p, col, row);
  }

  const map_header& h = p.map.header;
  int64_t x = ((static_cast<int64_t>(pos.lon) - h.map_west -
                static_cast<int64_t>(p.g.view_col) * h.tile_width) *
               tile_pixel_width) /
              span(h.tile_width);
  int64_t y = ((static_cast<int64_t>(h.map_north) -
                static_cast<int64_t>(p.g.view_row) * h.tile_height - pos.lat) *
               tile_pixel_height) /
              span(h.tile_height);
  show_cross(p, to_int16(x), to_int16(y));
  print_status_line(p, pos);

  if (p.g.route_count != 0) return;
  if (heading >= 0) draw_arrow(p, heading_arrow(heading));
}

}  // namespace zevez
