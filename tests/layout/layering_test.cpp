// Every #include of the source folders against the layer order of the build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "tests/layout/layer_check.h"

namespace kalvex::layout {
namespace {
namespace fs = std::filesystem;

const std::vector<std::string> kLayers = SplitLayers(KALVEX_LAYERS);

TEST(Layering, NoSourceIncludesAHigherLayer) {
  // A short or empty list would leave little or nothing to check and let the tests below pass, so
  // its size is checked first.
  ASSERT_GE(kLayers.size(), 10u);
  const auto violations = FindLayerViolations(KALVEX_SOURCE_DIR, kLayers);
  // Each violation becomes a failure of its own, so one run shows them all.
  for (const auto& v : violations)
    ADD_FAILURE() << v.file << ":" << v.line << " (" << v.file_layer << ") includes " << v.header
                  << " of the higher layer " << v.header_layer;
  EXPECT_TRUE(violations.empty());
}

TEST(Layering, EverySourceLiesInALayer) {
  for (const auto& file : FindFilesOutsideLayers(KALVEX_SOURCE_DIR, kLayers))
    ADD_FAILURE() << file << " lies in no layer of the build's list";
}

TEST(Layering, EveryTopFolderIsOneStretchOfTheList) {
  for (const auto& folder : FindInterleavedFolders(kLayers))
    ADD_FAILURE() << "the layers of " << folder
                  << "/ are split by another folder's layers in the build's list";
}

TEST(Layering, LayerOfTakesTheLongestFolder) {
  // "platform" stands before its subfolder and "model" after its own, so taking the first match
  // would fail for one of them.
  const std::vector<std::string> layers{"platform", "platform/db", "schema",       "model/access",
                                        "model",    "connection",  "apps/desktop", "apps"};
  EXPECT_EQ(LayerOf("platform/value.h", layers), "platform");
  EXPECT_EQ(LayerOf("platform/db/query.h", layers), "platform/db");
  EXPECT_EQ(LayerOf("model/access/reader_helpers.h", layers), "model/access");
  EXPECT_EQ(LayerOf("model/tree/selection.h", layers), "model");
  EXPECT_EQ(LayerOf("schema/tables/result_tables.h", layers), "schema");
  EXPECT_EQ(LayerOf("connection/db_connect.h", layers), "connection");
  // Only "apps/desktop" has a layer of its own; other folders below "apps" fall back to "apps".
  EXPECT_EQ(LayerOf("apps/kalvex-db/schema_tool.h", layers), "apps");
  EXPECT_EQ(LayerOf("apps/desktop/styles.h", layers), "apps/desktop");
  EXPECT_EQ(LayerOf("apps/wallboard/main.cpp", layers), "apps");
  // Shares its first letters with "model" but lies in another folder.
  EXPECT_EQ(LayerOf("models/x.h", layers), "");
  EXPECT_EQ(LayerOf("tests/support/db_fixture.h", layers), "");
}

// A small tree with one include downwards, one within a layer and one
// upwards: only the last is reported.
TEST(Layering, ReportsAnIncludeOfAHigherLayer) {
  // The process id keeps test processes running at the same time apart; a leftover tree under the
  // same name is removed first.
  const fs::path root =
      fs::temp_directory_path() / ("kalvex_layering_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "low");
  fs::create_directories(root / "high/area");
  // Each temporary stream closes at the end of its statement, so the text is on disk before the
  // check reads it.
  std::ofstream(root / "low/a.h") << "#pragma once\n#include \"low/b.h\"\n";
  // The spaces around the # must still match, the angle-bracket include must not, and the include
  // upwards stands on the third line, as expected below.
  std::ofstream(root / "low/b.cpp")
      << "// fine\n#include <vector>\n  #  include \"high/area/c.h\"\n";
  std::ofstream(root / "high/area/c.h") << "#include \"low/a.h\"\n#include \"elsewhere/d.h\"\n";
  const auto violations = FindLayerViolations(root, {"low", "high"});
  EXPECT_TRUE(FindFilesOutsideLayers(root, {"low", "high"}).empty());
  // The walk starts at the top folder "high", so c.h is found although only "high/other" is
  // listed.
  EXPECT_EQ(FindFilesOutsideLayers(root, {"low", "high/other"}),
            std::vector<std::string>{"high/area/c.h"});
  // The results are plain strings, so the tree can go before the assertion, which would otherwise
  // leave it behind on failure.
  fs::remove_all(root);
  ASSERT_EQ(violations.size(), 1u);
  EXPECT_EQ(violations[0].file, "low/b.cpp");
  EXPECT_EQ(violations[0].line, 3);
  EXPECT_EQ(violations[0].header, "high/area/c.h");
  EXPECT_EQ(violations[0].header_layer, "high");
}

// A small tree whose layer list runs "low", "high/a", back to "low/b", then
// "high": the includes all point downwards, yet both folders are split, and
// each is named once. The same tree under a contiguous list passes.
TEST(Layering, ReportsAnInterleavedLayerList) {
  const fs::path root =
      fs::temp_directory_path() / ("kalvex_interleave_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "low/b");
  fs::create_directories(root / "high/a");
  std::ofstream(root / "low/x.h") << "#pragma once\n";
  std::ofstream(root / "high/a/y.h") << "#include \"low/x.h\"\n";
  std::ofstream(root / "low/b/z.h") << "#include \"high/a/y.h\"\n";
  // The ranks are 0 for low/x.h, 1 for high/a/y.h and 2 for low/b/z.h, so each include goes down
  // by one.
  const std::vector<std::string> interleaved{"low", "high/a", "low/b", "high"};
  const std::vector<std::string> contiguous{"low", "low/b", "high/a", "high"};
  EXPECT_TRUE(FindLayerViolations(root, interleaved).empty());
  // Here "low/b" has rank 1 and "high/a" rank 2, so the include in z.h now points upwards and is
  // reported.
  EXPECT_FALSE(FindLayerViolations(root, contiguous).empty());
  fs::remove_all(root);
  // "low" returns at the third entry and "high" at the fourth, which gives this order.
  EXPECT_EQ(FindInterleavedFolders(interleaved), (std::vector<std::string>{"low", "high"}));
  EXPECT_TRUE(FindInterleavedFolders({"low", "low/b", "high/a", "high"}).empty());
  EXPECT_TRUE(FindInterleavedFolders({}).empty());
}

}  // namespace
}  // namespace kalvex::layout
