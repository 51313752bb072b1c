#pragma once
// The composition root: the one place where the project, the editing session, the texture
// interpreter and the device are made and wired together. The editor, the command-line tool, the
// tests and the benchmarks all start from it, so each of them runs the same assembly.
#include <memory>
#include <string>

#include "app/session.h"
#include "model/project.h"
#include "device/device_ops.h"
#include "platform/music.h"
#include "render/frame_renderer.h"
#include "render/timeline.h"
#include "texgen/texture_program.h"
#include "texgen/texture_upload.h"

namespace terra {

struct Clock;
struct Ui;
struct ViewState;
struct LayoutState;
struct UndoHistory;
struct SampleEditor;
struct TextureEditor;
struct SampleWorkspace;

struct StartOptions {
  std::string programFolder;  // where the font and the help are read; empty: the executable's folder
  // The device's back buffer. Commands that draw no frame take a small one: the device then only
  // holds the slot textures (height maps read them back).
  int deviceWidth = kViewWidth;
  int deviceHeight = kViewHeight;
  int deviceThreads = 1;
  bool withDevice = true;
  Clock* clock = nullptr;  // the renderer's animation clock; null: the process clock
};

// Everything the process owns. Its parts live as long as it does and never move, so the pointers
// wired between them stay good: a load commits into *project, never replaces it.
struct Application {
  std::unique_ptr<Project> project = NewProject();
  EditorState editor;
  Workspace workspace;
  std::unique_ptr<TextureWorkspace> textures = std::make_unique<TextureWorkspace>();
  std::unique_ptr<TexturePanel> texturePanel = std::make_unique<TexturePanel>();
  DevicePtr device;
  // Declared after the device: the textures are released before it.
  std::unique_ptr<SlotTextures> slotTextures = std::make_unique<SlotTextures>();
  // Draws the session's scene through the device; RenderScene reaches it through its hook.
  std::unique_ptr<FrameRenderer> renderer = std::make_unique<FrameRenderer>();
  // The track's player, stepped by the renderer's frames, and its music (app/playback.h).
  std::unique_ptr<TimelinePlayer> timeline = std::make_unique<TimelinePlayer>();
  std::unique_ptr<Music> music = std::make_unique<Music>();

  // The editor's windows, reached only through this; set by StartUp.
  Ui* ui = nullptr;
  std::unique_ptr<ViewState> view3d;
  std::unique_ptr<LayoutState> layout;
  std::unique_ptr<UndoHistory> undo;
  std::unique_ptr<SampleWorkspace> samples;  // made with the sample panel
  std::unique_ptr<SampleEditor> sampleEditor;
  std::unique_ptr<TextureEditor> textureEditor;  // the texture panel's and view's state

  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
};

// Start values of the session, the workspace blocks, the font, empty texture slots, the device,
// the texture upload, the renderer (with RenderScene's hook when there is a device) and the
// timeline player on it, asking the music for its position. A missing or short font file is
// reported through ui once; start-up goes on and text draws nothing then. Returns false when the font could not be read.
bool StartUp(Application& app, Ui& ui, const StartOptions& options = {});

// Reads the font file named by the project's fontFile from the program folder into fontBitmap;
// a missing or short file leaves fontBitmap as it is. Returns an empty string on success, else
// the message.
std::string ReadFont(Application& app);

}  // namespace terra
