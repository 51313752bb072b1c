// What the texture and sample panels redraw on the window's thread:
//   BM_TexturePreview   the texture view's picture of a 256 x 256 layer in an 800 x 600 view,
//                       unturned and turned (the listing runs draw it after every command)
//   BM_WaveformRedraw   the sample panel's display of a one-second Sinus stage (300 x 120)
//   BM_SliderStep       one slider step on the first of a three-command 256 x 256 program: the
//                       re-run from that command, its previews and the panel's refresh
// Single thread.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/editor.h"
#include "app/sample_editor.h"
#include "app/texture_editor.h"
#include "platform/ui.h"
#include "sampler/sample_program.h"
#include "texgen/texture_preview.h"

namespace terra {
namespace {

void BM_TexturePreview(benchmark::State& state) {
  std::vector<uint32_t> layer(256 * 256);
  for (size_t i = 0; i < layer.size(); ++i) layer[i] = uint32_t(i * 2654435761u);
  std::vector<uint32_t> out(800 * 600);
  const int angle = int(state.range(0));
  for (auto _ : state) {
    DrawTexturePreview(layer.data(), 256, 64, angle, 3, -5, false, 800, 600, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 800 * 600);
}
BENCHMARK(BM_TexturePreview)->Arg(0)->Arg(37)->Unit(benchmark::kMicrosecond);

struct Started {
  HeadlessUi ui;
  Application app;
  Started() {
    StartOptions o;
    o.withDevice = false;
    StartUp(app, ui, o);
  }
};

void BM_WaveformRedraw(benchmark::State& state) {
  Started s;
  s.ui.SelectItem(WindowId::SamplePanel, sample_panel::kOperations, sample_op::Sinus);
  PanelControl(s.app, WindowId::SamplePanel, sample_panel::kAdd, ControlEvent::Clicked);
  for (auto _ : state) RedrawWaveform(s.app);
}
BENCHMARK(BM_WaveformRedraw)->Unit(benchmark::kMicrosecond);

void BM_SliderStep(benchmark::State& state) {
  using namespace texture_panel;
  Started s;
  const WindowId P = WindowId::TexturePanel;
  s.ui.SelectItem(P, kSize, 3);  // 256
  PanelControl(s.app, P, kSize, ControlEvent::Selected);
  for (int op : {kOpClouds, kOpBlur, kOpEmboss}) {
    s.ui.SelectItem(P, kOperations, op);
    PanelControl(s.app, P, kOperations, ControlEvent::Selected);
    PanelControl(s.app, P, kInsert, ControlEvent::Clicked);
  }
  s.ui.SelectItem(P, kProgram, 2);  // command 1, Clouds
  PanelControl(s.app, P, kProgram, ControlEvent::Selected);
  int step = 0;
  for (auto _ : state) {
    s.ui.SetPosition(P, kRows[0].slider, 40 + (step++ & 15));
    PanelControl(s.app, P, kRows[0].slider, ControlEvent::Moved);
    Idle(s.app, 0);
  }
}
BENCHMARK(BM_SliderStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace terra

BENCHMARK_MAIN();
