// The PDF objects of one document font.

#include <cmath>
#include <cstdio>
#include <string>

#include "pdf/deflate.h"
#include "pdf/fonts/font_registry.h"
#include "pdf/object_sink.h"
#include "pdf/pdf_dictionary.h"
#include "pdf/pdf_strings.h"

namespace kx::pdf {
namespace {

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
  return text;
}

// A stream object of font data (compressed when asked) and its number.
// A CFF program's stream names its kind where a TrueType font's gives its length.
std::uint32_t WriteFontStream(ObjectSink& sink, bool compressed, std::string_view bytes, StreamEnd end,
                              bool cff = false) {
  const std::string extra = cff ? " /Subtype /CIDFontType0C" : " /Length1 " + std::to_string(bytes.size());
  if (compressed) {
    const std::string packed = Deflate(bytes);
    return sink.WriteStreamObject({"<< /Length ", Cat({"  /Filter /FlateDecode", extra, " >>"})}, packed, end);
  }
  return sink.WriteStreamObject({"<< /Length ", Cat({extra, " >>"})}, bytes, end);
}

std::string ToUnicodeCMap(const PdfFont& font, const std::string& base_name) {
  std::string cmap_name = base_name;
  for (char& c : cmap_name) {
    if (c == ',') c = '+';
  }
  std::string text =
      "/CIDInit /ProcSet findresource begin\r\n"
      "12 dict begin\r\n"
      "begincmap\r\n"
      "/CIDSystemInfo\r\n"
      "<< /Registry (Adobe)\r\n"
      "/Ordering (UCS)\r\n"
      "/Ordering (Identity)\r\n"
      "/Supplement 0\r\n"
      ">> def\r\n";
  text += "/CMapName /" + cmap_name + " def\r\n";
  text +=
      "/CMapType 2 def\r\n"
      "1 begincodespacerange\r\n"
      "<0000> <FFFF>\r\n"
      "endcodespacerange\r\n";
  const auto& glyphs = font.used_alphabet();
  const auto& unicode = font.used_alphabet_unicode();
  // A glyph that stands for no text (a further glyph of a cluster) is left out of
  // the map, so that readers extract nothing for it.
  std::size_t mapped = 0;
  for (const auto& u : unicode) mapped += u.empty() ? 0 : 1;
  text += std::to_string(mapped) + " beginbfchar\r\n";
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (unicode[i].empty()) continue;
    text += '<';
    text += Hex4(glyphs[i]);
    text += "> <";
    for (char16_t unit : unicode[i]) text += Hex4(unit);
    text += ">\r\n";
  }
  text +=
      "endbfchar\r\n"
      "endcmap\r\n"
      "CMapName currentdict /CMap defineresource pop\r\n"
      "end\r\n"
      "end\r\n";
  return text;
}

}  // namespace

void FontRegistry::WriteFontObjects(ObjectSink& sink, const PdfExportSettings& settings,
                                    const PdfFont::WarningCallback& warn, PdfFont& font) {
  // A fallback face is one no reader has: left out, its text would draw wrong or
  // not at all, so it is embedded whatever the setting says.
  const bool embedded = settings.embedded_fonts || font.is_fallback();
  const std::string n = font.GetFontName();

  std::uint32_t file = 0;
  bool cff = false;
  if (embedded) {
    font.GetFontFile(warn);
    cff = font.font_file_format == PdfFont::FontFileFormat::kCidCff;
  }
  if (embedded && font.font_file_format != PdfFont::FontFileFormat::kNone) {
    const std::vector<std::uint8_t>& data = font.font_data;
    file = WriteFontStream(sink, settings.compressed,
                           std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                           StreamEnd::kLineEnd, cff);
  }

  const auto& m = font.metrics();
  const double stem = double(m.weight) / 65;
  Dictionary descriptor_entries;
  descriptor_entries.Name("Type", "FontDescriptor")
      .Name("FontName", n)
      .Name("FontFamily", n)
      .Integer("Flags", 32)
      .Token("FontBBox", Cat({"[", std::to_string(m.bbox_left), " ", std::to_string(m.bbox_bottom), " ",
                              std::to_string(m.bbox_right), " ", std::to_string(m.bbox_top), " ]"}))
      .Integer("ItalicAngle", m.italic_angle)
      .Integer("Ascent", m.ascent)
      .Integer("Descent", m.descent)
      .Integer("Leading", m.internal_leading)
      .Integer("CapHeight", m.cell_height)
      .Integer("StemV", static_cast<long>(std::nearbyint(stem * stem)) + 50)
      .Integer("AvgWidth", m.avg_char_width)
      .Integer("MxWidth", m.max_char_width)
      .Integer("MissingWidth", m.avg_char_width);
  if (file != 0) descriptor_entries.Ref(cff ? "FontFile3" : "FontFile2", file);
  const std::uint32_t descriptor = sink.WriteObject(descriptor_entries);

  // The map's own last line end stands before "endstream" when it is not compressed.
  const std::uint32_t to_unicode =
      WriteFontStream(sink, settings.compressed, ToUnicodeCMap(font, n), StreamEnd::kNothing);

  // The registry, ordering and supplement share one line. Under AES-256 the two strings
  // are encrypted like every other; RC4 documents keep the plain strings they always had.
  const std::uint32_t system_info = sink.Reserve();
  const bool encrypt = sink.encrypts_every_string();
  sink.WriteObject(system_info,
                   Dictionary().Token("Registry", Cat({encrypt ? sink.EncryptedLiteral("Adobe", system_info) : "(Adobe)",
                                                       " /Ordering ",
                                                       encrypt ? sink.EncryptedLiteral("Identity", system_info)
                                                               : "(Identity)",
                                                       " /Supplement 0"})));

  std::string widths = "[ ";
  const auto& glyphs = font.used_alphabet();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    widths += Cat({std::to_string(glyphs[i]), " [", std::to_string(font.widths()[i]), "] "});
  }
  widths += "]";
  const std::uint32_t descendant = sink.WriteObject(Dictionary()
                                                        .Name("Type", "Font")
                                                        .Name("Subtype", cff ? "CIDFontType0" : "CIDFontType2")
                                                        .Name("BaseFont", n)
                                                        .Ref("CIDSystemInfo", system_info)
                                                        .Ref("FontDescriptor", descriptor)
                                                        .Token("W", widths));

  // A font never offered to a finished page has no number yet.
  if (!font.saved) {
    font.reference = sink.Reserve();
    font.saved = true;
  }
  sink.WriteObject(font.reference, Dictionary()
                                       .Name("Type", "Font")
                                       .Name("Subtype", "Type0")
                                       .Name("BaseFont", n)
                                       .Name("Encoding", "Identity-H")
                                       .Token("DescendantFonts", Cat({"[", ObjRef(descendant), "]"}))
                                       .Ref("ToUnicode", to_unicode));
}

}  // namespace kx::pdf
