// The object emitter and the dictionaries it writes: exact bytes, offsets recorded when
// an object begins (also for numbers taken ahead), and the mistakes it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>

#include "pdf/document_protection.h"
#include "pdf/document_writer.h"
#include "pdf/object_sink.h"
#include "pdf/pdf_dictionary.h"
#include "pdf/pdf_output.h"

namespace {

using kx::pdf::Dictionary;
using kx::pdf::DocumentProtection;
using kx::pdf::DocumentWriter;
using kx::pdf::ObjectSink;
using kx::pdf::StreamEnd;

TEST(DictionaryTest, EveryKindOfEntry) {
  const Dictionary inner = Dictionary().Name("S", "URI").Integer("N", -7);
  const std::string text = Dictionary()
                               .Name("Type", "Page")
                               .Integer("Count", 3)
                               .Ref("Parent", 1)
                               .True("FitWindow")
                               .Token("MediaBox", "[0 0 612 792 ]")
                               .RefArray("Kids", {3, 5})
                               .RefColumn("Annots", {6, 7})
                               .RefMap("Font", {{"/F0", 4}, {"/F1", 9}})
                               .Nested("A", inner)
                               .Text();
  EXPECT_EQ(text,
            "<<\r\n"
            "/Type /Page\r\n"
            "/Count 3\r\n"
            "/Parent 1 0 R\r\n"
            "/FitWindow true\r\n"
            "/MediaBox [0 0 612 792 ]\r\n"
            "/Kids [3 0 R 5 0 R ]\r\n"
            "/Annots [\r\n6 0 R\r\n7 0 R\r\n]\r\n"
            "/Font << /F0 4 0 R /F1 9 0 R >>\r\n"
            "/A <<\r\n/S /URI\r\n/N -7\r\n>>\r\n"
            ">>\r\n");
}

TEST(DictionaryTest, EmptyCollectionsKeepTheirBrackets) {
  EXPECT_EQ(Dictionary().RefArray("Kids", {}).RefMap("Font", {}).Nested("P", Dictionary()).Text(),
            "<<\r\n/Kids []\r\n/Font << >>\r\n/P <<\r\n>>\r\n>>\r\n");
  EXPECT_TRUE(Dictionary().empty());
  EXPECT_EQ(Dictionary().Text(), "<<\r\n>>\r\n");
}

class ObjectSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writer_.Open(kx::pdf::OpenStreamOutput(out_));
    writer_.WriteLine("%PDF-1.5");
  }
  std::ostringstream out_;
  DocumentWriter writer_;
  DocumentProtection protection_;  // not begun: nothing is encrypted
  ObjectSink sink_{writer_, protection_};
};

// An object numbered ahead is listed at the offset where it was finally written, and the
// table lists every object in number order whatever order they were written in.
TEST_F(ObjectSinkTest, OffsetsAreWhereEachObjectBegins) {
  const std::uint32_t later = sink_.Reserve();
  const std::uint32_t stream = sink_.WriteStreamObject({"<< /Length ", " >>"}, "abc", StreamEnd::kLineEnd);
  const std::uint32_t now = sink_.WriteObject(Dictionary().Ref("Later", later));
  sink_.WriteObject(later, Dictionary().Name("Type", "Catalog"));
  writer_.WriteEnd(Dictionary().Ref("Root", later));
  writer_.Commit();

  EXPECT_EQ(later, 1u);
  EXPECT_EQ(stream, 2u);
  EXPECT_EQ(now, 3u);
  const std::string pdf = out_.str();
  const std::string one = "1 0 obj\r\n<<\r\n/Type /Catalog\r\n>>\r\nendobj\r\n";
  const std::string two = "2 0 obj\r\n<< /Length 3 >>\r\nstream\r\nabc\r\nendstream\r\nendobj\r\n";
  const std::string three = "3 0 obj\r\n<<\r\n/Later 1 0 R\r\n>>\r\nendobj\r\n";
  ASSERT_NE(pdf.find(one), std::string::npos) << pdf;
  ASSERT_NE(pdf.find(two), std::string::npos) << pdf;
  ASSERT_NE(pdf.find(three), std::string::npos) << pdf;
  char table[160];
  std::snprintf(table, sizeof table,
                "xref\r\n0 4\r\n0000000000 65535 f\r\n%010zu 00000 n\r\n%010zu 00000 n\r\n%010zu 00000 n\r\n",
                pdf.find(one), pdf.find(two), pdf.find(three));
  const std::size_t xref = pdf.find("xref\r\n");
  ASSERT_NE(xref, std::string::npos);
  EXPECT_EQ(pdf.substr(xref),
            std::string(table) + "trailer\r\n<<\r\n/Size 4\r\n/Root 1 0 R\r\n>>\r\nstartxref\r\n" +
                std::to_string(xref) + "\r\n%%EOF\r\n");
}

TEST_F(ObjectSinkTest, NullObjectAndStreamThatEndsItself) {
  const std::uint32_t reserved = sink_.Reserve();
  sink_.WriteStreamObject({"<< /Length ", " >>"}, "q\r\nQ\r\n", StreamEnd::kNothing);
  sink_.WriteNullObject(reserved);
  EXPECT_NE(out_.str().find("2 0 obj\r\n<< /Length 6 >>\r\nstream\r\nq\r\nQ\r\nendstream\r\nendobj\r\n"),
            std::string::npos);
  EXPECT_NE(out_.str().find("1 0 obj\r\nnull\r\nendobj\r\n"), std::string::npos);
}

// A number taken and never written would send a reader to the file's header; an object
// begun twice would leave the first copy unreachable. Both are the writer's own mistakes.
TEST_F(ObjectSinkTest, RefusesAnObjectNeverWrittenOrWrittenTwice) {
  const std::uint32_t written = sink_.WriteObject(Dictionary());
  EXPECT_THROW(sink_.WriteObject(written, Dictionary()), std::logic_error);
  sink_.Reserve();
  try {
    writer_.WriteEnd(Dictionary());
    FAIL() << "an unwritten object was listed";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "PDF object 2 was numbered but never written");
  }
  writer_.Abandon();
}

}  // namespace
