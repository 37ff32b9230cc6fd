#include "platform/font_face.h"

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

#include FT_FONT_FORMATS_H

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

using FallbackKey = std::tuple<std::u16string, bool, bool, std::u32string>;

std::map<FallbackKey, std::optional<Match>>& FallbackMatches() {  // FontMutex held
  static std::map<FallbackKey, std::optional<Match>> matches;
  return matches;
}

// The first scalable sfnt face in fontconfig's order for the request that covers
// every character, a TrueType-outline face before a CFF one; FontMutex held.
std::optional<Match> ResolveFallback(const FontRequest& request, std::u32string_view chars) {
  FcConfig* config = Config();
  const std::string family = ToUtf8(request.family);
  FcCharSet* wanted = FcCharSetCreate();
  for (char32_t c : chars) FcCharSetAddChar(wanted, c);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  std::optional<Match> truetype, cff;
  for (int i = 0; set != nullptr && i < set->nfont && !truetype; ++i) {
    FcPattern* font = set->fonts[i];
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    FcBool scalable = FcFalse;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetIsSubset(wanted, has)) continue;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) continue;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch || format == nullptr) continue;
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    // The high bits name an instance of a variable font; its default instance is drawn.
    Match match{reinterpret_cast<const char*>(file), index & 0xFFFF};
    const std::string_view kind = reinterpret_cast<const char*>(format);
    if (kind == "TrueType") truetype = std::move(match);
    if (kind == "CFF" && !cff) cff = std::move(match);
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcCharSetDestroy(wanted);
  return truetype ? truetype : cff;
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

std::shared_ptr<FontFace> FontFace::OpenFile(const FontRequest& request, const std::string& path,
                                             int face_index) {
  std::lock_guard<std::mutex> lock(FontMutex());
  return std::shared_ptr<FontFace>(new FontFace(OpenLocked(request, path, face_index)));
}

std::shared_ptr<FontFace> FontFace::OpenFallback(const FontRequest& request, std::u32string_view chars) {
  if (chars.empty()) return nullptr;
  std::lock_guard<std::mutex> lock(FontMutex());
  FallbackKey key{request.family, request.bold, request.italic, std::u32string(chars)};
  auto& matches = FallbackMatches();
  auto it = matches.find(key);
  if (it == matches.end()) it = matches.emplace(std::move(key), ResolveFallback(request, chars)).first;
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
  std::vector<std::uint8_t> data;
  constexpr std::size_t kBlock = 256 * 1024;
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

std::int32_t FontFace::GlyphAdvance(std::uint16_t glyph) const {
  if (glyph >= impl_->glyph_count) return 0;
  if (impl_->hb_font != nullptr) {
    return ScaleToEm1000(hb_font_get_glyph_h_advance(impl_->hb_font, glyph), impl_->units_per_em);
  }
  return impl_->BitmapAdvance(glyph);
}

}  // namespace kx::platform
