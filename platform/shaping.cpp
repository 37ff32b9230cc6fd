/*
 * Turns a line of UTF-16 text into runs of positioned glyphs at an em of 1000. ShapeLine replaces
 * control characters with display forms, splits the line into items of one level and script, and
 * puts those in visual order. It shapes each item with the Shaper's face (HarfBuzz for sfnt faces,
 * the character map for others); an item that shows glyph 0 has its characters reassigned to
 * fallback faces and is shaped again in pieces of one face. ShapePart and TakePart reuse a whole
 * shaped line's glyphs for a part of it when HarfBuzz allows a break at both cuts. Every call
 * reuses the one Scratch, and fallbacks_ holds the fallback faces that runs point to.
 */
#include "platform/shaping.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <hb.h>

#include "platform/font_face_impl.h"
#include "platform/font_metrics.h"
#include "platform/shaping_itemize.h"
#include "platform/unicode_text.h"

namespace kx::platform {

// Working storage reused from one line to the next so that its buffers keep their capacity.
// display and unit_face are indexed by code unit of the current line.
struct Shaper::Scratch {
  hb_buffer_t* buffer = nullptr;
  LineItemizer itemizer;
  std::vector<TextItem> items;
  std::vector<ShapedRun> runs;  // for LineAdvance
  std::vector<std::uint32_t> cluster_ends;
  std::u16string display;               // the line with its control characters replaced
  std::vector<const FontFace*> unit_face;  // per code unit of the line, during fallback

  Scratch() : buffer(hb_buffer_create()) {}
  ~Scratch() { hb_buffer_destroy(buffer); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

namespace {

// Sets cluster_length and cluster_start of glyphs in visual order of a run whose
// logical order is left to right (`rtl` false) or right to left.
void MarkClusters(std::vector<ShapedGlyph>& glyphs, bool rtl, std::uint32_t run_end) {
  const std::size_t n = glyphs.size();
  // Walk in logical order, where cluster values never decrease.
  auto logical = [&](std::size_t k) -> ShapedGlyph& { return glyphs[rtl ? n - 1 - k : k]; };
  // Glyphs arrive in visual order; for a right-to-left run logical index k maps to n-1-k, so one
  // walk serves both directions. Clusters 0,0,2,3 with run_end 5 give lengths 2,2,1,2 and glyph
  // counts 2,2,1,1.
  std::size_t k = 0;
  while (k < n) {
    const std::uint32_t cluster = logical(k).cluster;
    std::size_t end = k;
    while (end < n && logical(end).cluster == cluster) ++end;
    const std::uint32_t next = end < n ? logical(end).cluster : run_end;
    // A following value that is not greater gives length 0 rather than wrapping the unsigned
    // subtraction.
    const std::uint32_t length = next > cluster ? next - cluster : 0;
    for (std::size_t j = k; j < end; ++j) {
      logical(j).cluster_length = length;
      logical(j).cluster_start = j == k;
      logical(j).cluster_glyphs = static_cast<std::uint32_t>(end - k);
      logical(j).cluster_index = static_cast<std::uint32_t>(j - k);
    }
    k = end;
  }
}

void ShapeOutlineRun(hb_font_t* font, long units_per_em, hb_buffer_t* buffer, std::u16string_view line,
                     const TextItem& item, std::vector<ShapedGlyph>& glyphs) {
  // Clearing the contents also resets direction, script and flags, so all of them are set again
  // for each run.
  hb_buffer_clear_contents(buffer);
  // The whole line is passed as context so that joining looks across run ends.
  hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(line.data()), static_cast<int>(line.size()),
                      item.start, static_cast<int>(item.length));
  hb_buffer_set_direction(buffer, item.level % 2 == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, item.script);
  hb_buffer_set_language(buffer, hb_language_from_string("und", -1));
  // HarfBuzz leaves no glyph for default ignorables, just as ShapeBitmapRun skips them, so the two
  // paths yield comparable glyph lists.
  hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
  hb_shape(font, buffer, nullptr, 0);

  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
  glyphs.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    ShapedGlyph& g = glyphs[i];
    g.glyph = static_cast<std::uint16_t>(info[i].codepoint);
    // Positions come in font units, since the HarfBuzz font has a scale of one unit per font unit,
    // and are rounded to em 1000 like the metrics.
    g.advance = ScaleToEm1000(pos[i].x_advance, units_per_em);
    // Most glyphs sit on their pen position.
    g.x_offset = pos[i].x_offset != 0 ? ScaleToEm1000(pos[i].x_offset, units_per_em) : 0;
    g.y_offset = pos[i].y_offset != 0 ? ScaleToEm1000(pos[i].y_offset, units_per_em) : 0;
    // The buffer holds the whole line, so a cluster is a UTF-16 code-unit offset into the line,
    // not into the item.
    g.cluster = info[i].cluster;
    // TakePart reads this flag: cutting the text at this glyph's cluster could shape differently.
    g.unsafe_to_break = (hb_glyph_info_get_glyph_flags(&info[i]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0;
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
    // A glyph's cluster is the offset of its first code unit, so a surrogate pair at units 7 and 8
    // gives one glyph with cluster 7.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < end && line[i + 1] >= 0xDC00 && line[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (line[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (IsDefaultIgnorable(c)) continue;
    {
      // The FreeType face is shared by every Shaper on this face, and its mutex serialises the
      // lookups.
      std::lock_guard<std::mutex> lock(face.ft_mutex);
      g.glyph = static_cast<std::uint16_t>(FT_Get_Char_Index(face.ft_face, c));
    }
    g.advance = face.BitmapAdvance(g.glyph);
    glyphs.push_back(g);
  }
  // The reversal puts a right-to-left run in visual order, the order in which HarfBuzz returns its
  // glyphs.
  if (item.level % 2 == 1) std::reverse(glyphs.begin(), glyphs.end());
}

}  // namespace

Shaper::Shaper(std::shared_ptr<const FontFace> face)
    : face_(std::move(face)), scratch_(std::make_unique<Scratch>()) {
  // A null face throws here, so no other method checks face_.
  if (!face_) throw FontError("No font to shape with");
}

Shaper::~Shaper() = default;

std::vector<ShapedRun> Shaper::ShapeLine(std::u16string_view line, bool rtl) {
  std::vector<ShapedRun> runs;
  ShapeLine(line, rtl, runs);
  return runs;
}

namespace {

// Reports the code point's length in units through `units`. A pair counts only when its low half
// lies before end; any lone surrogate reads as U+FFFD.
char32_t CodePointAt(std::u16string_view text, std::uint32_t i, std::uint32_t end, std::uint32_t& units) {
  const char16_t unit = text[i];
  units = 1;
  if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < end && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
    units = 2;
    return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  return unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit;
}

// Characters that stay with the character before them when faces are chosen.
bool ExtendsCluster(char32_t c) {
  // Joiners, default ignorables and marks of the three mark categories stay with their base, so a
  // mark is assigned the same face as its letter.
  if (c == 0x200D || IsDefaultIgnorable(c)) return true;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

// True when a glyph 0 stands for a character the face lacks.
bool HasMissingGlyph(const std::vector<ShapedGlyph>& glyphs) {
  for (const ShapedGlyph& g : glyphs) {
    if (g.glyph == 0) return true;
  }
  return false;
}

struct Cluster {
  std::uint32_t start = 0, end = 0;
  std::u32string chars;  // what a face must have to draw it (ignorables left out)
};

bool Covers(const FontFace& face, const std::u32string& chars) {
  for (char32_t c : chars) {
    if (face.NominalGlyph(c) == 0) return false;
  }
  return true;
}

}  // namespace

void Shaper::AssignFallbackFaces(std::u16string_view line, std::uint32_t start, std::uint32_t end) {
  Scratch& s = *scratch_;
  const FontFace* own = face_.get();
  std::vector<Cluster> missing;
  for (std::uint32_t i = start; i < end;) {
    // A cluster is one base character plus the extending characters after it: e followed by U+0301
    // is one cluster of two units. The test on cluster.end > i always takes the first character,
    // even one that would extend.
    Cluster cluster{i, i, {}};
    std::uint32_t units = 0;
    do {
      const char32_t c = CodePointAt(line, cluster.end, end, units);
      if (cluster.end > i && !ExtendsCluster(c)) break;
      if (!IsDefaultIgnorable(c)) cluster.chars.push_back(c);
      cluster.end += units;
    } while (cluster.end < end);
    // Every unit starts on the Shaper's own face. Only clusters that face cannot cover are
    // reconsidered, and those that no fallback covers keep it.
    for (std::uint32_t k = cluster.start; k < cluster.end; ++k) s.unit_face[k] = own;
    // A cluster made only of ignorables has no chars to check, so it is never missing.
    if (!Covers(*own, cluster.chars)) missing.push_back(std::move(cluster));
    i = cluster.end;
  }
  if (missing.empty()) return;

  // Stores each fallback face once in fallbacks_, compared by pointer, and returns the raw pointer
  // that unit_face and the runs hold; fallbacks_ keeps that face alive.
  auto keep = [this](std::shared_ptr<FontFace> face) -> const FontFace* {
    if (!face) return nullptr;
    for (const auto& kept : fallbacks_) {
      if (kept.get() == face.get()) return kept.get();
    }
    fallbacks_.push_back(std::move(face));
    return fallbacks_.back().get();
  };
  auto assign = [&s](const Cluster& c, const FontFace* face) {
    for (std::uint32_t k = c.start; k < c.end; ++k) s.unit_face[k] = face;
  };
  // One face for all of the run's missing characters keeps a word in one font, so
  // that its letters join; failing that, one per cluster, then per base character.
  std::u32string all;
  for (const Cluster& c : missing) all += c.chars;
  // Sorting and removing duplicates makes the characters a set, so the same missing letters in any
  // order make the same request.
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  const FontRequest& request = face_->request();
  if (const FontFace* face = keep(FontFace::OpenFallback(request, all))) {
    for (const Cluster& c : missing) assign(c, face);
    return;
  }
  for (const Cluster& c : missing) {
    const FontFace* face = keep(FontFace::OpenFallback(request, c.chars));
    if (face == nullptr && c.chars.size() > 1) {
      // As a last try, the first collected character, the base, is looked up alone.
      face = keep(FontFace::OpenFallback(request, c.chars.substr(0, 1)));
    }
    if (face != nullptr) assign(c, face);
  }
}

std::u16string_view Shaper::DisplayForm(std::u16string_view line) {
  // When a copy was needed, the returned view points into s.display, so it lasts only until this
  // Shaper's next DisplayForm call.
  if (!NeedsDisplayForm(line)) return line;
  Scratch& s = *scratch_;
  s.display.assign(line);
  for (char16_t& unit : s.display) unit = DisplayUnit(unit);
  return s.display;
}

void Shaper::ShapeLine(std::u16string_view line, bool rtl, std::vector<ShapedRun>& runs) {
  Scratch& s = *scratch_;
  line = DisplayForm(line);
  // Items come from the display form, and ReorderItems puts them in visual order, which the runs
  // keep.
  s.itemizer.Itemize(line, rtl, s.items);
  ReorderItems(s.items);
  std::size_t count = 0;
  auto next_run = [&runs, &count](const TextItem& item, std::uint32_t start, std::uint32_t length,
                                  const FontFace* face) -> ShapedRun& {
    // Runs already in the vector are reused along with their glyph storage. count is how many are
    // in use, and the vector is cut to that at the end.
    if (runs.size() <= count) runs.resize(count + 1);
    ShapedRun& run = runs[count++];
    run.level = item.level;
    run.script = static_cast<std::uint32_t>(item.script);
    run.start = start;
    run.length = length;
    run.face = face;
    return run;
  };
  auto shape = [&](const FontFace& face, const TextItem& item, std::vector<ShapedGlyph>& glyphs) {
    FontFace::Impl& impl = *face.impl_;
    if (impl.hb_font != nullptr) {
      ShapeOutlineRun(impl.hb_font, impl.units_per_em, s.buffer, line, item, glyphs);
    } else {
      ShapeBitmapRun(impl, line, item, glyphs);
    }
    MarkClusters(glyphs, item.level % 2 == 1, item.start + item.length);
  };

  for (const TextItem& item : s.items) {
    ShapedRun& run = next_run(item, item.start, item.length, face_.get());
    shape(*face_, item, run.glyphs);
    if (!HasMissingGlyph(run.glyphs)) continue;

    // Some characters need other faces: the item is shaped again in pieces of one face.
    --count;
    // The run with glyph 0 was discarded by the decrement above, so the first piece takes its
    // slot.
    const std::uint32_t end = item.start + item.length;
    // unit_face is indexed by code unit of the line, so it must reach this item's end.
    if (s.unit_face.size() < end) s.unit_face.resize(end);
    AssignFallbackFaces(line, item.start, end);
    std::vector<TextItem> pieces;
    for (std::uint32_t i = item.start; i < end;) {
      std::uint32_t k = i + 1;
      while (k < end && s.unit_face[k] == s.unit_face[i]) ++k;
      // Pieces are the longest spans of one face: faces A A B B A A over units 0-5 give pieces
      // 0-2, 2-4 and 4-6, each keeping the item's level and script.
      pieces.push_back(TextItem{i, k - i, item.level, item.script});
      i = k;
    }
    // Pieces are built in logical order, so a right-to-left item lists them from last to first to
    // stay in visual order.
    if (item.level % 2 == 1) std::reverse(pieces.begin(), pieces.end());
    for (const TextItem& piece : pieces) {
      // A piece still on the own face may show glyph 0 again; it is not sent to the fallback faces
      // a second time.
      const FontFace* face = s.unit_face[piece.start];
      ShapedRun& part = next_run(item, piece.start, piece.length, face);
      shape(*face, piece, part.glyphs);
    }
  }
  runs.resize(count);
}

bool Shaper::ShapePart(std::u16string_view text, bool rtl, const std::vector<ShapedRun>& shaped, std::size_t start,
                       std::size_t length, std::vector<ShapedRun>& runs) {
  // The part is the whole text, so the shaped runs are copied as they are.
  if (start == 0 && length == text.size()) {
    runs = shaped;
    return true;
  }
  if (TakePart(text, rtl, shaped, start, length, runs)) return true;
  // The part is shaped on its own; returning false tells the caller the glyphs were not taken from
  // `shaped`.
  ShapeLine(text.substr(start, length), rtl, runs);
  return false;
}

bool Shaper::TakePart(std::u16string_view text, bool rtl, const std::vector<ShapedRun>& shaped, std::size_t start,
                      std::size_t length, std::vector<ShapedRun>& runs) {
  // Only HarfBuzz tells where a break is safe; one left-to-right run in this
  // face keeps the glyphs in the order of their clusters, which never decrease.
  if (length == 0 || start + length > text.size() || shaped.size() != 1 || face_->impl_->hb_font == nullptr) {
    return false;
  }
  const ShapedRun& whole = shaped.front();
  if (whole.face != face_.get() || whole.level % 2 != 0 || whole.start != 0 || whole.length != text.size()) {
    return false;
  }
  // The part alone must be one run shaped as the whole was: same script, same direction.
  Scratch& s = *scratch_;
  // Itemizing the part alone catches a part whose level or script would differ from the whole's;
  // slicing the glyphs would then give a shaping the part never gets.
  s.itemizer.Itemize(DisplayForm(text.substr(start, length)), rtl, s.items);
  if (s.items.size() != 1 || s.items[0].level != whole.level ||
      static_cast<std::uint32_t>(s.items[0].script) != whole.script) {
    return false;
  }

  const std::vector<ShapedGlyph>& glyphs = whole.glyphs;
  const std::size_t end = start + length;
  // A binary search for the first glyph whose cluster reaches unit. It is valid because clusters
  // never decrease in this left-to-right run.
  auto first_at = [&glyphs](std::size_t unit) {
    return static_cast<std::size_t>(
        std::partition_point(glyphs.begin(), glyphs.end(), [unit](const ShapedGlyph& g) { return g.cluster < unit; }) -
        glyphs.begin());
  };
  // Each end is either the text's own end or the start of a cluster that is safe to break at.
  auto safe_cut = [&glyphs](std::size_t at, std::size_t unit) {
    // A glyph must start exactly at that unit, and no glyph of that cluster may be flagged unsafe
    // to break. In "office" with an ffi ligature over units 1-3, a cut at 2 finds the first glyph
    // at cluster 4 and fails.
    if (at == glyphs.size() || glyphs[at].cluster != unit) return false;
    for (std::size_t k = at; k < glyphs.size() && glyphs[k].cluster == unit; ++k) {
      if (glyphs[k].unsafe_to_break) return false;
    }
    return true;
  };
  const std::size_t first = first_at(start), last = first_at(end);
  // No glyph falls in the range, as when the part holds only ignorables.
  if (first == last) return false;
  if (start > 0 && !safe_cut(first, start)) return false;
  if (end < text.size() && !safe_cut(last, end)) return false;
  // A missing glyph would send the part alone to the fallback faces.
  for (std::size_t k = first; k < last; ++k) {
    if (glyphs[k].glyph == 0) return false;
  }

  runs.resize(1);
  ShapedRun& run = runs.front();
  run.level = whole.level;
  run.script = whole.script;
  run.start = 0;
  run.length = static_cast<std::uint32_t>(length);
  run.face = whole.face;
  run.glyphs.assign(glyphs.begin() + static_cast<std::ptrdiff_t>(first),
                    glyphs.begin() + static_cast<std::ptrdiff_t>(last));
  // Clusters are rebased to the part. MarkClusters runs again so that the last cluster's length
  // ends at the part's end, not at the next cluster of the whole.
  for (ShapedGlyph& g : run.glyphs) g.cluster -= static_cast<std::uint32_t>(start);
  MarkClusters(run.glyphs, false, run.length);
  return true;
}

std::int64_t Shaper::LineAdvance(std::u16string_view line, bool rtl) {
  ShapeLine(line, rtl, scratch_->runs);
  std::int64_t total = 0;
  for (const ShapedRun& run : scratch_->runs) {
    // Advances are at em 1000 and summed in 64 bits. The runs go into scratch so their storage is
    // reused.
    for (const ShapedGlyph& g : run.glyphs) total += g.advance;
  }
  return total;
}

}  // namespace kx::platform
