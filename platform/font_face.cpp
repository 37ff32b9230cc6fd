#include "platform/font_face.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "platform/font_face_impl.h"
#include "platform/font_metrics.h"
#include "platform/text_conversion.h"
#include "platform/text_language.h"

#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H

namespace kx::platform {
namespace {

// One mutex for the FreeType library (whose face creation is not thread-safe),
// fontconfig and the face cache.
std::mutex& FontMutex() {
  static std::mutex mutex;
  return mutex;
}

FT_Library Library() {  // FontMutex held
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) throw FontError("Cannot start the font engine");
    return lib;
  }();
  return library;
}

using CacheKey = std::tuple<std::u16string, bool, bool>;

std::map<CacheKey, std::shared_ptr<FontFace>>& Cache() {  // FontMutex held
  static std::map<CacheKey, std::shared_ptr<FontFace>> cache;
  return cache;
}

struct Match {
  std::string path;
  int index = 0;
};

// Our own fontconfig configuration, released at exit so that nothing of it
// outlives the process's last use (the default one is the GUI toolkit's).
FcConfig* Config() {  // FontMutex held
  struct Holder {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~Holder() {
      if (config != nullptr) FcConfigDestroy(config);
    }
  };
  static Holder holder;
  if (holder.config == nullptr) throw FontError("Cannot load the font configuration");
  return holder.config;
}

// fontconfig's best face for the request; FontMutex held.
Match Resolve(const FontRequest& request) {
  FcConfig* config = Config();
  const std::string family = ToUtf8(request.family);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  Match match;
  FcChar8* file = nullptr;
  if (found != nullptr && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
    match.path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) match.index = index;
  }
  if (found != nullptr) FcPatternDestroy(found);
  if (match.path.empty()) throw FontError("No font found for \"" + family + "\"");
  return match;
}

// RAII for a FreeType face whose life is only the reading of its metrics.
struct FaceHolder {
  FT_Face face = nullptr;
  ~FaceHolder() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

FT_Face NewFace(const std::string& path, int face_index) {  // FontMutex held
  FT_Face face = nullptr;
  if (face_index < 0 || FT_New_Face(Library(), path.c_str(), face_index, &face) != 0) {
    throw FontError("Cannot read the font file \"" + path + "\"");
  }
  return face;
}

// Metrics of the face fontconfig gives for Arial in the same style.
std::optional<OutlineMetrics> ArialMetrics(const FontRequest& request) {  // FontMutex held
  const Match match = Resolve(FontRequest{u"Arial", request.bold, request.italic});
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), match.path.c_str(), match.index, &face) != 0) return std::nullopt;
  FaceHolder holder{face};
  return ReadOutlineMetrics(face);
}

// Fallback faces by file and index, so that every lookup that lands on one file
// shares one face object; FontMutex held.
std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>>& FallbackFaces() {
  static std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>> faces;
  return faces;
}

// (family, bold, italic, characters, language).
using FallbackKey = std::tuple<std::u16string, bool, bool, std::u32string, std::string>;

std::map<FallbackKey, std::optional<Match>>& FallbackMatches() {  // FontMutex held
  static std::map<FallbackKey, std::optional<Match>> matches;
  return matches;
}

enum class Generic { kSans, kSerif, kMono, kUnknown };

Generic GenericNamed(std::string_view name) {
  if (name == "sans-serif") return Generic::kSans;
  if (name == "serif") return Generic::kSerif;
  if (name == "monospace") return Generic::kMono;
  return Generic::kUnknown;
}

// The generic family fontconfig files a family under: the first generic name its
// substitution rules add (Arial: sans-serif, Times: serif, Courier: monospace;
// fontconfig's own default for a family it does not know is sans-serif).
Generic GenericOf(FcConfig* config, const std::string& family) {  // FontMutex held
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  Generic generic = Generic::kSans;
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    const Generic named = GenericNamed(reinterpret_cast<const char*>(name));
    if (named != Generic::kUnknown) {
      generic = named;
      break;
    }
  }
  FcPatternDestroy(pattern);
  return generic;
}

struct FaceGeneric {
  Generic generic = Generic::kUnknown;
  bool by_name = false;  // the family's name says it, the surest sign
};

// What a face is: as its family name says ("Noto Serif Sinhala"), else by the
// spacing fontconfig measured, else by the face's own PANOSE classification.
FaceGeneric GenericOfFace(FcPattern* font, std::string_view family, const std::string& path, int index) {
  if (NameHasWord(family, "Mono")) return {Generic::kMono, true};
  if (NameHasWord(family, "Sans")) return {Generic::kSans, true};  // "MS Sans Serif" too
  if (NameHasWord(family, "Serif")) return {Generic::kSerif, true};
  int spacing = FC_PROPORTIONAL;
  if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch && spacing == FC_MONO) {
    return {Generic::kMono, false};
  }
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), path.c_str(), index, &face) != 0) return {};
  FaceHolder holder{face};
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // PANOSE for Latin text: proportion 9 is monospaced; serif styles 2 to 10 have
  // serifs, 11 to 15 (normal, obtuse, perpendicular sans, flared, rounded) not.
  if (os2 == nullptr || os2->panose[0] != 2) return {};
  if (os2->panose[3] == 9) return {Generic::kMono, false};
  if (os2->panose[1] >= 2 && os2->panose[1] <= 10) return {Generic::kSerif, false};
  if (os2->panose[1] >= 11 && os2->panose[1] <= 15) return {Generic::kSans, false};
  return {};
}

// The face a typographer would set the characters in beside the report font:
// among the scalable sfnt faces that draw every character, a real bold for bold
// text first, then the report font's generic family (a face that does not say
// what it is between one that matches and one that does not), then the slant,
// then the faces drawn for the text's language, then the nearest weight, then the
// face whose name states its genre, then the face made for few scripts over one
// that covers many (Noto Sans Arabic before DejaVu Sans), then fontconfig's own
// order for the family, weight, slant, language and characters. The outline
// format plays no part. FontMutex held.
std::optional<Match> ResolveFallback(const FontRequest& request, std::u32string_view chars,
                                     const std::string& language) {
  FcConfig* config = Config();
  const std::string family = ToUtf8(request.family);
  const Generic wanted = GenericOf(config, family);
  const int wanted_weight = request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  FcCharSet* needed = FcCharSetCreate();
  for (char32_t c : chars) FcCharSetAddChar(needed, c);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, wanted_weight);
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddCharSet(pattern, FC_CHARSET, needed);
  if (!language.empty()) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  std::optional<Match> best;
  std::array<int, 8> best_key{};
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    FcChar8* name = nullptr;
    FcBool scalable = FcFalse;
    int index = 0;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetIsSubset(needed, has)) continue;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) continue;
    // Only sfnt outlines can be shaped and embedded.
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch || format == nullptr) continue;
    const std::string_view kind = reinterpret_cast<const char*>(format);
    if (kind != "TrueType" && kind != "CFF") continue;
    // The high bits name an instance of a variable font, whose default instance is
    // what would be drawn: its weight would be a false promise.
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    if ((index >> 16) != 0) continue;
    const std::string_view face_family =
        FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr
            ? reinterpret_cast<const char*>(name)
            : "";
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcChar8* style = nullptr;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    // Some bold faces give a regular weight class (Noto Nastaliq Urdu Bold says 400);
    // their style name is the surer word.
    if (weight < FC_WEIGHT_BOLD && FcPatternGetString(font, FC_STYLE, 0, &style) == FcResultMatch &&
        style != nullptr && NameHasWord(reinterpret_cast<const char*>(style), "Bold")) {
      weight = FC_WEIGHT_BOLD;
    }
    const int weight_miss = (weight >= FC_WEIGHT_DEMIBOLD) != request.bold ? 1 : 0;
    if (best && weight_miss > best_key[0]) continue;  // spares reading the face
    const std::string path = reinterpret_cast<const char*>(file);
    const FaceGeneric generic = GenericOfFace(font, face_family, path, index);
    const int generic_rank = generic.generic == wanted ? 0 : generic.generic == Generic::kUnknown ? 1 : 2;
    const std::array<int, 8> key{weight_miss,
                                 generic_rank,
                                 (slant != FC_SLANT_ROMAN) != request.italic ? 1 : 0,
                                 LanguageMarkRank(face_family, language),
                                 std::abs(weight - wanted_weight),
                                 generic.by_name ? 0 : 1,
                                 static_cast<int>(FcCharSetCount(has)),
                                 i};
    if (!best || key < best_key) {
      best = Match{path, index};
      best_key = key;
    }
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcCharSetDestroy(needed);
  return best;
}

}  // namespace

FontFace::Impl::~Impl() {
  if (hb_font != nullptr) hb_font_destroy(hb_font);
  if (ft_face != nullptr) {
    std::lock_guard<std::mutex> lock(FontMutex());
    FT_Done_Face(ft_face);
  }
}

std::int32_t FontFace::Impl::BitmapAdvance(std::uint32_t glyph) {
  std::lock_guard<std::mutex> lock(ft_mutex);
  if (ft_face == nullptr || strike_ppem_26_6 <= 0 || glyph >= static_cast<std::uint32_t>(ft_face->num_glyphs)) {
    return 0;
  }
  if (FT_Load_Glyph(ft_face, glyph, FT_LOAD_DEFAULT) != 0) return 0;
  return ScaleToEm1000(ft_face->glyph->advance.x, strike_ppem_26_6);
}

namespace {

// Builds a face; FontMutex held.
std::unique_ptr<FontFace::Impl> OpenLocked(const FontRequest& request, const std::string& path, int face_index) {
  auto impl = std::make_unique<FontFace::Impl>();
  impl->request = request;
  impl->path = path;
  impl->index = face_index;

  FaceHolder holder{NewFace(path, face_index)};
  FT_Face face = holder.face;
  if (face->family_name != nullptr) impl->resolved_family = face->family_name;
  if (const char* name = FT_Get_Postscript_Name(face)) impl->postscript_name = name;
  const std::optional<OutlineMetrics> own = ReadOutlineMetrics(face);
  impl->outline = own.has_value();
  if (FT_IS_SFNT(face) && FT_IS_SCALABLE(face)) {
    const char* format = FT_Get_Font_Format(face);
    const std::string_view name = format != nullptr ? format : "";
    if (name == "TrueType") impl->format = OutlineFormat::kTrueType;
    if (name == "CFF") impl->format = OutlineFormat::kCff;
  }
  impl->metrics = MetricsOrFallback(own, request, [&request] { return ArialMetrics(request); });

  if (FT_IS_SFNT(face)) {
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (blob == nullptr) throw FontError("Cannot read the font file \"" + path + "\"");
    hb_face_t* hb_face = hb_face_create(blob, static_cast<unsigned>(face_index));
    hb_blob_destroy(blob);
    impl->hb_font = hb_font_create(hb_face);
    impl->units_per_em = static_cast<long>(hb_face_get_upem(hb_face));
    impl->glyph_count = static_cast<int>(hb_face_get_glyph_count(hb_face));
    hb_face_destroy(hb_face);
    // hb_font_create's default scale is the em in font units.
    hb_font_make_immutable(impl->hb_font);
    if (impl->units_per_em <= 0 || impl->glyph_count <= 0) {
      throw FontError("Cannot read the font file \"" + path + "\"");
    }
  } else {
    if (face->num_fixed_sizes <= 0 || FT_Select_Size(face, 0) != 0) {
      throw FontError("Cannot read the font file \"" + path + "\"");
    }
    impl->strike_ppem_26_6 = face->available_sizes[0].y_ppem;
    impl->glyph_count = static_cast<int>(face->num_glyphs);
    impl->ft_face = face;
    holder.face = nullptr;  // kept by the face
  }
  return impl;
}

}  // namespace

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontFace::~FontFace() = default;

std::shared_ptr<FontFace> FontFace::Open(const FontRequest& request) {
  std::lock_guard<std::mutex> lock(FontMutex());
  const CacheKey key{request.family, request.bold, request.italic};
  auto& cache = Cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const Match match = Resolve(request);
  std::shared_ptr<FontFace> face(new FontFace(OpenLocked(request, match.path, match.index)));
  cache.emplace(key, face);
  return face;
}

bool FontFace::IsOpen(const FontRequest& request) {
  std::lock_guard<std::mutex> lock(FontMutex());
  return Cache().count(CacheKey{request.family, request.bold, request.italic}) != 0;
}

std::shared_ptr<FontFace> FontFace::OpenFile(const FontRequest& request, const std::string& path,
                                             int face_index) {
  std::lock_guard<std::mutex> lock(FontMutex());
  return std::shared_ptr<FontFace>(new FontFace(OpenLocked(request, path, face_index)));
}

std::shared_ptr<FontFace> FontFace::OpenFallback(const FontRequest& request, std::u32string_view chars) {
  if (chars.empty()) return nullptr;
  std::lock_guard<std::mutex> lock(FontMutex());
  std::string language = TextLanguage(chars, UserLocaleName());
  FallbackKey key{request.family, request.bold, request.italic, std::u32string(chars), language};
  auto& matches = FallbackMatches();
  auto it = matches.find(key);
  if (it == matches.end()) it = matches.emplace(std::move(key), ResolveFallback(request, chars, language)).first;
  if (!it->second) return nullptr;
  const Match& match = *it->second;
  auto& faces = FallbackFaces();
  const auto face_key = std::make_pair(match.path, match.index);
  if (auto found = faces.find(face_key); found != faces.end()) return found->second;
  std::shared_ptr<FontFace> face;
  try {
    face.reset(new FontFace(OpenLocked(FontRequest{u"", request.bold, request.italic}, match.path, match.index)));
  } catch (const FontError&) {
    it->second.reset();  // a file fontconfig lists but no one can read: no fallback
    return nullptr;
  }
  // The face is named by its own family wherever a name is written.
  face->impl_->request.family = Utf8ToUtf16(face->impl_->resolved_family);
  faces.emplace(face_key, face);
  return face;
}

OutlineFormat FontFace::outline_format() const { return impl_->format; }

std::uint16_t FontFace::NominalGlyph(char32_t c) const {
  if (impl_->hb_font != nullptr) {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(impl_->hb_font, c, &glyph) || glyph > 0xFFFF) return 0;
    return static_cast<std::uint16_t>(glyph);
  }
  std::lock_guard<std::mutex> lock(impl_->ft_mutex);
  return impl_->ft_face != nullptr ? static_cast<std::uint16_t>(FT_Get_Char_Index(impl_->ft_face, c)) : 0;
}

const FontRequest& FontFace::request() const { return impl_->request; }
const std::string& FontFace::resolved_family() const { return impl_->resolved_family; }
const std::string& FontFace::postscript_name() const { return impl_->postscript_name; }
const std::string& FontFace::file_path() const { return impl_->path; }
int FontFace::face_index() const { return impl_->index; }
bool FontFace::is_outline() const { return impl_->outline; }
const OutlineMetrics& FontFace::metrics() const { return impl_->metrics; }
int FontFace::glyph_count() const { return impl_->glyph_count; }

std::vector<std::uint8_t> FontFace::FileData() const {
  std::ifstream in(impl_->path, std::ios::binary);
  if (!in) throw FontError("Cannot read the font file \"" + impl_->path + "\"");
  // In large blocks: a font file is read whole for every document that embeds it.
  // Room for the whole file at once, so that a large one is not copied as it grows.
  std::vector<std::uint8_t> data;
  constexpr std::size_t kBlock = 256 * 1024;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (!in) throw FontError("Cannot read the font file \"" + impl_->path + "\"");
  if (size > 0) data.reserve(static_cast<std::size_t>(size) + kBlock);
  for (;;) {
    const std::size_t used = data.size();
    data.resize(used + kBlock);
    in.read(reinterpret_cast<char*>(data.data() + used), static_cast<std::streamsize>(kBlock));
    data.resize(used + static_cast<std::size_t>(in.gcount()));
    if (!in) break;
  }
  if (in.bad()) throw FontError("Cannot read the font file \"" + impl_->path + "\"");
  return data;
}

std::vector<std::uint8_t> FontFace::FaceData() const {
  std::vector<std::uint8_t> data = FileData();
  const bool collection = data.size() >= 4 && data[0] == 't' && data[1] == 't' && data[2] == 'c' && data[3] == 'f';
  if (impl_->hb_font == nullptr || !collection) return data;
  hb_face_t* face = hb_font_get_face(impl_->hb_font);
  hb_face_t* builder = hb_face_builder_create();
  hb_tag_t tags[64];
  unsigned int start = 0;
  for (unsigned int count = 64; count == 64; start += count) {
    count = 64;
    hb_face_get_table_tags(face, start, &count, tags);
    for (unsigned int k = 0; k < count; ++k) {
      hb_blob_t* table = hb_face_reference_table(face, tags[k]);
      hb_face_builder_add_table(builder, tags[k], table);
      hb_blob_destroy(table);
    }
  }
  hb_blob_t* blob = hb_face_reference_blob(builder);
  unsigned int length = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(hb_blob_get_data(blob, &length));
  data.assign(bytes, bytes + length);
  hb_blob_destroy(blob);
  hb_face_destroy(builder);
  if (data.empty()) throw FontError("Cannot read the font file \"" + impl_->path + "\"");
  return data;
}

std::vector<std::uint8_t> FontFace::TableData(std::uint32_t tag) const {
  if (impl_->hb_font == nullptr) return {};
  hb_blob_t* table = hb_face_reference_table(hb_font_get_face(impl_->hb_font), tag);
  unsigned int length = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(hb_blob_get_data(table, &length));
  std::vector<std::uint8_t> data(bytes, bytes + length);
  hb_blob_destroy(table);
  return data;
}

std::int32_t FontFace::GlyphAdvance(std::uint16_t glyph) const {
  if (glyph >= impl_->glyph_count) return 0;
  if (impl_->hb_font != nullptr) {
    return ScaleToEm1000(hb_font_get_glyph_h_advance(impl_->hb_font, glyph), impl_->units_per_em);
  }
  return impl_->BitmapAdvance(glyph);
}

}  // namespace kx::platform
