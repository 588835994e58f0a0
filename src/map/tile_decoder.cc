// decode_tile: the tile code read several bits per step through a lookup table built from the
// code trees, the pixels set a 64-bit word at a time. Gives exactly the image of the one bit per
// step decoder (tile_reference_decoder.cc).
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
  void consume(int bits) {
    window_ <<= bits;
    available_ -= bits;
  }

  const uint8_t* next_;
  const uint8_t* end_;
  uint64_t window_ = 0;
  int available_ = 0;
};

// Pixel q of the tile is bit 63 - q % 64 of words[q / 64]. Sets pixels begin .. end - 1
// (begin < end <= 5120).
void set_pixels(uint64_t* words, int begin, int end) {
  int first = begin >> 6, last = (end - 1) >> 6;
  uint64_t head = ~uint64_t{0} >> (begin & 63);
  uint64_t tail = ~uint64_t{0} << (63 - ((end - 1) & 63));
  if (first == last) {
    words[first] |= head & tail;
    return;
  }
  words[first] |= head;
  for (int i = first + 1; i < last; ++i) words[i] = ~uint64_t{0};
  words[last] |= tail;
}

}  // namespace

void decode_tile(const uint8_t* code, size_t n, uint8_t image[640]) {
  constexpr int words_per_line = 2;
  constexpr int word_count = tile_pixels / 64;
  uint64_t words[word_count] = {};
  bit_reader bits(code, n);
  int p = 0;
  // White and black alternate, each word one run. A code that ends before pixel 5120 leaves the
  // pixels it did not reach 0 (before the differences are undone).
  for (;;) {
    bits.refill();  // one white and one black word need at most 9 + 13 bits
    int run;
    if (!bits.take_run(run_white, run)) break;
    p += run;
    if (p >= tile_pixels) break;
    if (!bits.take_run(run_black, run)) break;
    if (run == 0) continue;
    // A black run past pixel 5120 is cut there.
    int end = p + run < tile_pixels ? p + run : tile_pixels;
    set_pixels(words, p, end);
    p = end;
    if (p >= tile_pixels) break;
  }
  // Each line is the XOR of its difference with the line above, already restored.
  for (int i = 0; i + words_per_line < word_count; ++i) words[i + words_per_line] ^= words[i];
  for (int i = 0; i < word_count; ++i) {
    uint64_t v = big_endian_64(words[i]);
    std::memcpy(image + 8 * i, &v, 8);
  }
}

}  // namespace zevez
