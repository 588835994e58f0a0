// decode_tile: the tile code read a white and a black word at a time through lookup tables built
// from the code trees; runs are marked by their boundaries and filled in a 64-bit word at a time.
// Gives exactly the image of the one bit per step decoder (tile_reference_decoder.cc).
#include <array>
#include <bit>
#include <cstring>

#include "map/tile_code_words.h"
#include "map/tile_codec.h"

namespace zevez {
namespace {

// Every white word and the common black words have at most 9 bits: one lookup each. A longer
// black word goes on through the tree from the state its first 9 bits reach.
constexpr int lookup_bits = 9;
constexpr int lookup_size = 1 << lookup_bits;

// An entry is run << 4 | length for a word of 1..9 bits, or state << 4 (length 0) for a longer
// word, state being where the 9 bits lead in the tree.
using lookup_table = std::array<uint16_t, lookup_size>;

constexpr std::array<lookup_table, 2> make_lookup_tables() {
  std::array<lookup_table, 2> tables{};
  for (int colour = 0; colour < 2; ++colour) {
    const code_tree& tree = code_trees[colour];
    for (int v = 0; v < lookup_size; ++v) {
      int state = 0;
      uint16_t entry = 0;
      for (int i = 0; i < lookup_bits; ++i) {
        state = tree[state].next[(v >> (lookup_bits - 1 - i)) & 1];
        if (is_leaf(tree[state])) {
          entry = static_cast<uint16_t>(run_lengths[tree[state].next[1]] << 4 | (i + 1));
          break;
        }
      }
      tables[colour][v] = entry != 0 ? entry : static_cast<uint16_t>(state << 4);
    }
  }
  return tables;
}

constexpr std::array<lookup_table, 2> lookup_tables = make_lookup_tables();

// Twelve bits hold a white word and, most of the time, the black word after it: one lookup for
// both. An entry holds the bits used (0..4), whether the black word is in it (5), the white run
// (6..16) and the black run (17..27).
constexpr int pair_bits = 12;
constexpr int pair_size = 1 << pair_bits;
constexpr uint32_t pair_has_black = 1u << 5;

constexpr std::array<uint32_t, pair_size> make_pair_table() {
  std::array<uint32_t, pair_size> table{};
  for (int v = 0; v < pair_size; ++v) {
    int used = 0;
    int runs[2] = {0, 0};
    bool complete[2] = {false, false};
    for (int colour = 0; colour < 2; ++colour) {
      const code_tree& tree = code_trees[colour];
      int state = 0;
      while (used < pair_bits && !complete[colour]) {
        state = tree[state].next[(v >> (pair_bits - 1 - used)) & 1];
        ++used;
        if (is_leaf(tree[state])) {
          runs[colour] = run_lengths[tree[state].next[1]];
          complete[colour] = true;
        }
      }
      if (!complete[colour]) break;
      table[v] = static_cast<uint32_t>(used) | static_cast<uint32_t>(runs[0]) << 6 |
                 static_cast<uint32_t>(runs[1]) << 17 | (colour == 1 ? pair_has_black : 0u);
    }
  }
  return table;
}

constexpr std::array<uint32_t, pair_size> pair_table = make_pair_table();

// White words have at most 9 bits, so every entry holds at least the white word.
constexpr bool every_pair_entry_has_its_white_word() {
  for (uint32_t e : pair_table) {
    if ((e & 31) == 0) return false;
  }
  return true;
}
static_assert(every_pair_entry_has_its_white_word());

uint64_t big_endian_64(uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
  return v;
}

uint64_t load_big_endian_64(const uint8_t* b) {
  uint64_t v;
  std::memcpy(&v, b, 8);
  return big_endian_64(v);
}

// The code bits, most significant first in a 64-bit window. Bits past the last code byte read
// as 0 but are never counted as available, so no word that needs them is taken.
class bit_reader {
 public:
  bit_reader(const uint8_t* code, size_t n) : next_(code), end_(code + n) {}

  // Tops the window up to at least 56 bits while the code lasts.
  void refill() {
    if (end_ - next_ >= 8) {
      // Bits loaded past the counted ones are the code's own next bits, in their place, so a
      // later refill that loads them again changes nothing.
      window_ |= load_big_endian_64(next_) >> available_;
      int take = (63 - available_) >> 3;
      next_ += take;
      available_ += take * 8;
    } else {
      while (available_ <= 56 && next_ < end_) {
        window_ |= static_cast<uint64_t>(*next_++) << (56 - available_);
        available_ += 8;
      }
    }
  }

  int available() const { return available_; }
  uint32_t peek(int bits) const { return static_cast<uint32_t>(window_ >> (64 - bits)); }
  void consume(int bits) {
    window_ <<= bits;
    available_ -= bits;
  }

  // Takes the next word of the colour; false when the code ends within it (or before it). The
  // window holds at least the 13 bits of the longest word unless the code is ending.
  bool take_run(int colour, int& run) {
    uint16_t entry = lookup_tables[colour][window_ >> (64 - lookup_bits)];
    int length = entry & 15;
    if (length != 0) {
      if (length > available_) return false;
      run = entry >> 4;
      consume(length);
      return true;
    }
    const code_tree& tree = code_trees[colour];
    int state = entry >> 4;
    for (int i = lookup_bits; i < longest_code_word; ++i) {
      if (i >= available_) return false;
      state = tree[state].next[(window_ >> (63 - i)) & 1];
      if (is_leaf(tree[state])) {
        run = run_lengths[tree[state].next[1]];
        consume(i + 1);
        return true;
      }
    }
    return false;  // not reached: every word has at most longest_code_word bits
  }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
  uint64_t window_ = 0;
  int available_ = 0;
};

// Pixel q of the tile is bit 63 - q % 64 of words[q / 64]. A mark at q flips the colour from
// pixel q on; marks at the same pixel cancel, as a zero-length run should.
void mark(uint64_t* words, int q) { words[q >> 6] ^= (uint64_t{1} << 63) >> (q & 63); }

// Turns the marks into pixels (each the XOR of every mark up to it), undoes the line
// differences and stores the image, line by line in registers.
void finish_image(const uint64_t* words, uint8_t* image) {
  uint64_t carry = 0;  // all ones while the colour running on is black
  uint64_t above[2] = {0, 0};
  for (int line = 0; line < 40; ++line) {
    for (int k = 0; k < 2; ++k) {
      uint64_t x = words[2 * line + k];
      x ^= x >> 1;
      x ^= x >> 2;
      x ^= x >> 4;
      x ^= x >> 8;
      x ^= x >> 16;
      x ^= x >> 32;
      x ^= carry;
      carry = uint64_t{0} - (x & 1);
      above[k] ^= x;
      uint64_t v = big_endian_64(above[k]);
      std::memcpy(image + 16 * line + 8 * k, &v, 8);
    }
  }
}

}  // namespace

void decode_tile(const uint8_t* code, size_t n, uint8_t image[640]) {
  constexpr int word_count = tile_pixels / 64;
  uint64_t words[word_count] = {};
  bit_reader bits(code, n);
  int p = 0;
  // White and black alternate from white, each word one run. Every run that ends inside the
  // tile marks the pixel where the next one starts; decoding ends once a run reaches pixel 5120
  // (a black run past it is cut there). A code that ends before pixel 5120 leaves the pixels it
  // did not reach 0 (before the differences are undone).
  constexpr int pair_most = 9 + 13;  // bits of a white and a black word at most
  auto pair = [&]() {
    uint32_t e = pair_table[bits.peek(pair_bits)];
    bits.consume(e & 31);
    p += (e >> 6) & 0x7FF;
    if (p >= tile_pixels) return false;
    mark(words, p);
    int black = e >> 17;
    // The window holds the bits of both words: pairs are taken only with 2 * pair_most there.
    if (!(e & pair_has_black)) bits.take_run(run_black, black);
    p += black;
    if (p >= tile_pixels) return false;
    mark(words, p);
    return true;
  };
  for (;;) {
    bits.refill();
    if (bits.available() >= 2 * pair_most) {
      if (!pair() || !pair()) break;
      continue;
    }
    // The last bits of the code: one word at a time, each checked against what is left.
    int white, black;
    if (!bits.take_run(run_white, white)) break;
    p += white;
    if (p >= tile_pixels) break;
    mark(words, p);
    if (!bits.take_run(run_black, black)) {
      mark(words, p);  // no black run came: the pixels from p on stay 0
      break;
    }
    p += black;
    if (p >= tile_pixels) break;
    mark(words, p);
  }
  finish_image(words, image);
}

}  // namespace zevez
