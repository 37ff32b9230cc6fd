#include "platform/shaping.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <hb.h>

#include "platform/font_face_impl.h"
#include "platform/font_metrics.h"
#include "platform/shaping_itemize.h"

namespace kx::platform {

struct Shaper::Scratch {
  hb_buffer_t* buffer = nullptr;
  LineItemizer itemizer;
  std::vector<TextItem> items;
  std::vector<ShapedRun> runs;  // for LineAdvance
  std::vector<std::uint32_t> cluster_ends;

  Scratch() : buffer(hb_buffer_create()) {}
  ~Scratch() { hb_buffer_destroy(buffer); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

namespace {

// Kerning is off: see ShapeLine in the header.
const hb_feature_t kFeatures[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};

// Sets cluster_length and cluster_start of glyphs in visual order of a run whose
// logical order is left to right (`rtl` false) or right to left.
void MarkClusters(std::vector<ShapedGlyph>& glyphs, bool rtl, std::uint32_t run_end) {
  const std::size_t n = glyphs.size();
  // Walk in logical order, where cluster values never decrease.
  auto logical = [&](std::size_t k) -> ShapedGlyph& { return glyphs[rtl ? n - 1 - k : k]; };
  std::size_t k = 0;
  while (k < n) {
    const std::uint32_t cluster = logical(k).cluster;
    std::size_t end = k;
    while (end < n && logical(end).cluster == cluster) ++end;
    const std::uint32_t next = end < n ? logical(end).cluster : run_end;
    const std::uint32_t length = next > cluster ? next - cluster : 0;
    for (std::size_t j = k; j < end; ++j) {
      logical(j).cluster_length = length;
      logical(j).cluster_start = j == k;
    }
    k = end;
  }
}

void ShapeOutlineRun(hb_font_t* font, long units_per_em, hb_buffer_t* buffer, std::u16string_view line,
                     const TextItem& item, std::vector<ShapedGlyph>& glyphs) {
  hb_buffer_clear_contents(buffer);
  // The whole line is passed as context so that joining looks across run ends.
  hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(line.data()), static_cast<int>(line.size()),
                      item.start, static_cast<int>(item.length));
  hb_buffer_set_direction(buffer, item.level % 2 == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, item.script);
  hb_buffer_set_language(buffer, hb_language_from_string("und", -1));
  hb_shape(font, buffer, kFeatures, sizeof kFeatures / sizeof kFeatures[0]);

  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
  glyphs.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    ShapedGlyph& g = glyphs[i];
    g.glyph = static_cast<std::uint16_t>(info[i].codepoint);
    g.advance = ScaleToEm1000(pos[i].x_advance, units_per_em);
    g.cluster = info[i].cluster;
  }
}

// Faces without a layout engine: one glyph per code point from the character map.
void ShapeBitmapRun(FontFace::Impl& face, std::u16string_view line, const TextItem& item,
                    std::vector<ShapedGlyph>& glyphs) {
  glyphs.clear();
  const std::uint32_t end = item.start + item.length;
  for (std::uint32_t i = item.start; i < end; ++i) {
    char32_t c = line[i];
    ShapedGlyph g;
    g.cluster = i;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < end && line[i + 1] >= 0xDC00 && line[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (line[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    {
      std::lock_guard<std::mutex> lock(face.ft_mutex);
      g.glyph = static_cast<std::uint16_t>(FT_Get_Char_Index(face.ft_face, c));
    }
    g.advance = face.BitmapAdvance(g.glyph);
    glyphs.push_back(g);
  }
  if (item.level % 2 == 1) std::reverse(glyphs.begin(), glyphs.end());
}

}  // namespace

Shaper::Shaper(std::shared_ptr<const FontFace> face)
    : face_(std::move(face)), scratch_(std::make_unique<Scratch>()) {
  if (!face_) throw FontError("No font to shape with");
}

Shaper::~Shaper() = default;

std::vector<ShapedRun> Shaper::ShapeLine(std::u16string_view line, bool rtl) {
  std::vector<ShapedRun> runs;
  ShapeLine(line, rtl, runs);
  return runs;
}

void Shaper::ShapeLine(std::u16string_view line, bool rtl, std::vector<ShapedRun>& runs) {
  Scratch& s = *scratch_;
  s.itemizer.Itemize(line, rtl, s.items);
  ReorderItems(s.items);
  runs.resize(s.items.size());
  FontFace::Impl& impl = *face_->impl_;
  for (std::size_t r = 0; r < s.items.size(); ++r) {
    const TextItem& item = s.items[r];
    ShapedRun& run = runs[r];
    run.level = item.level;
    run.script = static_cast<std::uint32_t>(item.script);
    run.start = item.start;
    run.length = item.length;
    if (impl.hb_font != nullptr) {
      ShapeOutlineRun(impl.hb_font, impl.units_per_em, s.buffer, line, item, run.glyphs);
    } else {
      ShapeBitmapRun(impl, line, item, run.glyphs);
    }
    MarkClusters(run.glyphs, item.level % 2 == 1, item.start + item.length);
  }
}

std::int64_t Shaper::LineAdvance(std::u16string_view line, bool rtl) {
  ShapeLine(line, rtl, scratch_->runs);
  std::int64_t total = 0;
  for (const ShapedRun& run : scratch_->runs) {
    for (const ShapedGlyph& g : run.glyphs) total += g.advance;
  }
  return total;
}

}  // namespace kx::platform
