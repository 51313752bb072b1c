// Inputs the fuzz targets once crashed on, replayed through the same readers: each is refused
// or read whole, and a second read of the same bytes gives the same project.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "persist/pack.h"
#include "persist/project_fixture.h"
#include "persist/scene_layer.h"
#include "platform/ui.h"
#include "sampler/sample_files.h"
#include "texgen/texture_text.h"

namespace terra {
namespace {

using test::ProjectFixture;

std::vector<std::pair<std::string, std::string>> Fixtures(const std::string& target) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::filesystem::path dir = test::SourcePath("tests/fixtures/fuzz/" + target);
  if (!std::filesystem::exists(dir)) return out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    out.emplace_back(e.path().filename().string(), s.str());
  }
  return out;
}

// The fuzz targets take the first byte as the scene or material number.
std::string_view AfterFirst(const std::string& bytes) {
  return bytes.empty() ? std::string_view{} : std::string_view(bytes).substr(1);
}
int First(const std::string& bytes) { return bytes.empty() ? 0 : static_cast<uint8_t>(bytes[0]); }

TEST(FuzzFixtures, SceneLayerInputsAreReadOrRefusedTheSameWayTwice) {
  const auto inputs = Fixtures("scene_layer");
  EXPECT_FALSE(inputs.empty());
  for (const auto& [name, bytes] : inputs) {
    SCOPED_TRACE(name);
    ProjectFixture a, b;
    a.editor.currentScene = b.editor.currentScene = static_cast<uint8_t>(First(bytes) % kMaxScenes);
    const auto ra = ReadSceneLayerText(AfterFirst(bytes), name, a.editor.currentScene, a.project);
    const auto rb = ReadSceneLayerText(AfterFirst(bytes), name, b.editor.currentScene, b.project);
    EXPECT_EQ(ra.has_value(), rb.has_value());
    EXPECT_EQ(SceneLayerText(a.project, a.editor.currentScene), SceneLayerText(b.project, b.editor.currentScene));
  }
}

TEST(FuzzFixtures, OtherReadersSurviveTheirInputs) {
  for (const auto& [name, bytes] : Fixtures("pack")) {
    SCOPED_TRACE(name);
    ProjectFixture f;
    HeadlessUi ui;
    Application& p = f.View();
    const std::string before = PackText(p);
    if (ReadPackText(bytes, name, false, p, ui)) {
      EXPECT_EQ(PackText(p), before);
    }
  }
  for (const auto& [name, bytes] : Fixtures("material_line")) {
    SCOPED_TRACE(name);
    ProjectFixture f;
    f.editor.currentMaterial = static_cast<uint8_t>(First(bytes));
    (void)ReadMaterialFileText(AfterFirst(bytes), name, f.editor.currentMaterial, f.project);
  }
  for (const auto& [name, bytes] : Fixtures("sample_files")) {
    SCOPED_TRACE(name);
    auto ws = CreateSampleWorkspace();
    SampleStage stage{};
    (void)ReadSingleSample(*ws, AfterFirst(bytes));
    (void)ReadSamplePack(*ws, AfterFirst(bytes));
    (void)ParseStageCall(AfterFirst(bytes), stage);
  }
  for (const auto& [name, bytes] : Fixtures("texture_text")) {
    SCOPED_TRACE(name);
    ProjectFixture f;
    HeadlessUi ui;
    TextureSlot& slot = f.project.slots[0];
    if (ReadTextureText(bytes, slot).ok) {
      std::string out;
      WriteTextureText(slot, out);
      EXPECT_NE(out.find("end\n"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace terra
