// terramolder-cli render and pick: a pack drawn as the editor's 3D view shows it, as a PNG of the
// view, and the object under a pixel of that view.
//
// The pack is loaded as "Load pack..." loads it; then the scene and the camera are set, the clock
// stands at --time milliseconds, and one view is drawn through the software device.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/frame_output.h"
#include "cli/pack_loading.h"
#include "platform/image_file.h"
#include "render/frame_renderer.h"
#include "texgen/texture_program.h"

namespace terra::cli {

namespace {

// The scene and camera options both commands share; false with the message printed.
bool SetView(LoadedProject& lp, const Options& o, const CommandLine& form, bool sceneRequired) {
  Project& p = *lp.app.project;
  EditorState& e = lp.app.editor;
  long scene = e.currentScene;
  if (sceneRequired && !o.Get("--scene")) {
    Fail(std::string(form.command) + ": --scene N is required");
    return false;
  }
  if (!RangeOption(o, form, "--scene", 0, p.sceneCount - 1, scene)) return false;
  e.currentScene = static_cast<uint8_t>(scene);
  long camera = -1;
  if (!RangeOption(o, form, "--camera", 0, kCameraSlotCount - 1, camera)) return false;
  if (camera >= 0) {
    std::copy(p.cameras.slots[camera], p.cameras.slots[camera] + kCameraFields, e.camera);
    e.currentCameraSlot = static_cast<int32_t>(camera);
  }
  return true;
}

}  // namespace

int RenderCommand(const Args& args) {
  const CommandLine form{"render", {"--scene", "--camera", "--time"},
                         {"--quad", "--final", "--wireframe", "--animate"}, 1,
                         "name one pack (pack.tsc)", "frame.png"};
  Options o;
  const std::string* out = nullptr;
  if (!ParseCommandLine(args, form, o, &out)) return 1;
  const std::string& input = o.positional[0];
  if (!OutputsAreSafe({input}, {*out})) return 1;
  long time = 0;
  if (!RangeOption(o, form, "--time", 0, 0xFFFFFFFFL, time)) return 1;

  LoadedProject lp;
  lp.clock.now = static_cast<uint32_t>(time);
  const std::string error = lp.Load(input);
  if (!error.empty()) return Fail(error);
  if (!SetView(lp, o, form, false)) return 1;
  EditorState& e = lp.app.editor;
  e.view.quadView = o.Has("--quad") ? 1 : 0;
  e.view.hideLights = o.Has("--final") ? 1 : 0;
  e.view.wireframe = o.Has("--wireframe") ? 1 : 0;
  if (o.Has("--animate")) lp.app.textures->animationOff = 0;

  FrameRenderer& r = *lp.app.renderer;
  DrawView(r);
  const int w = r.settings.viewWidth, h = r.settings.viewHeight;
  std::vector<uint8_t> rgba;
  const std::string read = ReadView(r, rgba);
  if (!read.empty()) return Fail("render: " + read);
  const std::string written = WritePng(*out, w, h, rgba.data(), 3);
  if (!written.empty()) return Fail(written);
  std::printf("%s: scene %d, %d object(s), %s%s at %ld ms -> %s\n", input.c_str(), e.currentScene,
              lp.app.project->objectCount[e.currentScene], e.view.quadView ? "four views" : "one view",
              e.view.hideLights ? ", final look" : "", time, out->c_str());
  return 0;
}

int PickCommand(const Args& args) {
  const CommandLine form{"pick", {"--scene", "--camera"}, {}, 3, "name one pack (pack.tsc) and the pixel X Y",
                         nullptr};
  Options o;
  if (!ParseCommandLine(args, form, o, nullptr)) return 1;
  LoadedProject lp;
  const FrameRenderer& view = *lp.app.renderer;
  long x = 0, y = 0;
  if (!ParseInt(o.positional[1], 0, view.settings.viewWidth - 1, x) ||
      !ParseInt(o.positional[2], 0, view.settings.viewHeight - 1, y))
    return Fail("pick: X must be 0.." + std::to_string(view.settings.viewWidth - 1) + " and Y 0.." +
                std::to_string(view.settings.viewHeight - 1));
  const std::string error = lp.Load(o.positional[0]);
  if (!error.empty()) return Fail(error);
  if (!SetView(lp, o, form, true)) return 1;
  const int picked = PickView(*lp.app.renderer, static_cast<int>(x), static_cast<int>(y));
  if (picked < 0) std::printf("none\n");
  else std::printf("%d\n", picked);
  return 0;
}

}  // namespace terra::cli
