// Command-line arguments of the map tools: options as --name=value or --name value, flags, and
// the numbers and angles they carry.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zevez {

struct tool_args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // by option name, without the dashes
  std::set<std::string> flags;
};

// Sorts argv[1..] into positional arguments, the value options and the flags named ("-h" counts
// as the flag "help"). False, with error naming it, for an unknown option or a missing value.
bool parse_tool_args(int argc, char** argv, const std::set<std::string>& value_options,
                     const std::set<std::string>& flag_options, tool_args& out, std::string& error);

// A decimal integer within the 32-bit range, nothing else.
bool parse_int32(const std::string& text, int32_t& value);

// An angle in 1/100 arc-second (rounded to the nearest unit) from degrees as "D", "D.ddd",
// "D:M", "D:M.mmm", "D:M:S" or "D:M:S.ss" (minutes and seconds below 60), with an optional
// sign.
bool parse_angle(const std::string& text, int32_t& units);

}  // namespace zevez
