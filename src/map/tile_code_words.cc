// Compile-time proof that the word list forms, for each colour, a complete prefix code: every bit
// sequence decodes, and the trees have the 91 inner states and 92 leaves the decoder expects.
#include "map/tile_code_words.h"

namespace zevez {
namespace {

// Walks every word again: no word may run through or end on another word's leaf or on an inner
// state, and every inner state must have both successors.
constexpr bool words_form_complete_code(int colour) {
  const code_tree& t = code_trees[colour];
  int words = 0;
  for (const tile_code_word& w : tile_code_words) {
    if (w.colour != colour) continue;
    ++words;
    int state = 0;
    int length = code_word_length(w);
    if (length < 1 || length > longest_code_word) return false;
    for (int i = 0; i < length; ++i) {
      if (is_leaf(t[state])) return false;  // an earlier word is a prefix of this one
      state = t[state].next[w.code[i] == '1' ? 1 : 0];
    }
    if (!is_leaf(t[state]) || run_lengths[t[state].next[1]] != w.run) return false;
  }
  int leaves = 0, inner = 0;
  for (int s = 0; s < code_tree_size; ++s) {
    if (is_leaf(t[s])) {
      ++leaves;
    } else if (t[s].next[0] != 0 || t[s].next[1] != 0) {
      if (t[s].next[0] == 0 || t[s].next[1] == 0) return false;  // a bit sequence with no word
      ++inner;
    }
  }
  // Two leaves (terminating 0 and the seven zeros) share run index 0: 92 leaves for 91 runs.
  return words == 92 && leaves == 92 && inner == 91;
}

static_assert(words_form_complete_code(run_white));
static_assert(words_form_complete_code(run_black));
static_assert(run_length_index(1728) == 90 && run_lengths[90] == 1728);

}  // namespace
}  // namespace zevez
