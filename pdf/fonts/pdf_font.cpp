#include "pdf/fonts/pdf_font.h"

#include <algorithm>
#include <cstdio>

#include "pdf/fonts/cff_cid_keyed.h"
#include "pdf/fonts/cff_subset.h"
#include "pdf/fonts/style_simulated.h"
#include "pdf/pdf_strings.h"
#include "pdf/truetype/truetype_collection.h"
#include "platform/message_text.h"
#include "platform/text_conversion.h"
#include "platform/unicode_text.h"

namespace kx::pdf {

struct PdfFont::Cluster {
  std::size_t first, end;       // glyphs, in visual order
  std::uint32_t start, length;  // code units of the line
  bool differs;
  bool moved;  // some glyph stands off its pen position: a mark placed on its base
  bool blank;
};

platform::FontRequest FaceRequestFor(const report::ReportFont& font) {
  if (IsStyleSimulatedFont(font)) return {font.name, false, false};
  return {font.name, font.bold(), font.italic()};
}

PdfFont::PdfFont(const report::ReportFont& font) : source_font_(font) {
  source_font_.height = -1000;  // metrics and widths at em 1000: already PDF glyph units
  face_ = platform::FontFace::Open(FaceRequestFor(font));
  shaper_ = std::make_unique<platform::Shaper>(face_);
}

// A PDF name needs ASCII; a family named in another script keeps its ASCII part.
std::u16string AsciiFamily(const std::string& family) {
  std::u16string name;
  for (char c : family) {
    if (c > 0x20 && c < 0x7F) name += static_cast<char16_t>(c);
    if (c == ' ' && !name.empty()) name += u' ';
  }
  while (!name.empty() && name.back() == u' ') name.pop_back();
  return name.empty() ? u"Fallback" : name;
}

PdfFont::PdfFont(std::shared_ptr<const platform::FontFace> fallback_face)
    : fallback_(true), face_(std::move(fallback_face)) {
  if (!face_) throw platform::FontError("No font to shape with");
  // The PostScript name tells the style too, so that a reader that draws the font
  // from its own fonts takes the same face.
  const std::string& ps = face_->postscript_name();
  source_font_.name = AsciiFamily(ps.empty() ? face_->resolved_family() : ps);
  source_font_.style = 0;
  source_font_.height = -1000;
  shaper_ = std::make_unique<platform::Shaper>(face_);
}

PdfFont::~PdfFont() = default;

void PdfFont::Record(std::uint16_t glyph, std::int32_t advance, std::u16string unicode) {
  if (glyph >= slot_.size()) slot_.resize(std::size_t(glyph) + 1, -1);
  if (slot_[glyph] >= 0) return;
  slot_[glyph] = static_cast<std::int32_t>(used_alphabet_.size());
  used_alphabet_.push_back(glyph);
  widths_.push_back(advance);
  used_alphabet_unicode_.push_back(std::move(unicode));
}

const std::vector<platform::ShapedRun>& PdfFont::Shape(std::u16string_view str, bool rtl) {
  shaper_->ShapeLine(str, rtl, runs_);
  return runs_;
}

std::u16string PdfFont::RemapString(std::u16string_view str, bool rtl) {
  if (str.empty()) return {};
  shaper_->ShapeLine(str, rtl, runs_);
  return RemapShaped(str, runs_);
}

std::u16string PdfFont::RemapShaped(std::u16string_view str, const std::vector<platform::ShapedRun>& runs) {
  std::vector<RemapPiece> pieces;
  for (const auto& run : runs) RemapRun(str, run, pieces);
  std::u16string result;
  for (const auto& piece : pieces) result += piece.glyphs;
  return result;
}

namespace {

bool HasSurrogate(std::u16string_view text) {
  for (char16_t unit : text) {
    if (unit >= 0xD800 && unit < 0xE000) return true;
  }
  return false;
}

bool HasJoiner(std::u16string_view text) {
  for (char16_t unit : text) {
    if (unit == u'\u200C' || unit == u'\u200D') return true;
  }
  return false;
}

// True when the glyphs of a cluster (in visual order, `count` of them from
// `first`) stand in another order than their characters: some glyph is the
// face's own glyph for another character of the cluster (a vowel sign drawn
// before its consonant).
bool Reordered(const platform::FontFace& face, std::u16string_view cluster, const platform::ShapedGlyph* first,
               std::size_t count, bool rtl) {
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t place = rtl ? count - 1 - k : k;
    for (std::size_t j = 0; j < cluster.size(); ++j) {
      if (j != place && face.NominalGlyph(cluster[j]) == first[k].glyph && first[k].glyph != 0) return true;
    }
  }
  return false;
}

// The text one glyph stands for, by the rules of RemapRun; `one_each` when the
// cluster's glyphs stand one for each code unit, in order.
std::u16string GlyphText(std::u16string_view str, const platform::ShapedGlyph& g, bool one_each) {
  if (g.cluster_length == 0 || std::size_t(g.cluster) + g.cluster_length > str.size()) return {};
  const std::u16string_view cluster = str.substr(g.cluster, g.cluster_length);
  if (one_each) return platform::ExtractableText(cluster.substr(g.cluster_index, 1));
  return g.cluster_index == 0 ? platform::ExtractableText(cluster) : std::u16string();
}

// True when `recorded` is the text GlyphText gives for the glyph; the common case of
// one glyph for one ordinary code unit is answered without building that text.
bool SameText(const std::u16string& recorded, std::u16string_view str, const platform::ShapedGlyph& g, bool one_each) {
  if (g.cluster_glyphs == 1 && g.cluster_length == 1 && g.cluster < str.size()) {
    const char16_t unit = str[g.cluster];
    if (unit >= 0x20 && unit < 0x7F) return recorded.size() == 1 && recorded[0] == unit;
  }
  return recorded == GlyphText(str, g, one_each);
}

// A right-to-left word's text in the order its glyphs stand on the page, code point
// by code point: readers turn a right-to-left passage around themselves.
std::u16string VisualOrder(std::u16string_view word) {
  std::u16string out;
  out.reserve(word.size());
  for (std::size_t end = word.size(); end > 0;) {
    std::size_t begin = end - 1;
    if (begin > 0 && word[begin] >= 0xDC00 && word[begin] < 0xE000 && word[begin - 1] >= 0xD800 &&
        word[begin - 1] < 0xDC00) {
      --begin;
    }
    out.append(word.substr(begin, end - begin));
    end = begin;
  }
  return out;
}

}  // namespace

void PdfFont::RemapRun(std::u16string_view str, const platform::ShapedRun& run, std::vector<RemapPiece>& pieces) {
  const auto& glyphs = run.glyphs;
  const bool rtl = run.level % 2 == 1;
  std::vector<Cluster>& clusters = clusters_;
  clusters.clear();
  for (std::size_t i = 0; i < glyphs.size();) {
    // A cluster's glyphs stand together in visual order.
    std::size_t end = i + 1;
    while (end < glyphs.size() && glyphs[end].cluster == glyphs[i].cluster) ++end;
    const auto& first = glyphs[i];
    const bool inside = std::size_t(first.cluster) + first.cluster_length <= str.size();
    const std::u16string_view cluster =
        inside ? str.substr(first.cluster, first.cluster_length) : std::u16string_view();
    const bool one_each = end - i > 1 && first.cluster_glyphs == first.cluster_length && !HasSurrogate(cluster) &&
                          !Reordered(*face_, cluster, &glyphs[i], end - i, rtl);
    // Glyphs that cannot each stand for one code unit are marked with their
    // cluster's text as a whole: readers then place that text over all of them.
    bool differs = (end - i > 1 && (!inside || !one_each)) || HasJoiner(cluster);
    bool moved = false;
    for (std::size_t k = i; k < end; ++k) {
      const platform::ShapedGlyph& g = glyphs[k];
      moved = moved || (end - i > 1 && (g.x_offset != 0 || g.y_offset != 0));
      if (IsUsed(g.glyph)) {
        differs =
            differs || !SameText(used_alphabet_unicode_[static_cast<std::size_t>(slot_[g.glyph])], str, g, one_each);
      } else {
        Record(g.glyph, g.advance == 0 ? 0 : face_->GlyphAdvance(g.glyph), GlyphText(str, g, one_each));
      }
    }
    const bool blank = cluster.size() == 1 && cluster[0] == u' ';
    clusters.push_back({i, end, inside ? first.cluster : 0, inside ? first.cluster_length : 0, differs, moved, blank});
    i = end;
  }

  auto add = [&](std::size_t from, std::size_t to, bool marked, std::u16string_view text) {
    if (marked) {
      pieces.push_back({{}, {}, platform::ActualText(text), true});
    } else if (pieces.empty() || pieces.back().needs_actual_text) {
      pieces.push_back({});
    }
    RemapPiece& piece = pieces.back();
    for (std::size_t k = from; k < to; ++k) {
      piece.glyphs.push_back(static_cast<char16_t>(glyphs[k].glyph));
      piece.shaped.push_back(glyphs[k]);
    }
  };
  // A word with a marked or positioned cluster carries its text as a whole:
  // readers that take a mark drawn back over its base for the start of a new word,
  // or a marked cluster for a word of its own, read it whole. Readers put visually
  // ordered right-to-left text in reading order themselves, and take what a passage
  // is said to stand for as visually ordered too, so a right-to-left word's text is
  // given in the order of its glyphs.
  for (std::size_t c = 0; c < clusters.size();) {
    if (clusters[c].blank) {
      add(clusters[c].first, clusters[c].end, clusters[c].differs, str.substr(clusters[c].start, clusters[c].length));
      ++c;
      continue;
    }
    std::size_t w = c;
    bool marked = false;
    while (w < clusters.size() && !clusters[w].blank) {
      marked = marked || clusters[w].differs || clusters[w].moved;
      ++w;
    }
    const Cluster& logical_first = rtl ? clusters[w - 1] : clusters[c];
    const Cluster& logical_last = rtl ? clusters[c] : clusters[w - 1];
    const std::uint32_t start = logical_first.start;
    const std::uint32_t stop = logical_last.start + logical_last.length;
    const std::u16string_view word = str.substr(start, stop > start ? stop - start : 0);
    if (rtl && marked) {
      add(clusters[c].first, clusters[w - 1].end, true, VisualOrder(word));
    } else {
      add(clusters[c].first, clusters[w - 1].end, marked, word);
    }
    c = w;
  }
}

std::string PdfFont::GetFontName() const {
  std::string base_font = platform::ToAnsi(source_font_.name);
  if (!IsStyleSimulatedFont(source_font_)) {
    std::string suffix;
    if (source_font_.bold()) suffix += "Bold";
    if (source_font_.italic()) suffix += "Italic";
    if (!suffix.empty()) base_font += "," + suffix;
  }
  return PdfNameText(base_font);
}

std::vector<std::uint8_t> PdfFont::GetFontFile(const WarningCallback& warn) {
  font_file_format = FontFileFormat::kTrueType;
  try {
    font_data = face_->FileData();
  } catch (const platform::FontError&) {
    font_data.clear();  // no data: an empty font stream is written
    return font_data;
  }
  if (font_data.empty()) return font_data;
  const auto face_index = static_cast<unsigned>(std::max(0, face_->face_index()));
  if (HasCffOutlines(font_data, face_index)) {
    // CFF outlines are embedded as a subset even when packing is off: only a
    // CID-keyed program can be drawn by glyph index.
    try {
      font_data = SubsetCffFont(font_data, face_index, used_alphabet_);
      font_file_format = FontFileFormat::kCidCff;
    } catch (const CffError& error) {
      font_data.clear();
      font_file_format = FontFileFormat::kNone;
      const std::string text = std::string(error.what()) + " (" + face_->file_path() + "); the font is not embedded";
      if (warn) {
        warn("Font embedding error", text);
      } else {
        truetype::PrintWarning("Font embedding error", text);
      }
    }
    return font_data;
  }
  if (!pack_font) return font_data;

  // Warnings and failures name the font file: the reader only sees its bytes.
  const std::string file = platform::EscapeControls(face_->file_path());
  const truetype::WarningCallback shown =
      warn ? truetype::WarningCallback(warn) : truetype::WarningCallback(truetype::PrintWarning);
  truetype::TrueTypeCollection collection(
      [&shown, &file](const std::string& caption, const std::string& message) {
        shown(caption, truetype::InFontFile(file, message));
      },
      [](std::u16string_view text) { return platform::FromAnsi(platform::ToAnsi(text)); });
  try {
    collection.Initialize(std::move(font_data));
    // The face that was shaped, by its index: in a collection the names of the
    // faces need not tell them apart.
    font_data = collection.PackFace(face_index, used_alphabet_);
  } catch (const truetype::TrueTypeError& error) {
    throw FontFileError(truetype::InFontFile(file, error.what()), error.table(),
                        {face_->file_path(), error.table().empty() ? "" : "table '" + error.table() + "'"});
  }
  return font_data;
}

}  // namespace kx::pdf
