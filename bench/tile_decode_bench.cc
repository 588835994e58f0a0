// Tiles a second: decode_tile over every compressed tile of the demo maps, against the one bit
// per step decoder and against libtiff's Modified Huffman decoder (Compression=2, CCITTRLE) on
// the same tiles in their standard T.4 form, decoded in the same run.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "map/map_reader.h"
#include "map/tile_codec.h"
#include "map/tile_reference_decoder.h"

namespace zevez {
namespace {

// Holds one tile in the two forms the decoders here need: decode_tile and the one bit per step
// decoder read code, while libtiff is given difference to code in its own way.
struct demo_tile {
  std::vector<uint8_t> code;        // the record's code bytes
  std::vector<uint8_t> difference;  // the decoded image with the line differences formed again
};

// Every distinct compressed record of the maps in data/demo.
const std::vector<demo_tile>& demo_tiles() {
  // The first call reads the maps and later calls give the same vector, so every benchmark works
  // on the same tiles. Each benchmark calls this before its timing loop, which keeps the file
  // reading out of the measured time.
  static const std::vector<demo_tile> tiles = [] {
    std::vector<demo_tile> out;
    std::filesystem::path dir = std::filesystem::path(ZEVEZ_SOURCE_DIR) / "data" / "demo";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".map") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
      map_header h;
      if (!read_map_header(file.data(), file.size(), h)) continue;
      // Index entries are offsets within one file, so the list starts empty for each map. Cells
      // that share a record have equal entries, and the record is taken once.
      std::vector<uint32_t> seen;
      for (int row = 0; row < h.map_rows; ++row) {
        for (int col = 0; col < h.map_cols; ++col) {
          uint32_t e = read_index_entry(file.data(), file.size(), h, col, row);
          if (!(e & tile_entry_compressed)) continue;
          if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
          seen.push_back(e);
          // With the flag bit cleared the entry is the record's offset in the file. The record
          // starts with its code length in two bytes, low byte first: 2C 01 gives 0x2C | 0x01 << 8
          // = 300, and the 300 code bytes follow.
          size_t at = e & ~tile_entry_compressed;
          size_t n = file[at] | file[at + 1] << 8;
          demo_tile t;
          t.code.assign(file.begin() + at + 2, file.begin() + at + 2 + n);
          t.difference.resize(tile_image_size);
          decode_tile(t.code.data(), n, t.difference.data());
          // Runs from the last byte down so that the line above is still the decoded image when it
          // is XORed in. Three lines with F0, F0, FF in one column become F0, 00, 0F; going
          // upwards, the third would be XORed with the 00 already formed. The first line has none
          // above it and stays as it is.
          for (int i = tile_image_size - 1; i >= tile_bytes_per_line; --i) {
            t.difference[i] ^= t.difference[i - tile_bytes_per_line];
          }
          out.push_back(std::move(t));
        }
      }
    }
    // An empty set would leave the benchmarks timing nothing and dividing by zero tiles.
    if (out.empty()) {
      std::fprintf(stderr, "no compressed tiles in %s\n", dir.c_str());
      std::exit(1);
    }
    return out;
  }();
  return tiles;
}

// Call it after the timing loop, when the iteration count is final. The rate flag multiplies tiles
// by the iterations and divides by the time, and the invert flag turns the result over: 500 tiles
// in 1000 iterations taking 2 s are 250000 tiles a second, shown as 4u.
void per_tile_counters(benchmark::State& state, size_t tiles) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * tiles));
  state.counters["tiles"] = static_cast<double>(tiles);
  // Seconds a tile, shown with an SI prefix (1.2u is 1.2 microseconds).
  state.counters["time_per_tile"] =
      benchmark::Counter(static_cast<double>(tiles), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// One iteration decodes the whole set, so the iteration time depends on the number of tiles and
// only the per-tile counters compare between runs.
void decode_with(benchmark::State& state, void (*decoder)(const uint8_t*, size_t, uint8_t*)) {
  const std::vector<demo_tile>& tiles = demo_tiles();
  uint8_t image[tile_image_size];
  for (auto _ : state) {
    for (const demo_tile& t : tiles) {
      decoder(t.code.data(), t.code.size(), image);
      // Nothing reads image, so without these two calls the compiler could drop the decoder's
      // stores.
      benchmark::DoNotOptimize(image);
      benchmark::ClobberMemory();
    }
  }
  per_tile_counters(state, tiles.size());
}

void BM_decode_tile(benchmark::State& state) { decode_with(state, decode_tile); }
BENCHMARK(BM_decode_tile);

void BM_decode_tile_one_bit_per_step(benchmark::State& state) {
  decode_with(state, decode_tile_reference);
}
BENCHMARK(BM_decode_tile_one_bit_per_step);

// A TIFF in memory for TIFFClientOpen: the whole file in one buffer, also handed to libtiff as
// its memory map so that strips are decoded in place.
struct memory_tiff {
  std::vector<uint8_t> bytes;
  // The file position, shared by the read, write and seek callbacks.
  toff_t at = 0;
};

// Gives fewer bytes than asked near the end, and 0 when the position is at or past it.
tmsize_t tiff_read(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<memory_tiff*>(h);
  tmsize_t left = m->at < m->bytes.size() ? static_cast<tmsize_t>(m->bytes.size() - m->at) : 0;
  if (n > left) n = left;
  std::memcpy(buf, m->bytes.data() + m->at, static_cast<size_t>(n));
  m->at += static_cast<toff_t>(n);
  return n;
}

tmsize_t tiff_write(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<memory_tiff*>(h);
  // Grows the file only by what reaches past its end: 8 bytes written at 96 of 100 make it 104.
  // Writes further back overwrite in place.
  if (m->at + n > m->bytes.size()) m->bytes.resize(m->at + n);
  std::memcpy(m->bytes.data() + m->at, buf, static_cast<size_t>(n));
  m->at += static_cast<toff_t>(n);
  return n;
}

// Seeking past the end is allowed: a read there gives nothing, and a write fills the gap with
// zeros.
toff_t tiff_seek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<memory_tiff*>(h);
  if (whence == SEEK_CUR) off += m->at;
  if (whence == SEEK_END) off += m->bytes.size();
  m->at = off;
  return off;
}

int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<memory_tiff*>(h)->bytes.size(); }

// Hands out the vector's own storage without a copy, so bytes must not be resized while the
// pointer is in use.
int tiff_map(thandle_t h, void** base, toff_t* size) {
  auto* m = static_cast<memory_tiff*>(h);
  *base = m->bytes.data();
  *size = m->bytes.size();
  return 1;
}

void tiff_unmap(thandle_t, void*, toff_t) {}

// Refuses a map for a file being written, since growing the vector can move its storage.
int tiff_no_map(thandle_t, void**, toff_t*) { return 0; }

// The address of m is the handle given to the callbacks, so m must stay in place until TIFFClose.
TIFF* open_memory_tiff(memory_tiff& m, const char* mode) {
  return TIFFClientOpen("tiles", mode, &m, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                        mode[0] == 'r' ? tiff_map : tiff_no_map, tiff_unmap);
}

// One bilevel image 128 pixels wide with one 40-row strip per tile, each strip the tile's
// difference image coded as Modified Huffman, one byte-aligned T.4 line per row (CCITTRLE),
// 0 = white. Written by libtiff itself.
memory_tiff make_tiles_tiff(const std::vector<demo_tile>& tiles) {
  memory_tiff m;
  TIFF* tif = open_memory_tiff(m, "w");
  if (!tif) std::exit(1);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 128u);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(40 * tiles.size()));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 40u);
  for (size_t k = 0; k < tiles.size(); ++k) {
    // TIFFWriteEncodedStrip takes a pointer to non-const data, so it gets a copy and the shared
    // tiles stay unchanged.
    std::vector<uint8_t> strip = tiles[k].difference;
    if (TIFFWriteEncodedStrip(tif, static_cast<uint32_t>(k), strip.data(), tile_image_size) < 0) {
      std::exit(1);
    }
  }
  // Closing writes the directory that is still pending, so it has to come before m is returned.
  // The position then goes back to 0 for the reader.
  TIFFClose(tif);
  m.at = 0;
  return m;
}

void BM_libtiff_ccittrle(benchmark::State& state) {
  const std::vector<demo_tile>& tiles = demo_tiles();
  TIFFSetWarningHandler(nullptr);
  memory_tiff m = make_tiles_tiff(tiles);
  TIFF* tif = open_memory_tiff(m, "rm");
  if (!tif) {
    state.SkipWithError("libtiff cannot read back its own file");
    return;
  }
  uint8_t image[tile_image_size];
  // Both decoders see the same tiles: every strip must come back as the tile's differences.
  for (size_t k = 0; k < tiles.size(); ++k) {
    if (TIFFReadEncodedStrip(tif, static_cast<uint32_t>(k), image, tile_image_size) !=
            tile_image_size ||
        std::memcmp(image, tiles[k].difference.data(), tile_image_size) != 0) {
      state.SkipWithError("libtiff decodes a tile differently");
      TIFFClose(tif);
      return;
    }
  }
  size_t code_bytes = 0;
  // Adds up the coded sizes of the strips as stored, outside the timed loop.
  for (size_t k = 0; k < tiles.size(); ++k) code_bytes += TIFFRawStripSize(tif, k);
  for (auto _ : state) {
    for (size_t k = 0; k < tiles.size(); ++k) {
      TIFFReadEncodedStrip(tif, static_cast<uint32_t>(k), image, tile_image_size);
      benchmark::DoNotOptimize(image);
      benchmark::ClobberMemory();
    }
  }
  per_tile_counters(state, tiles.size());
  state.counters["t4_bytes_per_tile"] = static_cast<double>(code_bytes) / tiles.size();
  TIFFClose(tif);
}
BENCHMARK(BM_libtiff_ccittrle);

void BM_encode_tile(benchmark::State& state) {
  const std::vector<demo_tile>& tiles = demo_tiles();
  std::vector<std::vector<uint8_t>> images;
  size_t code_bytes = 0;
  for (const demo_tile& t : tiles) {
    images.emplace_back(tile_image_size);
    // The images are decoded beforehand so that the loop times encode_tile alone. code_bytes
    // counts the codes stored in the maps, not the output of encode_tile.
    decode_tile(t.code.data(), t.code.size(), images.back().data());
    code_bytes += t.code.size();
  }
  uint8_t code[tile_image_size];
  for (auto _ : state) {
    for (const std::vector<uint8_t>& image : images) {
      benchmark::DoNotOptimize(encode_tile(image.data(), code, sizeof code));
      benchmark::ClobberMemory();
    }
  }
  per_tile_counters(state, tiles.size());
  state.counters["code_bytes_per_tile"] = static_cast<double>(code_bytes) / tiles.size();
}
BENCHMARK(BM_encode_tile);

}  // namespace
}  // namespace zevez
