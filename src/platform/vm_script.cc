// Parsing of virtual machine scripts.
#include "platform/vm_script.h"

#include <charconv>
#include <cstdio>

#include "platform/bios_keys.h"

namespace zevez {
namespace {

struct command_word {
  std::string_view word;
  script_op op;
};

constexpr command_word command_words[] = {
    {"key", script_op::key},
    {"idle", script_op::idle},
    {"ticks-per-pass", script_op::ticks_per_pass},
    {"tick", script_op::tick},
    {"clock", script_op::clock},
    {"break", script_op::raise_break},
    {"type", script_op::type},
    {"screenshot", script_op::screenshot},
    {"screen-text", script_op::screen_text},
    {"trace", script_op::trace},
    {"serial", script_op::serial},
    {"serial-ports", script_op::serial_ports},
    {"refuse-graphics", script_op::refuse_graphics},
    {"echo", script_op::echo},
};

constexpr int max_serial_ports = 7;  // what the BIOS equipment word can count

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the same characters, not a copy; parse_command depends on that when it
// subtracts data pointers.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The whole text has to be one decimal number that fits 32 bits. A sign, `12x`, `0x10` or an
// overflow makes it false.
bool parse_number(std::string_view s, uint32_t& out) {
  s = trim(s);
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 10);
  return ec == std::errc() && end == s.data() + s.size();
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// C escapes \r \n \t \\ and \xHH (one or two hex digits); false for any other escape.
bool decode_escapes(std::string_view s, std::string& out, std::string& problem) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // Steps onto the character behind the backslash; a backslash that ends the text has none.
    if (++i == s.size()) {
      problem = "\\ at the end of the text";
      return false;
    }
    switch (s[i]) {
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      case 'x': {
        int value = 0;
        int digits = 0;
        // Stops after two digits, so the value fits a byte and further digits are plain text:
        // `\x414` gives the byte 0x41 followed by `4`.
        while (digits < 2 && i + 1 < s.size() && hex_value(s[i + 1]) >= 0) {
          value = value * 16 + hex_value(s[++i]);
          ++digits;
        }
        if (digits == 0) {
          problem = "\\x without hex digits";
          return false;
        }
        out += static_cast<char>(value);
        break;
      }
      default:
        problem = std::string("unknown escape \\") + s[i];
        return false;
    }
  }
  return true;
}

// Parses one command line (not blank, not a comment); on failure sets problem.
bool parse_command(std::string_view line, script_command& cmd, std::string& problem) {
  const std::string_view stripped = trim(line);
  size_t word_end = 0;
  while (word_end < stripped.size() && !is_blank(stripped[word_end])) ++word_end;
  const std::string_view word = stripped.substr(0, word_end);
  // The argument text starts after the one blank behind the command word, so TEXT can begin
  // with blanks of its own.
  const size_t word_start = static_cast<size_t>(stripped.data() - line.data());
  // Cut from line, not from stripped, so that blanks at the end of the text survive too. For `
  // type  HI ` word_start is 2 and word_end 4; after one blank is dropped, ` HI ` remains with its
  // outer blanks.
  std::string_view rest = line.substr(word_start + word_end);
  if (!rest.empty()) rest.remove_prefix(1);

  const command_word* found = nullptr;
  for (const command_word& c : command_words) {
    if (c.word == word) found = &c;
  }
  if (!found) {
    problem = "unknown command \"" + std::string(word) + "\"";
    return false;
  }
  cmd.op = found->op;
  switch (cmd.op) {
    case script_op::key: {
      std::string_view keys = trim(rest);
      if (keys.empty()) {
        problem = "key needs at least one key";
        return false;
      }
      // Takes one blank-separated name per round. A single bad name fails the whole command, so
      // the machine never sees part of a key list.
      while (!keys.empty()) {
        size_t end = 0;
        while (end < keys.size() && !is_blank(keys[end])) ++end;
        const std::string_view name = keys.substr(0, end);
        keys = trim(keys.substr(end));
        pc_key k;
        // Starts at 0 for each name, so modifiers do not carry over from one key to the next.
        uint8_t flags = 0;
        if (!parse_key(name, k, flags)) {
          problem = "unknown key \"" + std::string(name) + "\"";
          return false;
        }
        const std::optional<keystroke> stroke = bios_keystroke(k, flags);
        if (!stroke) {
          problem = "the keyboard gives no keystroke for \"" + std::string(name) + "\"";
          return false;
        }
        // The flags are kept beside the keystroke because the virtual machine's shift_flags
        // reports them while this key is at the head of its queue.
        cmd.keys.push_back({*stroke, flags});
      }
      return true;
    }
    case script_op::idle:
    case script_op::ticks_per_pass:
    case script_op::tick:
    case script_op::clock:
    case script_op::serial_ports:
      if (!parse_number(rest, cmd.number)) {
        problem = std::string(word) + " needs a whole number";
        return false;
      }
      // The machine stores a clock value as it is, so the range has to be enforced here. A `tick`
      // needs no limit, as the machine reduces the sum to a day.
      if (cmd.op == script_op::clock && cmd.number >= ticks_per_day) {
        problem = "clock must be below " + std::to_string(ticks_per_day) + " (a day of ticks)";
        return false;
      }
      if (cmd.op == script_op::serial_ports && cmd.number > max_serial_ports) {
        problem = "serial-ports must be 0 to " + std::to_string(max_serial_ports);
        return false;
      }
      return true;
    case script_op::raise_break:
    case script_op::refuse_graphics:
      if (!trim(rest).empty()) {
        problem = std::string(word) + " takes nothing after it";
        return false;
      }
      return true;
    case script_op::type:
    case script_op::echo:
      // Taken as it stands, with no trimming and no escapes decoded. It may be empty: a bare
      // `type` is a user pressing just Enter.
      cmd.text = std::string(rest);
      return true;
    case script_op::screenshot:
    case script_op::screen_text:
    case script_op::trace:
      // Blanks around a file name are dropped, those inside it are kept.
      cmd.text = std::string(trim(rest));
      if (cmd.text.empty()) {
        problem = std::string(word) + " needs a file name";
        return false;
      }
      return true;
    case script_op::serial: {
      // A shorter rest yields just what is there, which then matches no port. Past the comparisons
      // at least four characters are known to exist, which the substr(4) below relies on.
      const std::string_view port = rest.substr(0, 4);
      if (port == "COM1" || port == "com1") {
        cmd.number = 0;
      } else if (port == "COM2" || port == "com2") {
        cmd.number = 1;
      } else {
        problem = "serial needs the port COM1 or COM2";
        return false;
      }
      std::string_view bytes = rest.substr(4);
      if (!bytes.empty()) {
        // Without this check `COM12` would pass as COM1 with the byte `2` to send.
        if (!is_blank(bytes.front())) {
          problem = "serial needs the port COM1 or COM2";
          return false;
        }
        // Only the one separating blank goes; further blanks are bytes to send, so `serial COM1
        // A` delivers a blank and an `A`.
        bytes.remove_prefix(1);
      }
      return decode_escapes(bytes, cmd.text, problem);
    }
  }
  return true;
}

}  // namespace

// Stops at the first bad line. The commands before it are then already in script, so callers must
// go by the result and not by what script holds.
bool parse_script(std::string_view text, vm_script& script, std::string& error) {
  script.commands.clear();
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed is handled as well: the remaining text becomes empty and the
    // loop ends after it.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Blank lines and comments count too, so the number in an error message is the line's real
    // place in the script.
    ++number;
    // Lets scripts with CR LF line ends work; otherwise the CR would end up in the text of `type`
    // and `echo`.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view stripped = trim(line);
    // A `#` opens a comment only as the first character that is not blank; in `echo a # b` it
    // belongs to the text.
    if (stripped.empty() || stripped.front() == '#') continue;
    script_command cmd;
    cmd.line = number;
    std::string problem;
    // Gets the untrimmed line, since blanks at its end can belong to the argument.
    if (!parse_command(line, cmd, problem)) {
      error = "script line " + std::to_string(number) + ": " + problem + ": " + std::string(line);
      return false;
    }
    script.commands.push_back(std::move(cmd));
  }
  return true;
}

bool load_script_file(const char* name, vm_script& script, std::string& error) {
  std::FILE* f = std::fopen(name, "rb");
  if (!f) {
    error = std::string("can not read the script ") + name;
    return false;
  }
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  // fread returns 0 both at the end and on an error, so the stream has to be asked, and before it
  // is closed. After a read error nothing is parsed and script stays as it was.
  const bool read_error = std::ferror(f) != 0;
  std::fclose(f);
  if (read_error) {
    error = std::string("can not read the script ") + name;
    return false;
  }
  return parse_script(text, script, error);
}

}  // namespace zevez
