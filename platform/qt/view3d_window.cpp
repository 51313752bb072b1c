/*
 * Paces the 3D view to its screen's refresh rate and measures how long an input takes to become a
 * painted frame. InstallView3D needs the view widget and app.view3d to exist; it sets the frame
 * interval and hangs a LatencyProbe on the widget as an event filter. An input that raises
 * frameRequests opens a measurement, and the first paint after framesDrawn has risen closes it.
 * The times collect in the probe, which writes the summary when it is destroyed with the view.
 */
#include "platform/qt/view3d_window.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEvent>
#include <QtGui/QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/view3d.h"
#include "platform/qt/main_window.h"
#include "platform/qt/qt_ui.h"

namespace terra::qt {

namespace {

bool IsInput(QEvent::Type t) {
  switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu: return true;
    default: return false;
  }
}

// Watches the 3D view's picture: notes when an input that asked for a frame arrived, and when the
// first frame drawn after it has been painted.
class LatencyProbe final : public QObject {
 public:
  LatencyProbe(Application& app, QWidget* view) : QObject(view), app_(app) {
    clock_.start();
    if (const char* path = std::getenv("TERRAMOLDER_FRAME_LOG"); path && *path) {
      log_ = std::fopen(path, "a");
      if (!log_) std::fprintf(stderr, "terramolder: %s: the frame log cannot be written\n", path);
    }
    view->installEventFilter(this);
  }
  ~LatencyProbe() override {
    if (!log_) return;
    std::vector<double> sorted = latencies_;
    std::sort(sorted.begin(), sorted.end());
    // With an even count this takes the upper of the two middle values: 10, 12, 15, 40 gives index
    // 2, so 15.
    const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    const double worst = sorted.empty() ? 0 : sorted.back();
    std::fprintf(log_, "summary frames %zu median %.2f max %.2f\n", sorted.size(), median, worst);
    std::fclose(log_);
  }

  const std::vector<double>& latencies() const { return latencies_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (!app_.view3d) return false;
    ViewState& v = *app_.view3d;
    if (IsInput(e->type())) {
      // The widget handles the event here, so that what it asked for is known at once.
      const double arrived = Now();
      const int64_t requests = v.frameRequests;
      watched->event(e);
      // While a measurement is open, later inputs do not restart it: inputs at 5 and 9 ms painted
      // at 20 ms count once, as 15.
      if (v.frameRequests != requests && !pending_) {
        pending_ = true;
        arrived_ = arrived;
        framesBefore_ = v.framesDrawn;
      }
      // The widget has already had the event; returning false would deliver it a second time.
      return true;
    }
    if (e->type() == QEvent::Paint && pending_ && v.framesDrawn > framesBefore_) {
      watched->event(e);
      const double latency = Now() - arrived_;
      pending_ = false;
      latencies_.push_back(latency);
      if (log_) {
        const ViewFrameTimes& t = v.lastFrame;
        std::fprintf(log_, "input-to-frame %.2f frame %.2f mesh %.2f device %.2f triangles %lld\n",
                     latency, t.frameMs, t.meshMs, t.deviceMs, static_cast<long long>(t.triangles));
        std::fflush(log_);
      }
      return true;
    }
    return false;
  }

 private:
  double Now() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }

  Application& app_;
  QElapsedTimer clock_;
  std::FILE* log_ = nullptr;
  bool pending_ = false;
  double arrived_ = 0;
  int64_t framesBefore_ = 0;
  std::vector<double> latencies_;
};

LatencyProbe* ProbeOf(QtUi& ui) {
  PictureView* view = ui.mainWindow().picture(WindowId::View3D);
  return view ? view->findChild<LatencyProbe*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

// At 60 Hz the interval becomes 1000 / 60, about 16.67 ms; a reported rate below 1 leaves it
// unchanged.
void InstallView3D(QtUi& ui, Application& app) {
  PictureView* view = ui.mainWindow().picture(WindowId::View3D);
  if (!view || !app.view3d) return;
  // Frames no faster than the screen shows them.
  if (QScreen* screen = view->screen(); screen && screen->refreshRate() >= 1)
    app.view3d->frameIntervalMs = 1000.0 / screen->refreshRate();
  // The view owns the probe as its parent. The check keeps a repeated call from adding a second
  // one.
  if (!ProbeOf(ui)) new LatencyProbe(app, view);
}

const std::vector<double>& View3DLatencies(QtUi& ui) {
  // Static, so the returned reference stays valid when there is no probe.
  static const std::vector<double> kNone;
  const LatencyProbe* probe = ProbeOf(ui);
  return probe ? probe->latencies() : kNone;
}

}  // namespace terra::qt
