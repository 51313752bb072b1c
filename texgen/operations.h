#pragma once
// The texture operations as the interpreter calls them: the operation table, the numbering, and
// the context an operation runs with. An operation sees only what its context hands it (the
// blocks, its layers, its parameters and the few pieces of editor state some of them use), never
// the workspace the editor keeps around them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/texture_slots.h"  // TextureCommand
#include "texgen/layer_stack.h"

namespace terra {

constexpr size_t kFontBytes = 1285;

// The degree factor the turning operations (and the texture view's turn) were tuned with, a little
// below pi / 180.
constexpr double kTurnDegree = 0.017444444444444446;

struct TextureAnimation {
  int32_t base[7] = {};
  int32_t amplitude[7] = {};
  int32_t speed[7] = {};
  int32_t phase[7] = {};
};

struct TextureOpContext;
using TextureOpFn = void (*)(TextureOpContext&);

struct TextureOperation {
  const char* name;  // keyword, or a heading beginning with "::"
  int parameterCount;
  const char* labels[9];
  int32_t defaults[9];
  int32_t minimum[7];  // slider ranges: what the panel (and RunCommand) lets through
  int32_t maximum[7];
  // Copies a whole layer into the scratch buffer; cannot run at 2048, where a layer is larger
  // than the scratch space after its base.
  bool copiesLayerToScratch;
  TextureOpFn run;  // nullptr for the headings and the terminator
};

// Operation numbers, fixed once: the header export writes them and the intro player reads them.
enum TextureOp : int32_t {
  kOpGeneratorsHeading = 0,
  kOpCells, kOpPlasm, kOpChessField, kOpMandelbrot, kOpJulia, kOpList, kOpClouds, kOpLGradient,
  kOpRenderScene, kOpBox, kOpCircle, kOpAddParticle, kOpAddSprite, kOpDrwTxt, kOpSolidFill,
  kOpAddNoise, kOpAddStars, kOpLoadTGA, kOpEmpty,
  kOpGeometryHeading,  // 20
  kOpSinDistort, kOpTwirl, kOpLenz, kOpRotorZoom, kOpRoll, kOpTiling, kOpMozaic, kOpMap2dPShift,
  kOpMap2dPShift2,
  kOpFiltersHeading,  // 30
  kOpBlur, kOpMotionBlur, kOpRadialBlur, kOpSharpen, kOpPShift, kOpRadialPShift, kOpMedian,
  kOpDilate, kOpErode, kOpEdge, kOpEmboss,
  kOpColorHeading,  // 42
  kOpMixer, kOpCrossFade, kOpClear, kOpClearRGB, kOpCopyBlueToAlfa, kOpClearAlfa, kOpInvertAlfa,
  kOpInvert, kOpScaleColor, kOpAdjustColor, kOpSinColor, kOpSetTxBase, kOpSetTxAmp, kOpSetTxSpd,
  kOpSetTxFz, kOpSinAnimP, kOpAbsSinAnimP, kOpCycleAnimP,
  kTextureOperationCount  // 61: the table's entry count; the terminator "end" stands here
};

// The operation table: kTextureOperationCount entries followed by the terminator entry "end".
const TextureOperation* TextureOperations();
inline const TextureOperation& OperationEntry(int op) { return TextureOperations()[op]; }
bool IsHeading(int op);
// The function that runs an operation, or nullptr when this build has none for it.
TextureOpFn OperationFunction(int op);

// RenderScene's drawing, installed by the renderer: draws scene p1 through camera slot p2 into the
// context's target layer. Without one the operation is reported as unavailable.
struct SceneCaptureHook {
  void* user = nullptr;
  void (*draw)(void* user, TextureOpContext& c) = nullptr;
};

// What an operation receives. target is layer `step` (on entry a copy of previous, layer
// step - 1); both are size*size pixels inside the layer stack.
struct TextureOpContext {
  // Earlier layers (Mixer, Map2dPShift, AddSprite, PShift's reads beyond its layers) and the
  // scratch space.
  const LayerStack& stack;
  int size;
  int step;
  uint32_t* target;
  const uint32_t* previous;
  const int32_t* p;      // p[0..6] = p1..p7 after the slider clamps; p[k] = 0 for k >= N
  const char* text;      // the command's DrwTxt text
  const char* slotName;  // the current slot's name (LoadTGA)
  const uint8_t* font;   // DrwTxt's glyphs: kFontBytes bytes, or null when there is no font
  // The running slot's commands (record n = command n): the animation commands rewrite later ones.
  TextureCommand* program;
  int32_t animationOff;         // 1 = texture animation off
  TextureAnimation& animation;  // the tables SetTxBase/Amp/Spd/Fz fill
  double animTime;              // the renderer's animation clock
  // LoadTGA looks for the slot's picture in sourceFolder (where the slots were read from), then
  // in programFolder; each is empty or ends in '/'.
  const std::string& sourceFolder;
  const std::string& programFolder;
  std::string& loadTgaWarning;  // LoadTGA's first problem, kept until a front end takes it
  SceneCaptureHook renderScene;
};

}  // namespace terra
