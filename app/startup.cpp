/*
 * Builds the application's parts and wires them together by pointer. StartUp allocates the memory
 * blocks and hands them to the texture workspace, loads the font, then sets up the sample panel,
 * the optional device, the texture panel, and finally the renderer and timeline. The order matters
 * because later steps use what earlier ones stored, such as app.ui, the blocks and the device
 * pointer. A font failure is shown and returned but does not stop start-up.
 */
#include "app/startup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/layout.h"
#include "app/sample_editor.h"
#include "app/texture_editor.h"
#include "app/undo.h"
#include "app/view3d.h"
#include "platform/folders.h"
#include "sampler/sample_program.h"
#include "platform/worker_pool.h"
#include "platform/ui.h"

namespace terra {

// Defined here because make_unique needs the complete types, which the header only
// forward-declares.
Application::Application()
    : view3d(std::make_unique<ViewState>()),
      layout(std::make_unique<LayoutState>()),
      undo(std::make_unique<UndoHistory>()),
      sampleEditor(std::make_unique<SampleEditor>()),
      textureEditor(std::make_unique<TextureEditor>()) {}

Application::~Application() = default;

std::string ReadFont(Application& app) {
  Workspace& w = app.workspace;
  const std::string path = w.programFolder + app.project->fontFile;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return path + ": cannot open the font: " + std::strerror(errno);
  uint8_t bytes[kFontBytes];
  const size_t got = std::fread(bytes, 1, sizeof bytes, f);
  // Saved before fclose, which may overwrite errno; the value counts only when ferror reports a
  // failure.
  const int readError = errno;
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  // A folder opens like a file and fails only when read.
  if (failed && readError == EISDIR) return path + ": is a directory, not the font";
  if (failed) return path + ": cannot read the font: " + std::strerror(readError);
  // Only a short file is refused: a longer one passes, and just its first kFontBytes bytes are
  // used.
  if (got < sizeof bytes)
    return path + ": the font is " + std::to_string(got) + " bytes, not " + std::to_string(kFontBytes);
  std::memcpy(w.fontBitmap, bytes, sizeof bytes);
  return {};
}

bool StartUp(Application& app, Ui& ui, const StartOptions& options) {
  EditorState& e = app.editor;
  Workspace& w = app.workspace;
  app.ui = &ui;
  w.programFolder = options.programFolder.empty() ? ProgramFolder() : options.programFolder;
  if (w.programFolder.back() != '/') w.programFolder += '/';

  e = EditorState{};
  w.viewPixels = PageBlock(Workspace::kViewPixelsBytes);
  w.layerStack = PageBlock(kLayerStackBytes);
  w.scratchBuffer = PageBlock(kScratchBufferBytes);

  TextureWorkspace& t = *app.textures;
  t.slots = app.project->slots;
  t.panel = app.texturePanel.get();
  AttachBlocks(t, w.layerStack.data(), w.layerStack.size(), w.scratchBuffer.data(),
               w.scratchBuffer.size());
  t.fontBitmap = w.fontBitmap;
  t.programFolder = w.programFolder;

  std::snprintf(app.project->fontFile, sizeof app.project->fontFile, "%s", "micra.wbmp");
  // Without the font the editor still works; only DrwTxt has nothing to draw.
  const std::string fontError = ReadFont(app);
  if (!fontError.empty()) ui.ShowMessage(fontError, "error");

  EmptyAllSlots(t);
  CreateSamplePanel(app);

  if (options.withDevice) {
    DeviceOptions d;
    d.width = options.deviceWidth;
    d.height = options.deviceHeight;
    d.threads = options.deviceThreads;
    app.device.reset(CreateDevice(d));
  }
  // Null when options.withDevice is false; the texture editor checks for that before it gives an
  // edited slot a texture.
  app.slotTextures->device = app.device.get();
  InstallTextureUpload(t, *app.slotTextures);
  // Points the workspace's hooks at app and draws a layer, so the slots, blocks and ui must be
  // ready by now.
  CreateTexturePanel(app);

  FrameRenderer& r = *app.renderer;
  r.settings = RenderSettings{};
  r.settings.viewWidth = w.viewWidth;
  r.settings.viewHeight = w.viewHeight;
  r.project = app.project.get();
  // These point into app.editor, so the renderer sees session changes without being told.
  // Assigning a whole EditorState, as above, changes the values in place and keeps the pointers
  // valid.
  r.session = {&e.currentScene, e.currentObject, &e.currentModifier, &e.currentCameraSlot, e.camera,
               &e.viewMode, &e.view};
  r.device = app.device.get();
  r.textures = app.slotTextures.get();
  r.textureWork = &t;
  r.clock = options.clock;
  r.captureBuffer = reinterpret_cast<uint32_t*>(w.viewPixels.data());
  if (app.device) {
    r.builder->SetThreads(ThreadBudget());  // the same grid for any count
    InstallSceneCapture(r, t);
  }
  InstallTimeline(r, *app.timeline);
  app.timeline->music = {app.music.get(), [](void* music) { return static_cast<Music*>(music)->Position(); }};
  return fontError.empty();
}

}  // namespace terra
