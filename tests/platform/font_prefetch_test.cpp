#include "platform/font_prefetch.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kx::platform {
namespace {

TEST(FontPrefetchTest, OpensEveryFaceOnItsThreadAndFillsTheCache) {
  const std::vector<FontRequest> requests = {{u"Arial", false, false}, {u"Arial", true, false}};
  for (const FontRequest& request : requests) ASSERT_FALSE(FontFace::IsOpen(request));
  FontPrefetch prefetch(requests);
  prefetch.Wait();
  EXPECT_EQ(prefetch.opened(), requests.size());
  // Put there by the thread, before anyone here asked for them.
  for (const FontRequest& request : requests) EXPECT_TRUE(FontFace::IsOpen(request));
  // The faces the caller opens now are those the thread put in the cache.
  for (const FontRequest& request : requests) {
    const auto face = FontFace::Open(request);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->request(), request);
    EXPECT_EQ(std::filesystem::path(face->file_path()).filename().string(),
              request.bold ? "LiberationSans-Bold.ttf" : "LiberationSans-Regular.ttf");
  }
}

TEST(FontPrefetchTest, NothingToOpenStartsNoThread) {
  FontPrefetch prefetch(std::vector<FontRequest>{});
  prefetch.Wait();
  prefetch.Wait();  // waiting twice is harmless
  EXPECT_EQ(prefetch.opened(), 0u);
}

TEST(FontPrefetchTest, CallersOpeningAtTheSameTimeGetTheSameFace) {
  const FontRequest request{u"Liberation Mono", true, false};
  FontPrefetch prefetch({request});
  const auto mine = FontFace::Open(request);  // races the thread; the cache's mutex decides
  prefetch.Wait();
  EXPECT_EQ(prefetch.opened(), 1u);
  EXPECT_EQ(FontFace::Open(request), mine);
}

}  // namespace
}  // namespace kx::platform
