// encode_tile: the line differences, then the runs as the shortest word sequences that
// decode_tile reads back as the same runs.
#include <bit>

#include "map/tile_code_words.h"
#include "map/tile_codec.h"

namespace zevez {
namespace {

struct word_code {
  uint32_t bits = 0;   // right-aligned
  uint8_t length = 0;  // 0: no single word codes the run
};

// For each colour and run length, the cheapest word sequence, planned once. A run is coded as
// words of its colour, each pair parted by a zero-length run of the other colour. A run that is
// not the tile's last must add up exactly; the last one only has to reach pixel 5120, since the
// decoder stops there, so it may be coded as any longer run that is cheaper.
struct encoder_plan {
  word_code words[2][run_length_count];  // the shorter word where a run has two
  word_code zero[2];                     // the cheapest zero-length run
  uint16_t inner_cost[2][tile_pixels + 1];
  uint16_t inner_first[2][tile_pixels + 1];  // run of the first word
  uint16_t last_cost[2][tile_pixels + 1];
  uint16_t last_first[2][tile_pixels + 1];
};

const encoder_plan& plan() {
  static const encoder_plan built = [] {
    encoder_plan t{};
    for (const tile_code_word& w : tile_code_words) {
      word_code& slot = t.words[w.colour][run_length_index(w.run)];
      int length = code_word_length(w);
      if (slot.length == 0 || length < slot.length) {
        slot = {code_word_bits(w), static_cast<uint8_t>(length)};
      }
    }
    for (int c = 0; c < 2; ++c) {
      t.zero[c] = t.words[c][0];
      int parting = t.words[1 - c][0].length;  // the zero-length run between two words
      t.inner_cost[c][0] = t.last_cost[c][0] = t.zero[c].length;
      for (int run = 1; run <= tile_pixels; ++run) {
        int inner = 0xFFFF, inner_first = 0, last = 0xFFFF, last_first = 0;
        for (int i = 1; i < run_length_count; ++i) {
          int a = run_lengths[i], cost = t.words[c][i].length;
          if (a == run && cost < inner) inner = cost, inner_first = a;
          if (a >= run && cost < last) last = cost, last_first = a;
          if (a < run) {
            if (cost + parting + t.inner_cost[c][run - a] < inner) {
              inner = cost + parting + t.inner_cost[c][run - a], inner_first = a;
            }
            if (cost + parting + t.last_cost[c][run - a] < last) {
              last = cost + parting + t.last_cost[c][run - a], last_first = a;
            }
          }
        }
        t.inner_cost[c][run] = static_cast<uint16_t>(inner);
        t.inner_first[c][run] = static_cast<uint16_t>(inner_first);
        t.last_cost[c][run] = static_cast<uint16_t>(last);
        t.last_first[c][run] = static_cast<uint16_t>(last_first);
      }
    }
    return t;
  }();
  return built;
}

class bit_writer {
 public:
  bit_writer(uint8_t* out, size_t size) : out_(out), size_(size) {}

  void put(const word_code& w) {
    pending_ = (pending_ << w.length) | w.bits;
    pending_bits_ += w.length;
    while (pending_bits_ >= 8) {
      pending_bits_ -= 8;
      put_byte(static_cast<uint8_t>(pending_ >> pending_bits_));
    }
  }

  // Pads the last byte with 0 bits; the number of bytes, 0 when they did not fit.
  size_t finish() {
    if (pending_bits_ > 0) put_byte(static_cast<uint8_t>(pending_ << (8 - pending_bits_)));
    pending_bits_ = 0;
    return overflow_ ? 0 : written_;
  }

 private:
  void put_byte(uint8_t b) {
    if (written_ < size_) {
      out_[written_++] = b;
    } else {
      overflow_ = true;
    }
  }

  uint8_t* out_;
  size_t size_;
  size_t written_ = 0;
  bool overflow_ = false;
  uint64_t pending_ = 0;  // fewer than 8 bits wait between words, so 8 + 13 bits fit
  int pending_bits_ = 0;
};

void put_run(bit_writer& out, const encoder_plan& t, int colour, int run, bool last) {
  if (run == 0) {
    out.put(t.zero[colour]);
    return;
  }
  for (;;) {
    int a = (last ? t.last_first : t.inner_first)[colour][run];
    out.put(t.words[colour][run_length_index(a)]);
    if (a >= run) return;
    out.put(t.zero[1 - colour]);
    run -= a;
  }
}

// The first pixel at or after p whose colour is not colour; 5120 when none. Pixel q is bit
// 63 - q % 64 of words[q / 64].
int run_end(const uint64_t* words, int p, int colour) {
  while (p < tile_pixels) {
    uint64_t v = words[p >> 6];
    if (colour == run_black) v = ~v;
    v <<= (p & 63);  // the bits shifted in are 0: never taken for a change
    if (v != 0) return p + std::countl_zero(v);
    p = (p | 63) + 1;
  }
  return tile_pixels;
}

}  // namespace

size_t encode_tile(const uint8_t image[640], uint8_t* out, size_t out_size) {
  const encoder_plan& t = plan();
  constexpr int word_count = tile_pixels / 64;
  uint64_t words[word_count];
  for (int i = 0; i < word_count; ++i) {
    uint8_t b[8];
    for (int k = 0; k < 8; ++k) {
      int at = 8 * i + k;
      b[k] = at < 16 ? image[at] : static_cast<uint8_t>(image[at] ^ image[at - 16]);
    }
    uint64_t v = 0;
    for (int k = 0; k < 8; ++k) v = (v << 8) | b[k];
    words[i] = v;
  }
  bit_writer bits(out, out_size);
  int colour = run_white;
  for (int p = 0; p < tile_pixels;) {
    int end = run_end(words, p, colour);
    put_run(bits, t, colour, end - p, end == tile_pixels);
    p = end;
    colour ^= 1;
  }
  return bits.finish();
}

}  // namespace zevez
