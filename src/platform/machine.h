// The machine the program runs on: every service the core takes from the operating system and
// the hardware (screen, keyboard, clock, interrupt signal, files, serial ports, speaker) behind
// one narrow interface.
//
// The core never calls the OS itself; it sees a PC with a two-colour 640 x 480 graphics mode, a
// BIOS-style keyboard buffer, an 18.2 Hz tick counter, two serial ports and a speaker. Two
// backends implement it: sdl_machine (a real window, POSIX files and serial devices) and
// virtual_machine (headless and deterministic, driven by a script, for tests and batch
// screenshots). The same core on either backend gives the same pixels.
//
// Unless said otherwise an operation is called from the main thread only and does not block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace zevez {

// Video modes the core uses: the text mode found at start and the 640 x 480 two-colour mode.
inline constexpr uint8_t text_video_mode = 0x03;
inline constexpr uint8_t graphics_video_mode = 0x11;

// Display memory of the graphics mode: 480 rows of 80 bytes, most significant bit leftmost,
// 1 = lit pixel.
inline constexpr int screen_width = 640;
inline constexpr int screen_height = 480;
inline constexpr int screen_bytes_per_row = 80;
inline constexpr size_t display_memory_size = 38400;

// Ticks of the PC timer: about 18.2 a second, counted from local midnight.
inline constexpr uint32_t ticks_per_day = 0x1800B0;

// A keystroke as the BIOS keyboard buffer holds it.
struct keystroke {
  uint8_t scan_code = 0;
  uint8_t char_code = 0;
};

// Bits of the shift-flags byte (keyboard function 12h, low byte).
inline constexpr uint8_t shift_flag_right_shift = 0x01;
inline constexpr uint8_t shift_flag_left_shift = 0x02;
inline constexpr uint8_t shift_flag_ctrl = 0x04;
inline constexpr uint8_t shift_flag_alt = 0x08;

// An open file. Every operation reports failure by its result and never blocks for long
// (ordinary disk files).
class file {
 public:
  virtual ~file() = default;
  // Reads up to n bytes into buf; gives the number read, 0 at the end or on an error.
  virtual size_t read(void* buf, size_t n) = 0;
  // Reads one line as fgets does: at most size - 1 bytes, up to and including a newline, then a
  // NUL. Gives false (buf untouched) at the end of the file or on an error.
  virtual bool read_line(char* buf, int size) = 0;
  // Writes n bytes; gives the number written (fewer on an error, for instance a full disk).
  virtual size_t write(const void* buf, size_t n) = 0;
  // Sets the read position to an absolute offset; false on an error.
  virtual bool seek(uint32_t offset) = 0;
  // Hands buffered output to the operating system; false on an error.
  virtual bool flush() = 0;
};

enum class file_mode {
  read_text,     // "rt": an existing file, read only
  read_binary,   // "rb": an existing file, read only
  write_binary,  // "wb": created, or emptied when it exists
};

// Receives the bytes a serial port delivers. Called from a reception thread of the backend (the
// POSIX backend) or from the main thread (the virtual machine); the receiver guards its state.
class serial_sink {
 public:
  virtual ~serial_sink() = default;
  virtual void receive(const uint8_t* bytes, size_t n) = 0;
};

// A local calendar time, as the C library's struct tm counts it.
struct calendar_time {
  int year = 0;    // years since 1900
  int month = 0;   // 0..11
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
};

// Called when the interrupt signal arrives (Ctrl+C in the terminal, SIGINT, SIGTERM, SIGHUP,
// closing the window). It may run in signal context: it must only store to a flag.
using interrupt_handler = void (*)();

class machine {
 public:
  virtual ~machine() = default;

  // --- Screen ---------------------------------------------------------------------------------
  // The current video mode; text_video_mode at start.
  virtual uint8_t get_video_mode() = 0;
  // Switches the video mode and clears the screen. A mode the adapter refuses leaves the mode as
  // it was (get_video_mode tells). Entering the graphics mode opens the window.
  virtual void set_video_mode(uint8_t mode) = 0;
  // The 38 400 bytes of display memory of the graphics mode. The core writes it directly; the
  // backend shows it. Always valid, whatever the mode.
  virtual uint8_t* display_memory() = 0;
  // Moves the text cursor of display page 0 (column 0..79, row 0..29 in graphics mode, 0..24 in
  // text mode).
  virtual void set_text_cursor(int column, int row) = 0;
  // Console output at the text cursor, as the BIOS teletype writes it: in graphics mode each
  // character replaces its 8 x 16 cell of display memory with its glyph; in text mode it goes to
  // the text screen and to the process's standard output. "\n" moves to the next row.
  virtual void console_write(std::string_view text) = 0;

  // --- Keyboard -------------------------------------------------------------------------------
  // Whether a keystroke waits in the buffer (function 11h). Never waits.
  virtual bool key_waiting() = 0;
  // The shift-flags byte at this moment (function 12h).
  virtual uint8_t shift_flags() = 0;
  // Removes and gives the oldest waiting keystroke (function 10h); {0, 0} when none waits.
  virtual keystroke take_key() = 0;
  // Reads one line typed at the keyboard, echoed on the console at the text cursor, without its
  // newline, into buf (at most size - 1 characters and a NUL). Blocks until Enter. Gives false
  // when no more input can come (the window closed, the script has no line): buf is then empty.
  virtual bool read_typed_line(char* buf, int size) = 0;

  // --- Time and signals -----------------------------------------------------------------------
  // The tick counter: about 18.2 ticks a second since local midnight, back to 0 there.
  virtual uint32_t ticks() = 0;
  // Registers the interrupt-signal handler and gives the one registered before (nullptr: the
  // default, which ends the process). Safe to call from within the handler.
  virtual interrupt_handler hook_interrupt(interrupt_handler handler) = 0;
  // Waits until a key, a serial byte, the next tick or a signal may have arrived; at most one
  // tick. The main loop calls it after an idle pass that found nothing to do. The virtual
  // machine returns at once.
  virtual void wait_for_event() = 0;

  // The current local date and time. The default reads the host's clock; the virtual machine
  // gives a fixed time of its own.
  virtual calendar_time local_time();

  // --- Memory ---------------------------------------------------------------------------------
  // The largest block of memory the program could still allocate, in paragraphs of 16 bytes,
  // capped at 0xFF00.
  virtual uint32_t free_memory_paragraphs() = 0;

  // --- Files ----------------------------------------------------------------------------------
  // Opens a file by name; nullptr when it cannot be opened. The file closes when the handle is
  // destroyed.
  virtual std::unique_ptr<file> open_file(const char* name, file_mode mode) = 0;
  // Closes every file that is still open; their handles then fail every operation.
  virtual void close_all_files() = 0;

  // --- Serial ports (COM1 = index 0, COM2 = index 1) --------------------------------------
  // Whether the port is present: the virtual machine has serial-ports N of them; the POSIX
  // backend asks whether device opens as a terminal.
  virtual bool serial_port_present(int index, const char* device) = 0;
  // Starts reception on the port at the given speed, 8 data bits, no parity, 1 stop bit, receive
  // only. Received bytes go to sink until close_serial_port. False when the port cannot be opened.
  virtual bool open_serial_port(int index, const char* device, int baud, serial_sink& sink) = 0;
  // Stops reception and puts the port back as open_serial_port found it. Harmless when closed.
  virtual void close_serial_port(int index) = 0;

  // --- Speaker --------------------------------------------------------------------------------
  // A tone of about 1165 Hz (the timer divisor 0x0400) on, and off.
  virtual void speaker_on() = 0;
  virtual void speaker_off() = 0;
};

}  // namespace zevez
