// The code words of the tile code, shared by the decoder and the encoder: for each colour the
// Modified Huffman words of T.4 (terminating words for runs 0..63, make-up words for 64..1728),
// plus the seven-zero word, a zero-length run in both colours. From them follow, at compile time,
// the run length table, the two code trees and the masks that decode_tile works with.
#pragma once

#include <array>
#include <cstdint>

namespace zevez {

enum run_colour : uint8_t { run_white = 0, run_black = 1 };

struct tile_code_word {
  run_colour colour;
  uint16_t run;      // pixels
  const char* code;  // the bits as '0' and '1', the first bit of the code first
};

inline constexpr int tile_code_word_count = 184;  // 92 per colour
inline constexpr int longest_code_word = 13;      // bits (black make-up words)

inline constexpr tile_code_word tile_code_words[tile_code_word_count] = {
    {run_white, 0, "00110101"},
    {run_white, 1, "000111"},
    {run_white, 2, "0111"},
    {run_white, 3, "1000"},
    {run_white, 4, "1011"},
    {run_white, 5, "1100"},
    {run_white, 6, "1110"},
    {run_white, 7, "1111"},
    {run_white, 8, "10011"},
    {run_white, 9, "10100"},
    {run_white, 10, "00111"},
    {run_white, 11, "01000"},
    {run_white, 12, "001000"},
    {run_white, 13, "000011"},
    {run_white, 14, "110100"},
    {run_white, 15, "110101"},
    {run_white, 16, "101010"},
    {run_white, 17, "101011"},
    {run_white, 18, "0100111"},
    {run_white, 19, "0001100"},
    {run_white, 20, "0001000"},
    {run_white, 21, "0010111"},
    {run_white, 22, "0000011"},
    {run_white, 23, "0000100"},
    {run_white, 24, "0101000"},
    {run_white, 25, "0101011"},
    {run_white, 26, "0010011"},
    {run_white, 27, "0100100"},
    {run_white, 28, "0011000"},
    {run_white, 29, "00000010"},
    {run_white, 30, "00000011"},
    {run_white, 31, "00011010"},
    {run_white, 32, "00011011"},
    {run_white, 33, "00010010"},
    {run_white, 34, "00010011"},
    {run_white, 35, "00010100"},
    {run_white, 36, "00010101"},
    {run_white, 37, "00010110"},
    {run_white, 38, "00010111"},
    {run_white, 39, "00101000"},
    {run_white, 40, "00101001"},
    {run_white, 41, "00101010"},
    {run_white, 42, "00101011"},
    {run_white, 43, "00101100"},
    {run_white, 44, "00101101"},
    {run_white, 45, "00000100"},
    {run_white, 46, "00000101"},
    {run_white, 47, "00001010"},
    {run_white, 48, "00001011"},
    {run_white, 49, "01010010"},
    {run_white, 50, "01010011"},
    {run_white, 51, "01010100"},
    {run_white, 52, "01010101"},
    {run_white, 53, "00100100"},
    {run_white, 54, "00100101"},
    {run_white, 55, "01011000"},
    {run_white, 56, "01011001"},
    {run_white, 57, "01011010"},
    {run_white, 58, "01011011"},
    {run_white, 59, "01001010"},
    {run_white, 60, "01001011"},
    {run_white, 61, "00110010"},
    {run_white, 62, "00110011"},
    {run_white, 63, "00110100"},
    {run_white, 64, "11011"},
    {run_white, 128, "10010"},
    {run_white, 192, "010111"},
    {run_white, 256, "0110111"},
    {run_white, 320, "00110110"},
    {run_white, 384, "00110111"},
    {run_white, 448, "01100100"},
    {run_white, 512, "01100101"},
    {run_white, 576, "01101000"},
    {run_white, 640, "01100111"},
    {run_white, 704, "011001100"},
    {run_white, 768, "011001101"},
    {run_white, 832, "011010010"},
    {run_white, 896, "011010011"},
    {run_white, 960, "011010100"},
    {run_white, 1024, "011010101"},
    {run_white, 1088, "011010110"},
    {run_white, 1152, "011010111"},
    {run_white, 1216, "011011000"},
    {run_white, 1280, "011011001"},
    {run_white, 1344, "011011010"},
    {run_white, 1408, "011011011"},
    {run_white, 1472, "010011000"},
    {run_white, 1536, "010011001"},
    {run_white, 1600, "010011010"},
    {run_white, 1664, "011000"},
    {run_white, 1728, "010011011"},
    {run_black, 0, "0000110111"},
    {run_black, 1, "010"},
    {run_black, 2, "11"},
    {run_black, 3, "10"},
    {run_black, 4, "011"},
    {run_black, 5, "0011"},
    {run_black, 6, "0010"},
    {run_black, 7, "00011"},
    {run_black, 8, "000101"},
    {run_black, 9, "000100"},
    {run_black, 10, "0000100"},
    {run_black, 11, "0000101"},
    {run_black, 12, "0000111"},
    {run_black, 13, "00000100"},
    {run_black, 14, "00000111"},
    {run_black, 15, "000011000"},
    {run_black, 16, "0000010111"},
    {run_black, 17, "0000011000"},
    {run_black, 18, "0000001000"},
    {run_black, 19, "00001100111"},
    {run_black, 20, "00001101000"},
    {run_black, 21, "00001101100"},
    {run_black, 22, "00000110111"},
    {run_black, 23, "00000101000"},
    {run_black, 24, "00000010111"},
    {run_black, 25, "00000011000"},
    {run_black, 26, "000011001010"},
    {run_black, 27, "000011001011"},
    {run_black, 28, "000011001100"},
    {run_black, 29, "000011001101"},
    {run_black, 30, "000001101000"},
    {run_black, 31, "000001101001"},
    {run_black, 32, "000001101010"},
    {run_black, 33, "000001101011"},
    {run_black, 34, "000011010010"},
    {run_black, 35, "000011010011"},
    {run_black, 36, "000011010100"},
    {run_black, 37, "000011010101"},
    {run_black, 38, "000011010110"},
    {run_black, 39, "000011010111"},
    {run_black, 40, "000001101100"},
    {run_black, 41, "000001101101"},
    {run_black, 42, "000011011010"},
    {run_black, 43, "000011011011"},
    {run_black, 44, "000001010100"},
    {run_black, 45, "000001010101"},
    {run_black, 46, "000001010110"},
    {run_black, 47, "000001010111"},
    {run_black, 48, "000001100100"},
    {run_black, 49, "000001100101"},
    {run_black, 50, "000001010010"},
    {run_black, 51, "000001010011"},
    {run_black, 52, "000000100100"},
    {run_black, 53, "000000110111"},
    {run_black, 54, "000000111000"},
    {run_black, 55, "000000100111"},
    {run_black, 56, "000000101000"},
    {run_black, 57, "000001011000"},
    {run_black, 58, "000001011001"},
    {run_black, 59, "000000101011"},
    {run_black, 60, "000000101100"},
    {run_black, 61, "000001011010"},
    {run_black, 62, "000001100110"},
    {run_black, 63, "000001100111"},
    {run_black, 64, "0000001111"},
    {run_black, 128, "000011001000"},
    {run_black, 192, "000011001001"},
    {run_black, 256, "000001011011"},
    {run_black, 320, "000000110011"},
    {run_black, 384, "000000110100"},
    {run_black, 448, "000000110101"},
    {run_black, 512, "0000001101100"},
    {run_black, 576, "0000001101101"},
    {run_black, 640, "0000001001010"},
    {run_black, 704, "0000001001011"},
    {run_black, 768, "0000001001100"},
    {run_black, 832, "0000001001101"},
    {run_black, 896, "0000001110010"},
    {run_black, 960, "0000001110011"},
    {run_black, 1024, "0000001110100"},
    {run_black, 1088, "0000001110101"},
    {run_black, 1152, "0000001110110"},
    {run_black, 1216, "0000001110111"},
    {run_black, 1280, "0000001010010"},
    {run_black, 1344, "0000001010011"},
    {run_black, 1408, "0000001010100"},
    {run_black, 1472, "0000001010101"},
    {run_black, 1536, "0000001011010"},
    {run_black, 1600, "0000001011011"},
    {run_black, 1664, "0000001100100"},
    {run_black, 1728, "0000001100101"},
    // A zero-length run in either colour, besides the terminating words for 0.
    {run_white, 0, "0000000"},
    {run_black, 0, "0000000"},
};

constexpr int code_word_length(const tile_code_word& w) {
  int n = 0;
  while (w.code[n] != '\0') ++n;
  return n;
}

// The code word's bits right-aligned: the first bit is bit length - 1.
constexpr uint32_t code_word_bits(const tile_code_word& w) {
  uint32_t v = 0;
  for (int i = 0; w.code[i] != '\0'; ++i) v = (v << 1) | (w.code[i] == '1' ? 1u : 0u);
  return v;
}

// Run length table: index i < 64 is a run of i pixels, index 64 + k a run of 64 * (k + 1).
inline constexpr int run_length_count = 91;

constexpr std::array<uint16_t, run_length_count> make_run_lengths() {
  std::array<uint16_t, run_length_count> t{};
  for (int i = 0; i < run_length_count; ++i)
    t[i] = static_cast<uint16_t>(i < 64 ? i : 64 * (i - 63));
  return t;
}

inline constexpr std::array<uint16_t, run_length_count> run_lengths = make_run_lengths();

// The index of a run length in run_lengths; -1 for a length that no single word codes.
constexpr int run_length_index(int run) {
  if (run >= 0 && run < 64) return run;
  if (run >= 64 && run <= 1728 && run % 64 == 0) return 63 + run / 64;
  return -1;
}

// Entry n: the n least (low) or most (high) significant bits of a byte set.
inline constexpr uint8_t low_masks[9] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};
inline constexpr uint8_t high_masks[9] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

// The code tree of one colour: state 0 is the root; an inner state holds the next state for a 0
// and for a 1 bit; a leaf holds code_tree_leaf, then the run_lengths index of its run. States
// beyond the 183 in use stay 0.
inline constexpr int code_tree_size = 200;
inline constexpr uint8_t code_tree_leaf = 0xFF;

struct code_tree_state {
  uint8_t next[2];
};

using code_tree = std::array<code_tree_state, code_tree_size>;

constexpr std::array<code_tree, 2> make_code_trees() {
  std::array<code_tree, 2> trees{};
  int used[2] = {1, 1};  // the root of each tree
  for (const tile_code_word& w : tile_code_words) {
    code_tree& t = trees[w.colour];
    int state = 0;
    int length = code_word_length(w);
    for (int i = 0; i < length; ++i) {
      int bit = w.code[i] == '1' ? 1 : 0;
      // No state points back at the root, so 0 marks a successor not made yet.
      if (t[state].next[bit] == 0) t[state].next[bit] = static_cast<uint8_t>(used[w.colour]++);
      state = t[state].next[bit];
    }
    t[state] = {{code_tree_leaf, static_cast<uint8_t>(run_length_index(w.run))}};
  }
  return trees;
}

inline constexpr std::array<code_tree, 2> code_trees = make_code_trees();

constexpr bool is_leaf(const code_tree_state& s) { return s.next[0] == code_tree_leaf; }

}  // namespace zevez
