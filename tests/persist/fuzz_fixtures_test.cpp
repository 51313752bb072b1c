// Inputs the fuzz targets once crashed on, replayed through the same readers: each is refused
// or read whole, and a second read of the same bytes gives the same project. The targets that
// run programs and build meshes replay theirs through the targets' own runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_samples.h"
#include "fuzz/sample_program_run.h"
#include "fuzz/scene_meshes_run.h"
#include "fuzz/texture_program_run.h"
#include "persist/pack.h"
#include "persist/project_fixture.h"
#include "persist/scene_layer.h"
#include "platform/ui.h"
#include "sampler/sample_files.h"
#include "texgen/texture_text.h"

namespace terra {
namespace {

using test::ProjectFixture;

using Inputs = std::vector<std::pair<std::string, std::string>>;

// The files of a source folder whose names end in `tail`, by name.
Inputs FilesIn(const std::string& folder, const std::string& tail = "") {
  Inputs out;
  const std::filesystem::path dir = test::SourcePath(folder);
  if (!std::filesystem::exists(dir)) return out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.size() < tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    out.emplace_back(name, s.str());
  }
  std::sort(out.begin(), out.end());
  return out;
}

Inputs Fixtures(const std::string& target) { return FilesIn("tests/fixtures/fuzz/" + target); }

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

// The inputs of sample_program made from the bundled sample files as the fuzz seeds are: a start
// length of 1024 samples, then each single sample (and each program of the pack in use).
Inputs SampleProgramExamples() {
  Inputs out;
  fuzz::SampleImage single(kSingleSampleFileBytes, fuzz::kSingleTailBytes);
  for (const auto& [name, bytes] : FilesIn("examples", ".tsm")) out.emplace_back(name, "\x80" + single.InputOf(bytes));
  for (const auto& [name, bytes] : FilesIn("examples", ".tsp")) {
    auto ws = CreateSampleWorkspace();
    if (!ReadSamplePack(*ws, bytes).empty()) continue;
    for (int slot = 0; slot < kSampleSlotCount; ++slot) {
      if (ws->stageCount[slot] == 0) continue;
      ws->currentSlot = slot;
      out.emplace_back(name + "." + std::to_string(slot), "\x80" + single.InputOf(SingleSampleBytes(*ws)));
    }
  }
  return out;
}

TEST(FuzzFixtures, SampleFilesComeBackFromTheirShortInputs) {
  struct Case {
    const char* file;
    size_t fileBytes, tailBytes;
  };
  const Case cases[] = {{"examples/effects.tsm", kSingleSampleFileBytes, fuzz::kSingleTailBytes},
                        {"examples/sounds.tsp", kSamplePackFileBytes, fuzz::kPackTailBytes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream in(test::SourcePath(c.file), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string file = s.str();
    ASSERT_EQ(file.size(), c.fileBytes);
    fuzz::SampleImage image(c.fileBytes, c.tailBytes);
    const std::string input = image.InputOf(file);
    EXPECT_LT(input.size(), file.size() / 4);
    // Once after a longer input, so that what the image held before must be cleared.
    (void)image.Of(std::string(c.fileBytes, '\x7f'));
    EXPECT_TRUE(image.Of(input) == file);
  }
}

// Each target's kept inputs and the inputs it is seeded from, run through one run in order and
// through another in the reverse order: an input gives the same in both, so what it makes
// depends on it alone, and every seed is taken. Some seeds in fuzz/corpus/ read what an earlier
// input would have left (animation tables, a later stage's area, the loft tilt).
TEST(FuzzFixtures, ProgramTargetsRunEachInputAsIfAlone) {
  DeviceOptions options;
  options.width = options.height = 16;
  options.threads = 1;
  DevicePtr device(CreateDevice(options));
  ASSERT_TRUE(device);
  SlotTextures pictures;
  pictures.device = device.get();
  for (int k = 0; k < fuzz::SceneMeshesRun::kPictureSlots; ++k) {
    const int size = 32 << k;
    DeviceTexture*& t = pictures.texture[k];
    ASSERT_TRUE(device->CreateTexture(size, size, 1, 0, Format::A8R8G8B8, Pool::Managed, &t));
    LockedRect locked;
    ASSERT_TRUE(t->LockRect(0, &locked, nullptr, 0));
    fuzz::SceneMeshesRun::FillPicture(static_cast<uint32_t*>(locked.bits), locked.pitch / 4, size);
    t->UnlockRect(0);
  }
  const std::string font = test::BinaryPath("bin/micra.wbmp");

  struct Target {
    const char* name;
    Inputs examples;
    std::function<std::function<uint64_t(std::string_view)>()> start;
  };
  Inputs texts = FilesIn("examples", ".ttx");
  for (auto& e : FilesIn("tests/fixtures", ".ttx")) texts.push_back(e);
  for (auto& e : FilesIn("fuzz/corpus/texture_program")) texts.push_back(e);
  Inputs scenes = FilesIn("examples", ".tsl");
  for (auto& [name, bytes] : FilesIn("fuzz/corpus/scene_layer")) scenes.emplace_back(name, bytes.substr(1));
  for (auto& e : FilesIn("fuzz/corpus/scene_meshes")) scenes.push_back(e);
  Inputs samples = SampleProgramExamples();
  for (auto& e : FilesIn("fuzz/corpus/sample_program")) samples.push_back(e);
  const Target targets[] = {
      {"texture_program", texts,
       [&] {
         auto run = std::make_shared<fuzz::TextureProgramRun>(font);
         return [run](std::string_view in) { return run->Run(in); };
       }},
      {"sample_program", samples,
       [] {
         auto run = std::make_shared<fuzz::SampleProgramRun>();
         return [run](std::string_view in) { return run->Run(in); };
       }},
      {"scene_meshes", scenes,
       [&] {
         auto run = std::make_shared<fuzz::SceneMeshesRun>(&pictures);
         return [run](std::string_view in) { return run->Run(in); };
       }},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    EXPECT_GE(t.examples.size(), 2u);
    Inputs inputs = t.examples;
    for (auto& e : Fixtures(t.name)) inputs.push_back(e);
    std::vector<uint64_t> forward, backward(inputs.size());
    {
      auto run = t.start();
      for (const auto& in : inputs) forward.push_back(run(in.second));
    }
    {
      auto run = t.start();
      for (size_t i = inputs.size(); i-- > 0;) backward[i] = run(inputs[i].second);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
      SCOPED_TRACE(inputs[i].first);
      EXPECT_EQ(forward[i], backward[i]);
      if (i < t.examples.size()) {
        EXPECT_NE(forward[i], 0u);
      }
    }
  }
  ReleaseSlotTextures(pictures);
}

}  // namespace
}  // namespace terra
