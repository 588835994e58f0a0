// The configuration reader: one pass over the file, each line a comment, ignored, or a known key
// with a value that passes its test; anything else ends the program naming the line.
#include "frame/config.h"

#include <cstdio>
#include <cstring>

#include "frame/program.h"
#include "frame/shutdown.h"
#include "position/scanner.h"

namespace zevez {
namespace {

// Throughout the reader every byte from 128 up counts like a control character.
bool is_control(unsigned char c) { return c < 32 || c >= 128; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares without regard to the case of the letters A to Z only.
bool same_key(const char* key, size_t key_len, const char* known) {
  if (std::strlen(known) != key_len) return false;
  for (size_t i = 0; i < key_len; ++i) {
    if (lower(key[i]) != lower(known[i])) return false;
  }
  return true;
}

// Matches key against pattern ("map%d_file") for n = 1..count; gives n, or 0 for no match.
int numbered_key(const char* key, size_t key_len, const char* pattern, int count) {
  char known[32];
  for (int n = 1; n <= count; ++n) {
    std::snprintf(known, sizeof known, pattern, n);
    if (same_key(key, key_len, known)) return n;
  }
  return 0;
}

// A decimal number as "%d" reads it: blanks skipped, an optional sign, digits; what follows is
// ignored. Numbers that do not fit in 16 bits are refused rather than cut, so that a mistyped
// value is reported instead of turning silently into another number.
const char* read_number(const char* s, int16_t& out) {
  while (*s == ' ') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (*s < '0' || *s > '9') return nullptr;
  int32_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (*s - '0');
    if (v > 32768) return nullptr;
  }
  if (negative) v = -v;
  if (v > 32767) return nullptr;
  out = static_cast<int16_t>(v);
  return s;
}

bool number_in(const char* value, int16_t lo, int16_t hi, int16_t& out) {
  int16_t v;
  if (!read_number(value, v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

// The value line of a format, as "%d,%3s,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d" scans it: accepted with
// more than 4 items and the unit word dmd or dms. Slot numbers outside 0..10 would route a
// number to no slot at all, so they are refused here.
bool read_format_values(const char* value, position_format& f) {
  int16_t min_fields;
  const char* s = read_number(value, min_fields);
  if (!s || *s++ != ',') return false;
  while (*s == ' ') ++s;
  char unit[4] = {};
  for (int i = 0; i < 3 && *s != '\0' && *s != ' '; ++i) unit[i] = *s++;
  if (unit[0] == '\0') return false;
  int16_t slots[10];
  int given = 0;
  while (given < 10 && *s == ',') {
    const char* next = read_number(s + 1, slots[given]);
    if (!next) break;
    s = next;
    ++given;
  }
  if (2 + given <= 4) return false;
  int16_t dmd;
  if (same_key(unit, std::strlen(unit), "dmd")) {
    dmd = 1;
  } else if (same_key(unit, std::strlen(unit), "dms")) {
    dmd = 0;
  } else {
    return false;
  }
  for (int i = 0; i < given; ++i) {
    if (slots[i] < 0 || slots[i] > 10) return false;
  }
  f.min_fields = min_fields;
  f.dmd_units = dmd;
  for (int i = 0; i < given; ++i) f.slots[i] = slots[i];
  return true;
}

// Copies value into name with each "*" replaced by eight characters of the local date and time
// (year, month letter, day, hour letter, minute). A name that would not fit is refused.
bool expand_name(program& p, const char* value, char (&name)[name_size]) {
  size_t used = 0;
  for (const char* s = value; *s != '\0'; ++s) {
    char piece[16] = {*s, '\0'};
    if (*s == '*') {
      calendar_time t = p.mach.local_time();
      std::snprintf(piece, sizeof piece, "%02d%c%02d%c%02d", t.year % 100, 'A' + t.month, t.day,
                    'A' + t.hour, t.minute);
    }
    size_t len = std::strlen(piece);
    if (used + len > name_size - 1) return false;
    std::memcpy(name + used, piece, len);
    used += len;
  }
  name[used] = '\0';
  return true;
}

void copy_text(char* dest, size_t size, const char* value) {
  std::snprintf(dest, size, "%s", value);
}

// Applies one key=value; false when the key is unknown or the value fails its test.
bool apply_line(program& p, const char* key, size_t key_len, const char* value) {
  config& c = p.cfg;
  if (int n = numbered_key(key, key_len, "map%d_file", map_count)) {
    copy_text(c.map_file[n - 1], name_size, value);
    return true;
  }
  if (int n = numbered_key(key, key_len, "map%d_parent", map_count)) {
    return number_in(value, 1, map_count, c.map_parent[n - 1]);
  }
  if (same_key(key, key_len, "init_map")) return number_in(value, 1, map_count, c.init_map);
  if (int n = numbered_key(key, key_len, "form%d_str", format_count)) {
    if (!scan_pattern_ok(value)) return false;
    copy_text(c.position_formats[n - 1].format_text, sizeof c.position_formats[0].format_text,
              value);
    return true;
  }
  if (int n = numbered_key(key, key_len, "form%d_val", format_count)) {
    return read_format_values(value, c.position_formats[n - 1]);
  }
  if (same_key(key, key_len, "log_file")) return expand_name(p, value, c.log_file_name);
  if (same_key(key, key_len, "log_step")) return number_in(value, 1, INT16_MAX, c.log_step);
  if (same_key(key, key_len, "dot_step")) return number_in(value, 1, INT16_MAX, c.dot_step);
  if (same_key(key, key_len, "out_file")) return expand_name(p, value, c.out_file_name);
  if (same_key(key, key_len, "arrive")) return number_in(value, INT16_MIN, INT16_MAX, c.arrive);
  if (same_key(key, key_len, "play_speed")) {
    return number_in(value, INT16_MIN, INT16_MAX, c.play_speed);
  }
  if (int n = numbered_key(key, key_len, "com%d_device", 2)) {
    copy_text(c.com_device[n - 1], name_size, value);
    return true;
  }
  return false;
}

}  // namespace

void load_config(program& p, const char* file_name) {
  std::unique_ptr<file> in = p.mach.open_file(file_name, file_mode::read_text);
  if (!in) shutdown(p, -1, "Configuration file open error !!!\n");
  char line[256];
  for (int line_number = 1; in->read_line(line, sizeof line); ++line_number) {
    if (line[0] == ';' || is_control(static_cast<unsigned char>(line[0]))) continue;
    size_t text_len = 0;
    while (!is_control(static_cast<unsigned char>(line[text_len]))) ++text_len;
    line[text_len] = '\0';
    const char* equals = std::strchr(line, '=');
    if (!equals || !apply_line(p, line, static_cast<size_t>(equals - line), equals + 1)) {
      in.reset();
      char message[64];
      std::snprintf(message, sizeof message, "Config file format error!!! (%d)\n", line_number);
      shutdown(p, -1, message);
    }
  }
}

}  // namespace zevez
