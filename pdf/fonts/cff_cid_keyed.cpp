/*
 * Rewrites a single-font CFF program as a CID-keyed one whose charset maps each CID to the same
 * glyph index. A bounds-checked Reader feeds ReadIndex and ReadDict, which parse the header, the
 * Name, Top DICT, String and Global Subr INDEXes, the CharStrings and the private dictionaries.
 * MakeCidKeyedCff then rebuilds the Top DICT, charset, FDSelect and FDArray and copies everything
 * else byte for byte. Every offset it writes uses the five-byte number form, so dictionaries are
 * first built with zero offsets to measure the layout and then rebuilt with the real ones. Damaged
 * input throws CffError through Damaged.
 */
#include "pdf/fonts/cff_cid_keyed.h"

#include <algorithm>
#include <string>
#include <utility>

namespace kx::pdf {
namespace {

using Bytes = std::vector<std::uint8_t>;

// DICT operators; the two-byte ones (12 x) as 1200 + x.
constexpr int kCharset = 15;
constexpr int kEncoding = 16;
constexpr int kCharStrings = 17;
constexpr int kPrivate = 18;
constexpr int kSubrs = 19;
constexpr int kRos = 1230;
constexpr int kCidCount = 1234;
constexpr int kFdArray = 1236;
constexpr int kFdSelect = 1237;
// String ids below this name the standard strings.
constexpr std::size_t kStandardStrings = 391;

// Every parse failure ends here, so each result a Reader or ReadIndex returns lies inside the
// data.
[[noreturn]] void Damaged(const std::string& what, const std::string& how = "lies outside the font program") {
  throw CffError("CFF font program damaged: " + what + " " + how);
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

  // Checks at before subtracting, so data_.size() - at cannot wrap; with 10 bytes, at 8 and length
  // 3 fail because 3 > 2.
  void Require(std::uint64_t at, std::uint64_t length, const std::string& what) const {
    if (at > data_.size() || length > data_.size() - at) Damaged(what);
  }
  // Reads a big-endian unsigned number of size bytes, 1 to 4 in this file; the bytes 0x01 0x2C
  // with size 2 give 300.
  std::uint32_t Number(std::uint64_t at, int size, const std::string& what) const {
    Require(at, static_cast<std::uint64_t>(size), what);
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | data_[at + static_cast<std::uint64_t>(i)];
    return value;
  }
  // The span points into the caller's buffer, so everything built from it lives only as long as
  // that buffer.
  std::span<const std::uint8_t> Slice(std::uint64_t at, std::uint64_t length, const std::string& what) const {
    Require(at, length, what);
    return data_.subspan(at, length);
  }

 private:
  std::span<const std::uint8_t> data_;
};

// A parsed INDEX: bytes covers the count, offset size, offsets and data, so it can be copied
// verbatim, while items splits the data per entry.
struct Index {
  std::span<const std::uint8_t> bytes;  // the whole INDEX
  std::uint32_t count = 0;
  std::vector<std::span<const std::uint8_t>> items;  // only when asked for
};

Index ReadIndex(const Reader& r, std::uint64_t at, const std::string& what, bool with_items) {
  Index index;
  index.count = r.Number(at, 2, what);
  // An empty INDEX has no offset size or offsets; its bytes are only the two-byte count.
  if (index.count == 0) {
    index.bytes = r.Slice(at, 2, what);
    return index;
  }
  const int off_size = static_cast<int>(r.Number(at + 2, 1, what));
  if (off_size < 1 || off_size > 4) Damaged(what, "has offsets of " + std::to_string(off_size) + " bytes");
  const std::uint64_t offsets = at + 3;
  // Offsets are 1-based from the byte before the data, hence the -1: with count 2 and off_size 1
  // at 0, the offsets sit at 3..5 and data is 5, so offset 1 names byte 6.
  const std::uint64_t data = offsets + (std::uint64_t{index.count} + 1) * static_cast<std::uint64_t>(off_size) - 1;
  std::uint32_t previous = r.Number(offsets, off_size, what);
  if (previous != 1) Damaged(what, "does not start its data at offset 1");
  // Each offset is read and bounds-checked even when items are not wanted, because the last one
  // gives the length of the INDEX.
  for (std::uint32_t i = 1; i <= index.count; ++i) {
    const std::uint32_t next = r.Number(offsets + std::uint64_t{i} * static_cast<std::uint64_t>(off_size), off_size, what);
    if (next < previous) Damaged(what, "has offsets that go backwards");
    if (with_items) index.items.push_back(r.Slice(data + previous, next - previous, what));
    previous = next;
  }
  // The final offset marks the end of the data, so the INDEX spans from at through data +
  // previous.
  index.bytes = r.Slice(at, data + previous - at, what);
  return index;
}

// Builds an INDEX in the layout ReadIndex parses, choosing the smallest offset size that holds the
// last offset; items of 300 bytes in total end at offset 301 and get two-byte offsets. An empty
// list writes only the zero count.
Bytes WriteIndex(const std::vector<Bytes>& items) {
  if (items.size() > 0xFFFF) throw CffError("CFF font program damaged: an INDEX would hold too many entries");
  Bytes out = {static_cast<std::uint8_t>(items.size() >> 8), static_cast<std::uint8_t>(items.size())};
  if (items.empty()) return out;
  std::uint64_t end = 1;
  for (const Bytes& item : items) end += item.size();
  const int off_size = end <= 0xFF ? 1 : end <= 0xFFFF ? 2 : end <= 0xFFFFFF ? 3 : 4;
  out.push_back(static_cast<std::uint8_t>(off_size));
  auto put_offset = [&](std::uint64_t value) {
    for (int i = off_size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  std::uint64_t offset = 1;
  put_offset(offset);
  for (const Bytes& item : items) put_offset(offset += item.size());
  for (const Bytes& item : items) out.insert(out.end(), item.begin(), item.end());
  return out;
}

// One DICT operator with the operands before it; operands keep their original encoding, so
// WriteDict copies untouched entries exactly.
struct DictEntry {
  int op = 0;
  Bytes operands;                    // as stored
  std::vector<std::int64_t> values;  // integer operands (a real counts as 0)
};
using Dict = std::vector<DictEntry>;

// Collects operands until a byte 0..21 ends them as an operator, 12 being a prefix for a two-byte
// one stored as 1200 + the second byte. need compares n with the bytes left after i, which never
// passes bytes.size().
Dict ReadDict(std::span<const std::uint8_t> bytes, const std::string& what) {
  Dict dict;
  DictEntry entry;
  std::size_t i = 0;
  auto need = [&](std::size_t n) {
    if (n > bytes.size() - i) Damaged(what, "ends inside an operand");
  };
  while (i < bytes.size()) {
    const std::uint8_t b0 = bytes[i];
    if (b0 <= 21) {
      entry.op = b0;
      if (b0 == 12) {
        need(2);
        entry.op = 1200 + bytes[i + 1];
        ++i;
      }
      ++i;
      dict.push_back(std::move(entry));
      entry = DictEntry();
      continue;
    }
    const std::size_t start = i;
    std::int64_t value = 0;
    if (b0 == 28) {
      need(3);
      value = static_cast<std::int16_t>(bytes[i + 1] << 8 | bytes[i + 2]);
      i += 3;
    } else if (b0 == 29) {
      need(5);
      value = static_cast<std::int32_t>(std::uint32_t{bytes[i + 1]} << 24 | std::uint32_t{bytes[i + 2]} << 16 |
                                        std::uint32_t{bytes[i + 3]} << 8 | bytes[i + 4]);
      i += 5;
    } else if (b0 == 30) {
      ++i;
      // A real is a run of nibbles ending with 0xF in either half; its bytes are kept but its
      // value stays 0.
      for (bool end = false; !end; ++i) {
        need(1);
        end = (bytes[i] >> 4) == 0xF || (bytes[i] & 0xF) == 0xF;
      }
    } else if (b0 >= 32 && b0 <= 246) {
      // One byte covers -107..107, with 139 giving 0.
      value = b0 - 139;
      i += 1;
    } else if (b0 >= 247 && b0 <= 250) {
      need(2);
      // 247 0 gives 108 and 250 255 gives 1131; the negative form below mirrors these from -108 to
      // -1131.
      value = (b0 - 247) * 256 + bytes[i + 1] + 108;
      i += 2;
    } else if (b0 >= 251 && b0 <= 254) {
      need(2);
      value = -(b0 - 251) * 256 - bytes[i + 1] - 108;
      i += 2;
    } else {
      Damaged(what, "holds the reserved byte " + std::to_string(b0));
    }
    entry.operands.insert(entry.operands.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start),
                          bytes.begin() + static_cast<std::ptrdiff_t>(i));
    entry.values.push_back(value);
  }
  // A DICT must end with an operator, or its last operands would belong to no entry.
  if (!entry.operands.empty()) Damaged(what, "ends with operands but no operator");
  return dict;
}

// New numbers are written in the five-byte form, so a dictionary's size does
// not depend on the offsets it holds.
void PutNumber(Bytes& out, std::int64_t value) {
  // Narrows to 32 bits and writes byte 29 and then the value big-endian; 300 becomes 29 0 0 1 44.
  const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
  out.insert(out.end(), {29, static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                         static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

// Builds an entry whose stored operands and values agree, each operand in the five-byte form.
DictEntry MakeEntry(int op, std::initializer_list<std::int64_t> values) {
  DictEntry entry;
  entry.op = op;
  for (std::int64_t v : values) {
    PutNumber(entry.operands, v);
    entry.values.push_back(v);
  }
  return entry;
}

// Writes each entry's operands followed by its operator in vector order, restoring the 12 prefix
// for operators of 1200 and above.
Bytes WriteDict(const Dict& dict) {
  Bytes out;
  for (const DictEntry& entry : dict) {
    out.insert(out.end(), entry.operands.begin(), entry.operands.end());
    if (entry.op >= 1200) {
      out.push_back(12);
      out.push_back(static_cast<std::uint8_t>(entry.op - 1200));
    } else {
      out.push_back(static_cast<std::uint8_t>(entry.op));
    }
  }
  return out;
}

// Returns the first entry with op, or null; Operand turns a null into an "is missing" error.
const DictEntry* Find(const Dict& dict, int op) {
  auto it = std::find_if(dict.begin(), dict.end(), [op](const DictEntry& e) { return e.op == op; });
  return it == dict.end() ? nullptr : &*it;
}

// Requires exactly count operands and a non-negative one at which, since every caller reads a size
// or an offset.
std::int64_t Operand(const DictEntry* entry, std::size_t count, std::size_t which, const std::string& what) {
  if (entry == nullptr) Damaged(what, "is missing");
  if (entry->values.size() != count || entry->values[which] < 0) Damaged(what, "has wrong operands");
  return entry->values[which];
}

// A private dictionary without its Subrs offset, and the local subroutines
// it names (placed right after it when written).
struct Private {
  Dict dict;
  // The whole local Subr INDEX as read, still pointing into the input program.
  std::span<const std::uint8_t> subrs;

  // Appends a Subrs offset only when there are local subroutines. The offset counts from the
  // Private DICT's own start, so the 6 covers the five-byte operand and the operator byte, and the
  // Subr INDEX follows directly; a 40-byte dictionary writes Subrs 46 and is 46 bytes long.
  Bytes Write() const {
    Bytes out = WriteDict(dict);
    if (!subrs.empty()) {
      const auto size = static_cast<std::int64_t>(out.size() + 6);
      Bytes operand;
      PutNumber(operand, size);
      out.insert(out.end(), operand.begin(), operand.end());
      out.push_back(kSubrs);
    }
    return out;
  }
};

// Reads the Private DICT at the size and offset of a Private operator; the Subrs offset inside it
// is relative to that same offset, so at is the offset plus the operand.
Private ReadPrivate(const Reader& r, const DictEntry* entry) {
  const std::int64_t size = Operand(entry, 2, 0, "a Private DICT operator");
  const std::int64_t offset = Operand(entry, 2, 1, "a Private DICT operator");
  Private result;
  result.dict = ReadDict(r.Slice(static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(size), "a Private DICT"),
                         "a Private DICT");
  auto subrs = std::find_if(result.dict.begin(), result.dict.end(), [](const DictEntry& e) { return e.op == kSubrs; });
  if (subrs != result.dict.end()) {
    if (subrs->values.size() != 1) Damaged("a Subrs operator", "has wrong operands");
    const std::int64_t at = offset + subrs->values[0];
    if (at < 0) Damaged("a Subrs INDEX");
    result.subrs = ReadIndex(r, static_cast<std::uint64_t>(at), "a Subrs INDEX", false).bytes;
    // The first Subrs counts; repeats go too, or the written Private DICT would name
    // them beside the offset it writes itself.
    std::erase_if(result.dict, [](const DictEntry& e) { return e.op == kSubrs; });
  }
  return result;
}

// Copies FDSelect verbatim after measuring it: format 0 holds one byte per glyph, format 3 a
// format byte, a two-byte range count, three bytes per range and a two-byte sentinel, so two
// ranges take 3 + 6 + 2 = 11 bytes.
Bytes CopyFdSelect(const Reader& r, std::int64_t at, std::uint32_t glyph_count) {
  const auto start = static_cast<std::uint64_t>(at);
  const std::uint32_t format = r.Number(start, 1, "the FDSelect");
  std::uint64_t length = 0;
  if (format == 0) {
    length = 1 + std::uint64_t{glyph_count};
  } else if (format == 3) {
    length = 3 + 3 * std::uint64_t{r.Number(start + 1, 2, "the FDSelect")} + 2;
  } else {
    Damaged("the FDSelect", "has the unknown format " + std::to_string(format));
  }
  auto bytes = r.Slice(start, length, "the FDSelect");
  return Bytes(bytes.begin(), bytes.end());
}

}  // namespace

// Parses the INDEXes in their fixed order, each beginning where the previous ends, then lays out
// the new program: a four-byte header, Name, Top DICT, String and Global Subr INDEXes,
// CharStrings, charset, FDSelect, FDArray, then each Private DICT followed by its subroutines.
std::vector<std::uint8_t> MakeCidKeyedCff(std::span<const std::uint8_t> cff) {
  const Reader r(cff);
  // Byte 0 is the major version and byte 2 the header size, which can exceed 4, so the Name INDEX
  // is found by it rather than at a fixed offset.
  if (r.Number(0, 1, "the header") != 1) throw CffError("CFF font program of an unknown version");
  const std::uint64_t header_size = r.Number(2, 1, "the header");
  const Index names = ReadIndex(r, header_size, "the Name INDEX", false);
  const Index top = ReadIndex(r, header_size + names.bytes.size(), "the Top DICT INDEX", true);
  // Only item 0 of the Top DICT INDEX is read and a single Top DICT is written.
  if (top.count != 1) throw CffError("CFF font program with " + std::to_string(top.count) + " fonts in it");
  std::uint64_t at = header_size + names.bytes.size() + top.bytes.size();
  const Index strings = ReadIndex(r, at, "the String INDEX", true);
  at += strings.bytes.size();
  const Index global_subrs = ReadIndex(r, at, "the Global Subr INDEX", false);

  const Dict top_dict = ReadDict(top.items[0], "the Top DICT");
  const Index char_strings =
      ReadIndex(r, static_cast<std::uint64_t>(Operand(Find(top_dict, kCharStrings), 1, 0, "the CharStrings operator")),
                "the CharStrings INDEX", false);
  const std::uint32_t glyph_count = char_strings.count;
  // Glyph 0 must exist, since the charset below maps CID 0 to it.
  if (glyph_count == 0) Damaged("the CharStrings INDEX", "is empty");
  // A ROS operator is what marks the program as already CID-keyed.
  const bool cid_keyed = Find(top_dict, kRos) != nullptr;

  std::vector<Dict> font_dicts;
  std::vector<Private> privates;
  Bytes fd_select;
  if (cid_keyed) {
    const Index fd_array = ReadIndex(
        r, static_cast<std::uint64_t>(Operand(Find(top_dict, kFdArray), 1, 0, "the FDArray operator")),
        "the FDArray INDEX", true);
    // Each Font DICT's Private operator is dropped after its Private is read, because
    // make_fd_array appends a new one with the rebuilt size and offset.
    for (const auto& item : fd_array.items) {
      Dict dict = ReadDict(item, "a Font DICT");
      privates.push_back(ReadPrivate(r, Find(dict, kPrivate)));
      std::erase_if(dict, [](const DictEntry& e) { return e.op == kPrivate; });
      font_dicts.push_back(std::move(dict));
    }
    fd_select = CopyFdSelect(r, Operand(Find(top_dict, kFdSelect), 1, 0, "the FDSelect operator"), glyph_count);
  } else {
    const DictEntry* private_entry = Find(top_dict, kPrivate);
    // A name-keyed font without a Private operator still gets one font dictionary, paired with an
    // empty Private so that privates and font_dicts stay index-aligned.
    privates.push_back(private_entry != nullptr ? ReadPrivate(r, private_entry) : Private());
    font_dicts.emplace_back();
    // Format 3: one range, every glyph in font dictionary 0.
    fd_select = {3, 0, 1, 0, 0, 0, static_cast<std::uint8_t>(glyph_count >> 8), static_cast<std::uint8_t>(glyph_count)};
  }
  // The charset's range count and the FDSelect sentinel are two-byte fields.
  if (glyph_count > 0xFFFF) Damaged("the CharStrings INDEX", "holds too many glyphs");
  // CID = glyph index: format 2, one range from CID 1 over the other glyphs.
  Bytes charset = {0};
  // Glyph 0 is implied, so one glyph leaves only the format byte; with 5 glyphs CIDs 1..4 form one
  // range with nLeft 3, giving 2 0 1 0 3.
  if (glyph_count > 1) {
    const std::uint32_t left = glyph_count - 2;
    charset = {2, 0, 1, static_cast<std::uint8_t>(left >> 8), static_cast<std::uint8_t>(left)};
  }

  // A CID-keyed font keeps its strings, so its String INDEX is copied verbatim.
  Bytes string_index(strings.bytes.begin(), strings.bytes.end());
  std::int64_t registry = 0;
  std::int64_t ordering = 0;
  if (!cid_keyed) {
    std::vector<Bytes> items;
    for (const auto& item : strings.items) items.emplace_back(item.begin(), item.end());
    // New strings take ids after the standard ones: with 10 strings already present, the registry
    // is 401 and the ordering 402.
    registry = static_cast<std::int64_t>(kStandardStrings + items.size());
    items.push_back({'A', 'd', 'o', 'b', 'e'});
    ordering = registry + 1;
    items.push_back({'I', 'd', 'e', 'n', 't', 'i', 't', 'y'});
    string_index = WriteIndex(items);
  }

  // The new Top DICT: registry first, the old entries but those rewritten,
  // then the offsets, which are filled in once the layout is known.
  auto make_top = [&](std::int64_t charset_at, std::int64_t char_strings_at, std::int64_t fd_array_at,
                      std::int64_t fd_select_at) {
    Dict dict;
    if (!cid_keyed) dict.push_back(MakeEntry(kRos, {registry, ordering, 0}));
    // Entries the layout rewrites are left out and appended anew below; all others keep their
    // original bytes.
    for (const DictEntry& e : top_dict) {
      if (e.op == kCharset || e.op == kEncoding || e.op == kCharStrings || e.op == kPrivate || e.op == kCidCount ||
          e.op == kFdArray || e.op == kFdSelect) {
        continue;
      }
      dict.push_back(e);
    }
    dict.push_back(MakeEntry(kCidCount, {glyph_count}));
    dict.push_back(MakeEntry(kCharset, {charset_at}));
    dict.push_back(MakeEntry(kCharStrings, {char_strings_at}));
    dict.push_back(MakeEntry(kFdArray, {fd_array_at}));
    dict.push_back(MakeEntry(kFdSelect, {fd_select_at}));
    // The result is a one-item Top DICT INDEX whose size does not change with the offset values
    // passed in.
    return WriteIndex({WriteDict(dict)});
  };
  std::vector<Bytes> private_bytes;
  // Private DICTs are written once up front; their sizes set both the FDArray Private operands and
  // where each next one starts.
  for (const Private& p : privates) private_bytes.push_back(p.Write());
  auto make_fd_array = [&](std::int64_t privates_at) {
    std::vector<Bytes> items;
    for (std::size_t i = 0; i < font_dicts.size(); ++i) {
      Dict dict = font_dicts[i];
      // Each Private operand is its size and absolute offset; the next Private starts after this
      // dictionary and its Subr INDEX, matching the append order at the end.
      dict.push_back(MakeEntry(kPrivate, {static_cast<std::int64_t>(private_bytes[i].size()), privates_at}));
      privates_at += static_cast<std::int64_t>(private_bytes[i].size() + privates[i].subrs.size());
      items.push_back(WriteDict(dict));
    }
    return WriteIndex(items);
  };

  // Zero offsets still take five bytes each, so this equals the size of the Top DICT INDEX written
  // below.
  const std::uint64_t top_size = make_top(0, 0, 0, 0).size();
  // The 4 is the header written below, not the input's header_size.
  const std::uint64_t char_strings_at =
      4 + names.bytes.size() + top_size + string_index.size() + global_subrs.bytes.size();
  const std::uint64_t charset_at = char_strings_at + char_strings.bytes.size();
  const std::uint64_t fd_select_at = charset_at + charset.size();
  const std::uint64_t fd_array_at = fd_select_at + fd_select.size();
  // The FDArray is measured the same way, with Private offsets of 0.
  const std::uint64_t privates_at = fd_array_at + make_fd_array(0).size();
  // Keeps offsets within a signed 32-bit operand, using the input size as room for the Private
  // DICTs and subroutines that follow privates_at.
  if (privates_at + cff.size() > 0x7FFFFFFF) throw CffError("CFF font program too large");

  // Major version 1, minor 0, header size 4, absolute offset size 4.
  Bytes out = {1, 0, 4, 4};
  auto append = [&out](std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
  append(names.bytes);
  append(make_top(static_cast<std::int64_t>(charset_at), static_cast<std::int64_t>(char_strings_at),
                  static_cast<std::int64_t>(fd_array_at), static_cast<std::int64_t>(fd_select_at)));
  append(string_index);
  append(global_subrs.bytes);
  append(char_strings.bytes);
  append(charset);
  append(fd_select);
  append(make_fd_array(static_cast<std::int64_t>(privates_at)));
  // Each Private is followed at once by its subroutines, the order that both Private::Write's
  // Subrs offset and make_fd_array's offsets rely on.
  for (std::size_t i = 0; i < privates.size(); ++i) {
    append(private_bytes[i]);
    append(privates[i].subrs);
  }
  return out;
}

}  // namespace kx::pdf
