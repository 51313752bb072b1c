// The modules depend on each other only downwards. The build links them that way (CMakeLists.txt),
// but every header is reachable from the source folder, so an upward include compiles silently;
// this reads the sources and the build's own link graph against one table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What each module may include besides itself: the one table of the direction.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"platform", {}},
    {"device", {"platform"}},
    {"model", {"device", "platform"}},
    {"texgen", {"model", "device", "platform"}},
    {"geometry", {"texgen", "model", "device", "platform"}},
    {"render", {"geometry", "texgen", "model", "device", "platform"}},
    {"persist", {"render", "geometry", "texgen", "model", "device", "platform"}},
    {"sampler", {"platform"}},
    {"app", {"persist", "render", "geometry", "texgen", "model", "device", "sampler", "platform"}},
    {"qt", {"app", "persist", "render", "geometry", "texgen", "model", "device", "sampler", "platform"}},
    {"cli", {"app", "persist", "render", "geometry", "texgen", "model", "device", "sampler", "platform"}},
    {"reference", {"device", "platform"}},
};

// Where each module lives; the longest matching prefix wins. A flat place holds only the files
// directly in it, so a new folder under it has to be given a module here before it passes.
struct Place {
  const char* prefix;
  const char* module;
  bool flat;
};
const Place kPlaces[] = {
    {"platform/qt/", "qt", false},
    {"platform/", "platform", false},
    {"device/device_ops.h", "device", false},
    {"device/soft_device/", "device", false},
    {"device/reference/", "reference", false},
    {"render/", "render", false},
    {"model/", "model", false},
    {"texgen/", "texgen", false},
    {"geometry/", "geometry", false},
    {"persist/", "persist", false},
    {"sampler/", "sampler", false},
    {"app/", "app", false},
    {"cli/", "cli", false},
    // Free to include anything, and never included by a module.
    {"tests/", "tests", false},
    {"bench/", "bench", false},
    {"fuzz/", "fuzz", false},
    {"tools/", "tools", false},
};

// The folders whose sources are read (platform/ takes platform/qt/ with it).
const char* const kScanned[] = {"platform", "device", "render", "model", "texgen", "geometry",
                                "persist", "sampler", "app", "cli"};

std::string ModuleOf(const std::string& path) {
  const Place* best = nullptr;
  for (const Place& p : kPlaces) {
    const std::string prefix = p.prefix;
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    if (p.flat && path.find('/', prefix.size()) != std::string::npos) continue;
    if (!best || prefix.size() > std::string(best->prefix).size()) best = &p;
  }
  return best ? best->module : "";
}

// Why file may not include the header at path (both relative to the source folder); "" if it may.
std::string Refusal(const std::string& file, const std::string& path) {
  const std::string from = ModuleOf(file);
  const auto allowed = kMayInclude.find(from);
  if (allowed == kMayInclude.end()) return file + " is in no module";
  const std::string to = ModuleOf(path);
  if (to.empty()) return path + " is in no module";
  if (to == from || allowed->second.count(to)) return "";
  return from + " may not depend on " + to;
}

TEST(Layering, RulesPlaceFilesAndAllowOnlyDownward) {
  struct Case {
    const char* file;
    const char* include;
    const char* refusal;  // "" when allowed
  };
  const Case cases[] = {
      {"device/device_ops.h", "platform/page_block.h", ""},
      {"device/device_ops.h", "render/materials.h", "device may not depend on render"},
      {"device/soft_device/x.cpp", "device/device_ops.h", ""},
      {"device/soft_device/x.cpp", "device/soft_device/spans.h", ""},
      {"device/soft_device/x.cpp", "render/track.h", "device may not depend on render"},
      {"render/frame_renderer.h", "geometry/mesh_builder.h", ""},
      {"render/frame_renderer.cpp", "device/soft_device/soft_core.h", ""},
      {"render/frame_renderer.cpp", "persist/pack.h", "render may not depend on persist"},
      {"render/timeline/x.cpp", "platform/clock.h", ""},
      {"device/x.h", "platform/clock.h", "device/x.h is in no module"},
      {"device/reference/gl.cpp", "device/device_ops.h", ""},
      {"device/reference/gl.cpp", "render/materials.h", "reference may not depend on render"},
      {"render/materials.h", "device/reference/scenes.h", "render may not depend on reference"},
      {"platform/clock.cpp", "device/device_ops.h", "platform may not depend on device"},
      {"platform/ui.h", "platform/qt/window.h", "platform may not depend on qt"},
      {"platform/qt/window.cpp", "app/startup.h", ""},
      {"platform/qt/window.cpp", "sampler/effects.h", ""},
      {"platform/qt/window.cpp", "cli/commands.h", "qt may not depend on cli"},
      {"app/commands.cpp", "platform/qt/qt_ui.h", "app may not depend on qt"},
      {"platform/file_type.cpp", "platform/qt/qt_ui.h", "platform may not depend on qt"},
      {"model/materials.h", "device/device_ops.h", ""},
      {"model/materials.h", "texgen/texture_program.h", "model may not depend on texgen"},
      {"texgen/layer_image.cpp", "model/materials.h", ""},
      {"texgen/layer_image.cpp", "geometry/camera.h", "texgen may not depend on geometry"},
      {"geometry/mesh_builder.cpp", "texgen/texture_program.h", ""},
      {"geometry/object_record.h", "app/editor_state.h", "geometry may not depend on app"},
      {"persist/pack.cpp", "render/camera_slots.h", ""},
      {"persist/pack.cpp", "sampler/sample_files.h", "persist may not depend on sampler"},
      {"sampler/effects.cpp", "platform/page_block.h", ""},
      {"sampler/effects.cpp", "texgen/colour.h", "sampler may not depend on texgen"},
      {"app/startup.h", "sampler/sample_program.h", ""},
      {"app/startup.cpp", "cli/commands.h", "app may not depend on cli"},
      {"cli/main.cpp", "app/startup.h", ""},
      {"cli/main.cpp", "platform/qt/window.h", "cli may not depend on qt"},
      {"geometry/clones.cpp", "tests/test_paths.h", "geometry may not depend on tests"},
      {"persist/pack.cpp", "third_party/x.h", "third_party/x.h is in no module"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Refusal(c.file, c.include), c.refusal) << c.file << " includes " << c.include;
}

// The quoted includes of one source: as written, and as the compiler finds them (beside the file
// first, then from the source folder); "" as found when neither exists.
struct Include {
  std::string written;
  std::string found;
};

std::vector<Include> QuotedIncludes(const fs::path& root, const std::string& file) {
  std::vector<Include> out;
  std::ifstream in(root / file);
  std::string line;
  while (std::getline(in, line)) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') continue;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) continue;
    const size_t open = line.find_first_not_of(" \t", i + 7);
    if (open == std::string::npos || line[open] != '"') continue;
    const size_t close = line.find('"', open + 1);
    if (close == std::string::npos) continue;
    Include inc{line.substr(open + 1, close - open - 1), ""};
    for (const fs::path& base : {fs::path(file).parent_path(), fs::path()}) {
      const fs::path candidate = (base / inc.written).lexically_normal();
      if (fs::is_regular_file(root / candidate)) {
        inc.found = candidate.generic_string();
        break;
      }
    }
    out.push_back(inc);
  }
  return out;
}

bool NamesProjectFolder(const std::string& written) {
  const std::string first = written.substr(0, written.find('/') + 1);
  if (first.size() < 2) return false;
  return std::any_of(std::begin(kPlaces), std::end(kPlaces),
                     [&](const Place& p) { return std::string(p.prefix).rfind(first, 0) == 0; });
}

TEST(Layering, SourcesIncludeOnlyDownward) {
  const fs::path root = TM_SOURCE_DIR;
  std::vector<std::string> files;
  for (const char* folder : kScanned) {
    if (!fs::is_directory(root / folder)) continue;  // model/ may not exist yet
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
        files.push_back(fs::relative(entry.path(), root).generic_string());
    }
  }
  std::sort(files.begin(), files.end());

  // Every module with sources is seen, so a wrong folder cannot pass by reading nothing.
  std::map<std::string, int> filesPerModule;
  for (const std::string& f : files) ++filesPerModule[ModuleOf(f)];
  for (const char* m : {"platform", "device", "model", "texgen", "geometry", "render", "persist",
                        "sampler", "app", "qt", "cli", "reference"})
    EXPECT_GT(filesPerModule[m], 0) << "no sources of " << m << " under " << root;

  std::vector<std::string> failures;
  int projectIncludes = 0;
  for (const std::string& file : files) {
    for (const Include& inc : QuotedIncludes(root, file)) {
      if (inc.found.empty()) {
        if (NamesProjectFolder(inc.written))
          failures.push_back(file + " includes " + inc.written + ", which does not exist");
        continue;
      }
      ++projectIncludes;
      const std::string refusal = Refusal(file, inc.found);
      if (refusal.empty()) continue;
      failures.push_back(file + " includes " + inc.found + " (" + refusal + ")");
    }
  }
  EXPECT_GT(projectIncludes, 0);
  std::ostringstream all;
  for (const std::string& f : failures) all << "\n  " << f;
  EXPECT_TRUE(failures.empty()) << failures.size() << " layering failure(s):" << all.str();
}

// The libraries the build links (written by CMakeLists.txt at configure time) follow the same
// table: a module links only modules it may include.
TEST(Layering, BuildLinksOnlyDownward) {
  std::ifstream in(fs::path(TM_BINARY_DIR) / "module_links.txt");
  ASSERT_TRUE(in) << "no module_links.txt in " << TM_BINARY_DIR;
  std::set<std::string> modules;
  std::vector<std::string> failures;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string module, below;
    if (!(words >> module)) continue;
    modules.insert(module);
    const auto allowed = kMayInclude.find(module);
    if (allowed == kMayInclude.end()) {
      failures.push_back(module + " is not in the table");
      continue;
    }
    while (words >> below)
      if (!allowed->second.count(below)) failures.push_back(module + " links " + below);
  }
  for (const char* m : {"platform", "device", "model", "texgen", "geometry", "render", "persist", "sampler",
                        "app", "qt", "reference"})
    EXPECT_TRUE(modules.count(m)) << m << " is not built as a module library";
  std::ostringstream all;
  for (const std::string& f : failures) all << "\n  " << f;
  EXPECT_TRUE(failures.empty()) << all.str();
}

}  // namespace
