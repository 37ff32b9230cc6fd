// Subsetting speed and size: our packer against HarfBuzz's hb-subset (glyph
// indices kept, as ours are) on the same fonts and glyph sets.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/truetype/truetype_collection.h"

#ifdef KX_HAVE_HB_SUBSET
#include <hb-subset.h>
#include <hb.h>
#endif

namespace {

using kx::pdf::truetype::CmapTableClass;
using kx::pdf::truetype::TrueTypeCollection;

// Indexed by the first benchmark argument. A path that cannot be read gives an empty byte vector,
// and the benchmark then skips with an error instead of timing nothing.
const char* const kFonts[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
// Glyph set 0 maps each character of this text, repeats included, so the same glyph id can appear
// several times in the list handed to both subsetters.
const char16_t kCertificateText[] = u"JOHN SMITH Granted: December 16, 2026";

// Reads the whole file as raw bytes. If the file cannot be opened, the stream starts failed and
// the vector comes back empty.
std::vector<uint8_t> ReadFont(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The glyph of a character through the font's format 4 character map.
uint16_t GlyphOf(const CmapTableClass& cmap, char16_t c) {
  // Walks the format 4 segments in order; segment i covers start_count[i]..end_count[i]. A
  // character that no segment covers falls through to glyph 0.
  for (uint16_t i = 0; i < cmap.segment_count(); ++i) {
    if (c > cmap.end_count()[i] || c < cmap.start_count()[i]) continue;
    // With no range offset, the glyph is the character plus the segment's delta, wrapped to 16
    // bits by the cast. For example, 65 with delta -29 gives glyph 36.
    if (cmap.id_range_offset()[i] == 0) return static_cast<uint16_t>(c + cmap.id_delta()[i]);
    // id_range_offset is a byte offset from this segment's own slot in the offset array. Halving
    // it counts 16-bit words, and subtracting the slots left (segment_count - i) moves the origin
    // to the start of glyph_index_array. Example: 10 segments, i = 8, offset 6, c - start 1 gives
    // 3 + 1 - 2 = 2.
    size_t index = cmap.id_range_offset()[i] / 2 + (c - cmap.start_count()[i]) - (cmap.segment_count() - i);
    // An index past the array gives the missing glyph rather than a read out of bounds. A negative
    // result wraps to a huge size_t and is caught here too.
    if (index >= cmap.glyph_index_array().size()) return 0;
    uint16_t glyph = cmap.glyph_index_array()[index];
    // A zero entry stays 0 (missing); any other entry gets the segment's delta, modulo 65536.
    return glyph == 0 ? 0 : static_cast<uint16_t>(glyph + cmap.id_delta()[i]);
  }
  return 0;
}

// Glyph set 0: the certificate's text; glyph set 1: 300 glyphs spread over the font.
std::vector<uint16_t> GlyphSet(const std::vector<uint8_t>& font, int set) {
  // A throwaway collection, used only to read the character map and glyph count; its callback
  // ignores both strings.
  TrueTypeCollection collection([](const std::string&, const std::string&) {});
  collection.Initialize(font);
  // Only the first face is used. at() throws if the collection holds none.
  auto& face = *collection.fonts_collection().at(0);
  // The face is prepared before its character map and profile are read below.
  face.PrepareFont();
  std::vector<uint16_t> glyphs;
  if (set == 0) {
    for (char16_t c : std::u16string(kCertificateText)) glyphs.push_back(GlyphOf(*face.cmap_table(), c));
  } else {
    uint32_t count = face.profile()->num_glyphs();
    // Ids run from 1 to count-1, so glyph 0 is never chosen. With 1000 glyphs, i = 1 gives 1 +
    // 7919 % 999 = 927.
    for (uint32_t i = 0; i < 300; ++i) glyphs.push_back(static_cast<uint16_t>(1 + (i * 7919u) % (count - 1)));
  }
  return glyphs;
}

void BM_PackFont(benchmark::State& state) {
  std::vector<uint8_t> font = ReadFont(kFonts[state.range(0)]);
  if (font.empty()) {
    state.SkipWithError("font not installed");
    return;
  }
  // The glyph set is built once, outside the timed loop.
  std::vector<uint16_t> glyphs = GlyphSet(font, static_cast<int>(state.range(1)));
  size_t size = 0;
  for (auto _ : state) {
    // Each iteration builds a fresh collection and parses the font again, so the time covers
    // Initialize as well as PackFont.
    TrueTypeCollection collection([](const std::string&, const std::string&) {});
    collection.Initialize(font);
    std::vector<uint8_t> packed = collection.PackFont(u"", false, false, glyphs);
    // Only the last iteration's size is reported.
    size = packed.size();
    benchmark::DoNotOptimize(packed.data());
  }
  state.counters["out_bytes"] = static_cast<double>(size);
  state.counters["in_bytes"] = static_cast<double>(font.size());
}

#ifdef KX_HAVE_HB_SUBSET
void BM_HbSubset(benchmark::State& state) {
  std::vector<uint8_t> font = ReadFont(kFonts[state.range(0)]);
  if (font.empty()) {
    state.SkipWithError("font not installed");
    return;
  }
  std::vector<uint16_t> glyphs = GlyphSet(font, static_cast<int>(state.range(1)));
  // The blob points at the vector's bytes; the vector stays alive until the blob is destroyed
  // after the loop.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(font.data()), static_cast<unsigned>(font.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  size_t size = 0;
  for (auto _ : state) {
    // Face, input and subset are all created and freed inside each iteration, matching the
    // per-iteration parse in BM_PackFont.
    hb_face_t* face = hb_face_create(blob, 0);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    hb_set_t* set = hb_subset_input_glyph_set(input);
    for (uint16_t g : glyphs) hb_set_add(set, g);
    // Keeping glyph ids leaves the output indexed like our packer's, so the two byte counts
    // compare like with like.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_face_t* subset = hb_subset_or_fail(face, input);
    hb_blob_t* result = hb_face_reference_blob(subset);
    size = hb_blob_get_length(result);
    hb_blob_destroy(result);
    hb_face_destroy(subset);
    hb_subset_input_destroy(input);
    hb_face_destroy(face);
  }
  hb_blob_destroy(blob);
  state.counters["out_bytes"] = static_cast<double>(size);
  state.counters["in_bytes"] = static_cast<double>(font.size());
}
#endif

// Arguments: font (0 Liberation Sans, 1 DejaVu Sans), glyph set (0 certificate text, 1 300 glyphs).
BENCHMARK(BM_PackFont)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
#ifdef KX_HAVE_HB_SUBSET
// The same argument grid as BM_PackFont, so rows pair up by font and glyph set.
BENCHMARK(BM_HbSubset)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
