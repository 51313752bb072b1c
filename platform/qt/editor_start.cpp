#include "platform/qt/editor_start.h"

#include <QtCore/QBuffer>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <thread>

#include "app/commands.h"
#include "platform/file_io.h"
#include "platform/file_type.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/view3d_window.h"
#include "platform/window_arrangement.h"

namespace terra::qt {

namespace {

constexpr const char* kUsage =
    "usage: terramolder [pack.tsc]\n"
    "       terramolder --screenshot out.png [pack.tsc]\n";

// A picture of the main window as it stands, written as PNG through a safe save.
int WriteScreenshot(QtUi& ui, const std::string& path) {
  ui.RequestFrame();
  ui.drawPendingFrame();
  QCoreApplication::processEvents();
  const QImage picture = ui.mainWindow().grab().toImage();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (picture.isNull() || !picture.save(&buffer, "PNG")) {
    std::fprintf(stderr, "terramolder: %s: the picture of the window could not be made\n", path.c_str());
    return 1;
  }
  if (const std::string e = WriteFileAtomic(path, std::string_view(png.constData(), size_t(png.size())));
      !e.empty()) {
    std::fprintf(stderr, "terramolder: %s\n", e.c_str());
    return 1;
  }
  std::printf("terramolder: wrote %s (%d x %d)\n", path.c_str(), picture.width(), picture.height());
  // The picture is there, but what it shows went wrong somewhere (the messages said what).
  return ui.errorsShown() > 0 ? 1 : 0;
}

}  // namespace

EditorArguments ParseEditorArguments(int argc, char** argv) {
  EditorArguments a;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--help" || arg == "-h")) {
      a.help = true;
    } else if (options && arg == "--screenshot") {
      if (i + 1 >= argc || argv[i + 1][0] == 0) {
        a.error = "--screenshot needs the file to write";
        return a;
      }
      a.screenshot = argv[++i];
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      a.error = "unknown option " + arg;
      return a;
    } else {
      // The whole argument text names one pack: words the shell split at blanks join again, so a
      // path with blanks needs no quotes.
      a.pack += (a.pack.empty() ? "" : " ") + arg;
    }
  }
  return a;
}

int RunEditor(int argc, char** argv) {
  // Qt takes its own options (-platform, -style, ...) out of argv first.
  QApplication qapp(argc, argv);
  QCoreApplication::setApplicationName("terramolder");
  QApplication::setWindowIcon(EditorIcon());
  QGuiApplication::setDesktopFileName("terramolder");
  const EditorArguments args = ParseEditorArguments(argc, argv);
  if (args.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!args.error.empty()) {
    std::fprintf(stderr, "terramolder: %s\n%s", args.error.c_str(), kUsage);
    return 2;
  }
  // The picture never replaces the pack it shows.
  if (!args.screenshot.empty() && !args.pack.empty())
    if (const std::string e = CheckOutputs({args.pack}, {args.screenshot}); !e.empty()) {
      std::fprintf(stderr, "terramolder: %s\n", e.c_str());
      return 2;
    }

  // Off the window's thread: the cache updaters may take a moment, and nothing waits for them.
  std::thread registration([] { RegisterFileTypeAtStart(); });

  Application app;
  QtUi ui(app);
  const bool screenshot = !args.screenshot.empty();
  ui.setUnattended(screenshot);
  MainWindow& main = ui.mainWindow();
  // Shown maximised; where no window manager does that, the window takes the screen's free area.
  if (QScreen* s = QGuiApplication::primaryScreen()) main.setGeometry(s->availableGeometry());
  main.showMaximized();
  QCoreApplication::processEvents();  // the work area has its size before the windows are placed

  StartOptions options;
  options.deviceThreads = 0;  // the process's thread budget; frames are the same for any count
  ui.runCore([&] { StartUp(app, ui, options); });
  InstallView3D(ui, app);
  ArrangeWindows(ui);
  // The windowed steps: panels, the layout scheme, the tracker, the pack, the focus on the view.
  std::vector<std::string> packArgs;
  if (!args.pack.empty()) packArgs.push_back(args.pack);
  ui.runCore([&] { StartEditor(app, packArgs); });
  ui.RequestFrame();
  ui.startIdle();

  int status = 0;
  if (screenshot) {
    // Let the windows settle (layouts, sizes, the first frame and idle ticks) before the picture.
    QTimer::singleShot(500, &qapp, [&] {
      status = WriteScreenshot(ui, args.screenshot);
      QCoreApplication::exit(status);
    });
  }
  const int loop = qapp.exec();
  registration.join();
  return screenshot ? status : loop;
}

}  // namespace terra::qt
