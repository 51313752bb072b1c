// terramolder-cli texture: runs a texture program and writes one of its layers as a PNG.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/pack_loading.h"
#include "persist/scene_layer.h"
#include "platform/file_io.h"
#include "platform/ui.h"
#include "texgen/layer_image.h"
#include "texgen/texture_program.h"
#include "texgen/texture_text.h"

namespace terra::cli {

namespace {

// Tells the user about commands that could not do their work, once each kind; returns how many
// warnings it gave.
int WarnAboutRun(const ProgramRunReport& r) {
  if (r.unavailable > 0) {
    std::fprintf(stderr,
                 "terramolder-cli: warning: %d command(s) (first: %s) are not available in this "
                 "build and left their layer unchanged\n",
                 r.unavailable, OperationEntry(r.firstUnavailable).name);
  }
  if (r.doesNotFit > 0) {
    std::fprintf(stderr,
                 "terramolder-cli: warning: %d command(s) did not run: the layer stack or scratch "
                 "space cannot hold them at this size\n",
                 r.doesNotFit);
  }
  return (r.unavailable > 0) + (r.doesNotFit > 0);
}

}  // namespace

int TextureCommand(const Args& args) {
  const CommandLine form{"texture", {"--layer", "--slot"}, {"--alpha", "--strict"}, 1,
                         "name one texture file (file.ttx) or pack (pack.tsc)", "out.png"};
  Options o;
  const std::string* out = nullptr;
  if (!ParseCommandLine(args, form, o, &out)) return 1;
  std::string error;
  const std::string& input = o.positional[0];
  if (!OutputsAreSafe({input}, {*out})) return 1;

  LoadedProject lp;
  TextureWorkspace& ws = *lp.app.textures;
  int warned = 0;  // warnings printed here, besides those shown through the Ui

  // A pack: its programs are all run as loading does, then the slot asked for is selected.
  if (o.Get("--slot") || input.find(".tsc") != std::string::npos) {
    long slot = -1;
    if (!RangeOption(o, form, "--slot", 0, kTextureSlotCount - 1, slot)) return 1;
    error = lp.Load(input);
    if (!error.empty()) return Fail(error);
    if (slot >= 0) SelectTexture(ws, static_cast<int>(slot));
  } else {
    std::string text;
    bool truncated = false;
    error = ReadFileBounded(input, kMaxSmallFileBytes, text, &truncated);
    if (!error.empty()) return Fail(error);
    if (truncated) {
      std::fprintf(stderr, "terramolder-cli: warning: %s: only the first 1000000 bytes are read\n",
                   input.c_str());
      ++warned;
    }
    if (auto refused = LoadTextureText(lp.app, text, input, lp.ui)) return Fail(refused->message);
    RunTexture(ws);
  }
  warned += WarnAboutRun(ws.lastRun);
  if (!ws.loadTgaWarning.empty()) {
    std::fprintf(stderr, "terramolder-cli: warning: %s\n", ws.loadTgaWarning.c_str());
    ++warned;
  }
  // What the readers reported went through the Ui (the lines printed above them). With --strict
  // any of it means the picture may not be what the file says, so none is written.
  warned += static_cast<int>(lp.ui.shown.size());
  if (o.Has("--strict") && warned > 0)
    return Fail("texture: " + std::to_string(warned) + " warning(s) and --strict: " + *out +
                " is not written");

  long layer = ws.uploadLayer;
  if (!RangeOption(o, form, "--layer", 0, ws.currentStep, layer)) return 1;
  const uint32_t* pixels = LayerPixels(ws.stack, ws.currentSize, static_cast<int>(layer));
  if (!pixels) return Fail("texture: layer " + std::to_string(layer) + " lies outside the layer stack");
  error = WriteLayerPng(*out, pixels, ws.currentSize, o.Has("--alpha"));
  if (!error.empty()) return Fail(error);
  // The time is the run that made the picture (the shown slot's), without reading or writing files.
  std::printf("%s: %dx%d, %d command(s), layer %ld -> %s in %.1f ms\n", input.c_str(), ws.currentSize,
              ws.currentSize, ws.currentStep - 1, layer, out->c_str(), ws.lastRun.milliseconds);
  return 0;
}

}  // namespace terra::cli
