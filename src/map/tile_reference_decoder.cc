// One bit per step through the code tree of the current colour; black runs written through the
// byte masks; then the forward XOR that undoes the line differences.
#include "map/tile_reference_decoder.h"

#include <cstring>

#include "map/tile_code_words.h"
#include "map/tile_codec.h"

namespace zevez {
namespace {

// Sets pixels p .. p + length - 1; the caller has cut the run at pixel 5120.
void set_black_run(uint8_t* image, int p, int length) {
  uint8_t* byte = image + p / 8;
  int g = 8 - p % 8;  // pixels left in the first byte
  if (length < g) {
    *byte |= static_cast<uint8_t>(low_masks[length] << (g - length));
    return;
  }
  *byte++ |= low_masks[g];
  int full = (length - g) / 8;
  std::memset(byte, 0xFF, full);
  if ((length - g) % 8 != 0) byte[full] |= high_masks[(length - g) % 8];
}

}  // namespace

void decode_tile_reference(const uint8_t* code, size_t n, uint8_t image[640]) {
  std::memset(image, 0, 640);
  int p = 0;
  int colour = run_white;
  int state = 0;
  // A code that ends before pixel 5120 leaves the pixels not reached 0.
  for (size_t bit = 0; bit < n * 8 && p < tile_pixels; ++bit) {
    int b = (code[bit / 8] >> (7 - bit % 8)) & 1;
    state = code_trees[colour][state].next[b];
    const code_tree_state& s = code_trees[colour][state];
    if (!is_leaf(s)) continue;
    int length = run_lengths[s.next[1]];
    if (colour == run_black && length > 0) {
      set_black_run(image, p, length < tile_pixels - p ? length : tile_pixels - p);
    }
    p += length;
    colour ^= 1;
    state = 0;
  }
  for (int i = 0; i < 640 - 16; ++i) image[i + 16] ^= image[i];
}

}  // namespace zevez
