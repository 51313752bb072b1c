#include "platform/window_arrangement.h"

#include <algorithm>

namespace terra {

std::array<ScreenRect, kWindowCount> DefaultArrangement(const ScreenRect& work) {
  std::array<ScreenRect, kWindowCount> r{};
  const int w = std::max(work.Width(), 320), h = std::max(work.Height(), 240);
  const int x0 = work.left, y0 = work.top;
  // Three columns: the view takes half the width, the middle column a fifth, the right the rest.
  const int c1 = w / 2, c2 = c1 + w / 5;
  // The view keeps its picture's 4:3 aspect under a title bar, but leaves a third of the height
  // at least to the tracker.
  const int viewHeight = std::min(c1 * 3 / 4 + 28, h * 2 / 3);
  const int third = h / 3;
  auto at = [&](int left, int top, int right, int bottom) {
    return ScreenRect{x0 + left, y0 + top, x0 + right, y0 + bottom};
  };
  r[int(WindowId::Main)] = work;
  r[int(WindowId::View3D)] = at(0, 0, c1, viewHeight);
  r[int(WindowId::TrackerPanel)] = at(0, viewHeight, c1, h);
  r[int(WindowId::TextureView)] = at(c1, 0, c2, std::min(c2 - c1 + 28, third));
  r[int(WindowId::ObjectsPanel)] = at(c1, r[int(WindowId::TextureView)].bottom - y0, c2, h * 2 / 3);
  r[int(WindowId::ModifiersPanel)] = at(c1, h * 2 / 3, c2, h);
  r[int(WindowId::TexturePanel)] = at(c2, 0, w, h * 9 / 20);
  r[int(WindowId::MaterialPanel)] = at(c2, h * 9 / 20, w, h * 3 / 4);
  r[int(WindowId::SamplePanel)] = at(c2, h * 3 / 4, w, h);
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
