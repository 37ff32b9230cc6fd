#include "report/json_parse.h"

#include <vector>

#include "platform/message_text.h"
#include "report/json_object_reader.h"
#include "report/report_error.h"

namespace kx::report {

namespace {

using nlohmann::json;

// Builds the document as the library does and keeps track of where it is, so that
// an error can say at which member or element it happened.
class PointerTrackingSax {
 public:
  explicit PointerTrackingSax(json& result) : dom_(result, true) {}

  bool null() { return Value() && dom_.null(); }
  bool boolean(bool v) { return Value() && dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return Value() && dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return Value() && dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return Value() && dom_.number_float(v, s); }
  bool string(json::string_t& v) { return Value() && dom_.string(v); }
  bool binary(json::binary_t& v) { return Value() && dom_.binary(v); }
  bool start_object(std::size_t n) {
    Value();
    frames_.push_back(Frame{false, 0, {}});
    return dom_.start_object(n);
  }
  bool key(json::string_t& k) {
    frames_.back().key = k;
    return dom_.key(k);
  }
  bool end_object() {
    frames_.pop_back();
    return dom_.end_object();
  }
  bool start_array(std::size_t n) {
    Value();
    frames_.push_back(Frame{true, 0, {}});
    return dom_.start_array(n);
  }
  bool end_array() {
    frames_.pop_back();
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    if (e.id == 406) {  // a number out of range: its place is known
      FailAt(source_, Pointer(), "the number " + platform::CutForMessage(token) + " is out of range");
    }
    return dom_.parse_error(position, token, e);
  }

  std::string source_;

 private:
  struct Frame {
    bool array;
    std::size_t next;  // the index of the next element of an array
    std::string key;   // the member being read in an object
  };

  // Called as a value starts: in an array it takes the next index.
  bool Value() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().next;
    return true;
  }
  // Where the value that failed stands: a container's element holding it was counted
  // when it started; in the innermost array the failing element was not.
  std::string Pointer() const {
    std::string pointer;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      const bool innermost = i + 1 == frames_.size();
      pointer = f.array ? ChildPointer(pointer, innermost ? f.next : f.next - 1) : ChildPointer(pointer, f.key);
    }
    return pointer;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::vector<Frame> frames_;
};

}  // namespace

json ParseReportJson(std::string_view text, const std::string& source) {
  json root;
  PointerTrackingSax sax(root);
  sax.source_ = source;
  try {
    json::sax_parse(text.begin(), text.end(), &sax);
  } catch (const json::exception& e) {
    // The parser quotes what it last read, which may be the whole of a huge token.
    std::string what = e.what();
    constexpr std::string_view kLastRead = "last read: '";
    if (const auto at = what.find(kLastRead); at != std::string::npos) {
      const std::size_t start = at + kLastRead.size();
      const std::size_t end = what.rfind('\'');
      const std::string quoted = what.substr(start, end > start ? end - start : std::string::npos);
      what = what.substr(0, start) + platform::CutForMessage(quoted) + (end > start ? what.substr(end) : "");
    }
    throw ReportFileError({source, ""}, "not valid JSON: " + platform::CutForMessage(what, 600));
  }
  return root;
}

}  // namespace kx::report
