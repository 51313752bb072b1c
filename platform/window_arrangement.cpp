#include "platform/window_arrangement.h"

#include <algorithm>

namespace terra {

std::array<ScreenRect, kWindowCount> DefaultArrangement(const ScreenRect& work) {
  std::array<ScreenRect, kWindowCount> r{};
  const int w = std::max(work.Width(), 320), h = std::max(work.Height(), 240);
  const int x0 = work.left, y0 = work.top;
  // Three columns: the view and the tracker take about half the width, the objects and modifiers
  // panels a quarter, the texture windows, the material editor and the sample generator the rest.
  const int c1 = w * 12 / 25, c2 = w * 18 / 25;
  // The view keeps its picture's 4:3 aspect under a title bar, leaving the tracker its rows.
  const int viewHeight = std::min(c1 * 3 / 4 + 28, h * 62 / 100);
  auto at = [&](int left, int top, int right, int bottom) {
    return ScreenRect{x0 + left, y0 + top, x0 + right, y0 + bottom};
  };
  r[int(WindowId::Main)] = work;
  r[int(WindowId::View3D)] = at(0, 0, c1, viewHeight);
  r[int(WindowId::TrackerPanel)] = at(0, viewHeight, c1, h);
  r[int(WindowId::ObjectsPanel)] = at(c1, 0, c2, h * 58 / 100);
  r[int(WindowId::ModifiersPanel)] = at(c1, h * 58 / 100, c2, h);
  r[int(WindowId::TextureView)] = at(c2, 0, w, h * 28 / 100);
  r[int(WindowId::TexturePanel)] = at(c2, h * 28 / 100, w, h * 58 / 100);
  r[int(WindowId::MaterialPanel)] = at(c2, h * 58 / 100, w, h * 82 / 100);
  r[int(WindowId::SamplePanel)] = at(c2, h * 82 / 100, w, h);
  return r;
}

void ArrangeWindows(Ui& ui) {
  const auto places = DefaultArrangement(ui.WorkArea());
  for (int i = 0; i < kWindowCount; ++i) {
    if (WindowId(i) == WindowId::Main) continue;
    ui.SetWindowRect(WindowId(i), places[i]);
    ui.ShowWindow(WindowId(i), true);
  }
}

}  // namespace terra
