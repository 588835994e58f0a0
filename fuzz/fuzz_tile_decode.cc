// decode_tile on any code of up to 1000 bytes: it must read only those bytes (libFuzzer hands
// over a buffer of exactly their size, AddressSanitizer watches), give the image of the one bit
// per step decoder, and the image must code and decode back to itself.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "map/tile_codec.h"
#include "map/tile_reference_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1000) return -1;  // longer than any record; kept out of the corpus
  uint8_t fast[640], slow[640];
  zevez::decode_tile(data, size, fast);
  zevez::decode_tile_reference(data, size, slow);
  if (std::memcmp(fast, slow, sizeof fast) != 0) __builtin_trap();
  uint8_t code[4096];  // room for the longest code of any image
  size_t n = zevez::encode_tile(fast, code, sizeof code);
  if (n == 0) __builtin_trap();
  uint8_t again[640];
  zevez::decode_tile(code, n, again);
  if (std::memcmp(fast, again, sizeof fast) != 0) __builtin_trap();
  return 0;
}
