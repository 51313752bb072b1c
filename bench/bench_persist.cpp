// Loading the demo pack (parse, then generate and upload every texture) and saving it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/startup.h"
#include "persist/pack.h"
#include "platform/file_io.h"
#include "platform/ui.h"
#include "texgen/texture_upload.h"

namespace terra {
namespace {

struct Loaded {
  HeadlessUi ui;
  Application app;
  DevicePtr device;
  Loaded() {
    StartUp(app, ui, "");
    DeviceOptions o;
    o.width = o.height = 64;
    o.threads = 1;
    device.reset(CreateDevice(o));
    InstallTextureUpload(*app.textures, *device);
  }
  ~Loaded() { ReleaseSlotTextures(*app.textures); }
  Project View() {
    return Project{app.editor, *app.scenes, *app.materials, *app.cameras, *app.track, *app.textures,
                   app.workspace.fontBitmap.data(), app.workspace.programFolder};
  }
};

const std::string kDemo = std::string(TM_SOURCE_DIR) + "/examples/demo.tsc";

void BM_LoadDemoPack(benchmark::State& state) {
  Loaded l;
  Project p = l.View();
  const bool withTextures = state.range(0) != 0;
  for (auto _ : state) {
    auto refused = ReadPack(kDemo, withTextures, p, l.ui);
    if (refused) state.SkipWithError(refused->message.c_str());
  }
}
BENCHMARK(BM_LoadDemoPack)->Arg(1)->Arg(0)->ArgName("textures")->Unit(benchmark::kMillisecond);

void BM_SaveDemoPack(benchmark::State& state) {
  Loaded l;
  Project p = l.View();
  if (auto refused = ReadPack(kDemo, false, p, l.ui)) state.SkipWithError(refused->message.c_str());
  const std::string out = "/tmp/bench_persist_" + std::to_string(getpid()) + ".tsc";
  for (auto _ : state) {
    const std::string error = WritePack(p, out);
    if (!error.empty()) state.SkipWithError(error.c_str());
  }
  std::remove(out.c_str());
}
BENCHMARK(BM_SaveDemoPack)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace terra

BENCHMARK_MAIN();
