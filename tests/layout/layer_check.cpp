/*
 * Checks a source tree against a list of layer folders ordered bottom to top, where a layer's
 * position in the list is its rank. SplitLayers makes that list from text, and LayerOf maps both a
 * file and the header it includes to a layer, so the two ranks can be compared. The file checks
 * walk the same sorted set of sources, while the interleaving check looks at the list alone. No
 * state is kept between calls.
 */
#include "tests/layout/layer_check.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>

namespace kalvex::layout {
namespace fs = std::filesystem;

std::vector<std::string> SplitLayers(const std::string &list) {
  std::vector<std::string> layers;
  size_t start = 0;
  // The bound includes list.size(), where find gives npos and the last name has already been
  // taken. Empty names are dropped, so "a,,b," gives "a" and "b".
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) layers.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return layers;
}

std::string LayerOf(const std::string &path, const std::vector<std::string> &layers) {
  std::string best;
  for (const auto &layer : layers) {
    // The slash test keeps "models/x.h" out of "model", and the size test makes that index valid.
    // Taking the longest match makes the answer independent of list order.
    if (path.size() > layer.size() && path.compare(0, layer.size(), layer) == 0 &&
        path[layer.size()] == '/' && layer.size() > best.size())
      best = layer;
  }
  return best;
}

namespace {

int RankOf(const std::string &layer, const std::vector<std::string> &layers) {
  auto it = std::find(layers.begin(), layers.end(), layer);
  return it == layers.end() ? -1 : static_cast<int>(it - layers.begin());
}

bool IsSource(const fs::path &p) {
  const auto ext = p.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".c";
}

// A name without a slash is taken whole. The set merges "platform" and "platform/db" into one top
// folder, so no file is walked twice.
std::set<std::string> TopFolders(const std::vector<std::string> &layers) {
  std::set<std::string> tops;
  for (const auto &layer : layers) tops.insert(layer.substr(0, layer.find('/')));
  return tops;
}

// Every C++ source below the top folders, sorted, as repository paths.
std::vector<std::string> SourcesBelow(const fs::path &root,
                                      const std::vector<std::string> &layers) {
  std::vector<std::string> files;
  for (const auto &top : TopFolders(layers)) {
    // A listed folder may be absent from the tree; the iterator would throw on it.
    if (!fs::is_directory(root / top)) continue;
    for (const auto &entry : fs::recursive_directory_iterator(root / top))
      if (entry.is_regular_file() && IsSource(entry.path()))
        files.push_back(fs::relative(entry.path(), root).generic_string());
  }
  // Directory iteration has no fixed order, so sorting keeps reports stable.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::vector<std::string> FindInterleavedFolders(const std::vector<std::string> &layers) {
  std::vector<std::string> interleaved;
  std::set<std::string> closed;  // folders whose stretch of the list has ended
  std::string current;
  for (const auto &layer : layers) {
    const std::string top = layer.substr(0, layer.find('/'));
    if (top == current) continue;
    // For "a/x, b, a/y", "a" is closed when "b" begins, so its return at "a/y" is reported. The
    // second test keeps a folder that returns repeatedly from being named again.
    if (closed.count(top) &&
        std::find(interleaved.begin(), interleaved.end(), top) == interleaved.end())
      interleaved.push_back(top);
    if (!current.empty()) closed.insert(current);
    current = top;
  }
  return interleaved;
}

std::vector<std::string> FindFilesOutsideLayers(const fs::path &root,
                                                const std::vector<std::string> &layers) {
  std::vector<std::string> outside;
  for (const auto &rel : SourcesBelow(root, layers))
    if (LayerOf(rel, layers).empty()) outside.push_back(rel);
  return outside;
}

std::vector<LayerViolation> FindLayerViolations(const fs::path &root,
                                                const std::vector<std::string> &layers) {
  static const std::regex include_line(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<LayerViolation> found;
  for (const auto &rel : SourcesBelow(root, layers)) {
    const std::string file_layer = LayerOf(rel, layers);
    // Such a file has no rank to compare; FindFilesOutsideLayers lists it.
    if (file_layer.empty()) continue;
    std::ifstream in(root / rel);
    std::string text;
    int line_no = 0;
    while (std::getline(in, text)) {
      ++line_no;
      std::smatch m;
      if (!std::regex_search(text, m, include_line)) continue;
      const std::string header = m[1];
      const std::string header_layer = LayerOf(header, layers);
      // Headers that match no layer folder, such as those of outside libraries, are not judged.
      if (header_layer.empty()) continue;
      // Equal ranks pass, so a layer may include its own headers.
      if (RankOf(header_layer, layers) > RankOf(file_layer, layers))
        found.push_back({rel, line_no, header, file_layer, header_layer});
    }
  }
  return found;
}

}  // namespace kalvex::layout
