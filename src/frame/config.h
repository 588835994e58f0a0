// The configuration file: lines of key=value read once at start-up into the configuration
// record, which the rest of the program only reads.
#pragma once

#include <cstdint>

namespace zevez {

struct program;

inline constexpr int map_count = 8;
inline constexpr int format_count = 4;
inline constexpr int slot_count = 12;  // destinations of one scan: conversions 1..12
inline constexpr int name_size = 260;  // file names: at most 259 characters and a NUL

// One configured position line format: a scan pattern and its value line.
struct position_format {
  char format_text[256] = "";
  int16_t min_fields = 9;          // least number of assigned conversions for a match
  int16_t dmd_units = 0;           // 1 = dmd, 0 = dms
  int16_t slots[slot_count] = {};  // slot (0..10) receiving the k-th assigned conversion
};

struct config {
  // Entry n - 1 belongs to map n. Map 1 defaults to "zenkoku1.map", the others to "".
  char map_file[map_count][name_size] = {"zenkoku1.map"};
  // Parent map numbers, 0 = none (only map 1's default); maps 2..8 default to 1.
  int16_t map_parent[map_count] = {0, 1, 1, 1, 1, 1, 1, 1};
  int16_t init_map = 1;
  position_format position_formats[format_count];
  char log_file_name[name_size] = "";
  int16_t log_step = 1;
  int16_t dot_step = 1;
  char out_file_name[name_size] = "DEDURA.OUT";
  int16_t arrive = 200;
  int16_t play_speed = 1;
  // Devices standing for COM1 and COM2.
  char com_device[2][name_size] = {"/dev/ttyS0", "/dev/ttyS1"};
};

// Reads the configuration file into p.cfg. Returns only after the whole file was read; any
// error ends the program through shutdown with status -1 and a message naming the line.
void load_config(program& p, const char* file_name);

}  // namespace zevez
