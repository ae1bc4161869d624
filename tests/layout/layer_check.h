// Checks that no source file includes a header of a higher layer.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kalvex::layout {

// One include that reaches upwards: `file` (in `file_layer`) includes
// `header` (in `header_layer`), at line `line`.
struct LayerViolation {
  std::string file;
  int line = 0;
  std::string header;
  std::string file_layer;
  std::string header_layer;
};

// Splits the build's layer list ("a,b,c", bottom to top).
std::vector<std::string> SplitLayers(const std::string& list);

// The layer a repository path belongs to: the longest layer folder that is a
// prefix of it ("model/access/x.h" is in "model/access", "model/tree/y.h" in
// "model"); empty when no layer holds it.
std::string LayerOf(const std::string& path, const std::vector<std::string>& layers);

// Reads every C++ source below the layer folders of `root` and lists the
// quoted includes of a header in a higher layer than the including file.
std::vector<LayerViolation> FindLayerViolations(const std::filesystem::path& root,
                                                const std::vector<std::string>& layers);

// The top-level folders whose layers do not stand together in the list
// ("common/base, model/access, common/settings" interleaves "common" with
// "model"), each named once, in list order: such a folder would hold floors
// from below and above another folder, and could not be read bottom to top.
std::vector<std::string> FindInterleavedFolders(const std::vector<std::string>& layers);

// Sources below the layer folders' top folders that no layer holds: a new
// folder must join the layer list before it can be checked.
std::vector<std::string> FindFilesOutsideLayers(const std::filesystem::path& root,
                                                const std::vector<std::string>& layers);

}  // namespace kalvex::layout
