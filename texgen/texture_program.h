#pragma once
// Texture slots, texture programs and the interpreter that runs them into the layer stack.
//
// A slot holds a program of up to 254 commands; running command n writes layer n, which starts as
// a copy of layer n - 1. Layer k of size S lies at base + k*S*S pixels of the layer-stack block,
// base being 4 MiB into the block, so layer -1 is the zero-filled area before the base.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/texture_slots.h"

namespace terra {

struct DeviceTexture;  // the renderer's texture object (render/device_ops.h)
struct TextureWorkspace;

constexpr int kTextureSizes[7] = {32, 64, 128, 256, 512, 1024, 2048};
constexpr size_t kLayerStackBytes = 100'000'000;
constexpr size_t kScratchBufferBytes = 16'777'216;
constexpr size_t kBlockBaseOffset = 4'194'304;  // both blocks keep 4 MiB before their base
constexpr size_t kFontBytes = 1285;

// Pixel helpers: a pixel is the little-endian word 0xAARRGGBB (blue in the lowest byte).
inline uint32_t Blue(uint32_t px) { return px & 0xFF; }
inline uint32_t Green(uint32_t px) { return (px >> 8) & 0xFF; }
inline uint32_t Red(uint32_t px) { return (px >> 16) & 0xFF; }
inline uint32_t Alpha(uint32_t px) { return px >> 24; }
inline uint32_t WithRgb(uint32_t px, uint32_t r, uint32_t g, uint32_t b) {
  return (px & 0xFF000000u) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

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

// What an operation receives. target is layer `step` (on entry a copy of previous, layer
// step - 1); both are size*size pixels inside the layer stack.
struct TextureOpContext {
  TextureWorkspace& ws;
  int size;
  int step;
  uint32_t* target;
  const uint32_t* previous;
  const int32_t* p;      // p[0..6] = p1..p7 after the slider clamps; p[k] = 0 for k >= N
  const char* text;      // the command's DrwTxt text
  const char* slotName;  // the current slot's name (LoadTGA)
};

// Group registries: each operation group binds its keywords to functions.
struct TextureOpBinding {
  const char* keyword;
  TextureOpFn run;
};
struct TextureOpBindings {
  const TextureOpBinding* items;
  size_t count;
};
TextureOpBindings GeneratorBindings();   // texgen/generators.cpp
TextureOpBindings FilterBindings();      // texgen/filters.cpp
TextureOpBindings ColourBindings();      // texgen/colour.cpp
TextureOpBindings AnimationBindings();   // texgen/animation.cpp
TextureOpBindings SceneCaptureBindings();  // texgen/scene_capture.cpp

struct TextureAnimation {
  int32_t base[7] = {};
  int32_t amplitude[7] = {};
  int32_t speed[7] = {};
  int32_t phase[7] = {};
};

// What the texture editor panel shows; the interpreter writes it, the Qt panel displays it.
struct TexturePanelRow {
  int32_t value = 0;
  const char* label = "";
  bool visible = false;
};
struct TexturePanel {
  char function[32] = {};  // control 1052: keyword of the operation on the rows
  TexturePanelRow rows[7];
  int32_t operationSelection = 0;  // list 1039
  int32_t sizeSelection = 0;       // combo 1001, index into kTextureSizes
  int32_t typeSelection = 0;       // combo 1002
  int32_t slotNumber = 0;          // edit 1000 "N"
  char name[100] = {};             // edit 1199 "Name"
  // List 1038 shows the last command first; lines are kept in run order here.
  char listing[kMaxTextureCommands][24] = {};
  int32_t listingCount = 0;
  const char* ListingLineFromTop(int row) const { return listing[listingCount - 1 - row]; }
};

// Calls into the device, the texture view and the renderer, installed by those modules. Each may
// be null: headless runs then simply skip that step.
struct TextureHooks {
  void* user = nullptr;
  void (*createSlotTexture)(void* user, TextureWorkspace& ws, int slot, int type) = nullptr;
  // Listing runs: draw layer uploadLayer into the texture view, then upload it.
  void (*previewAndUpload)(void* user, TextureWorkspace& ws) = nullptr;
  // Copy layer uploadLayer into the current slot's texture.
  void (*upload)(void* user, TextureWorkspace& ws) = nullptr;
  // RenderScene: draw scene p1 through camera slot p2 into the target layer.
  void (*renderScene)(void* user, TextureOpContext& c) = nullptr;
};

enum class CommandResult {
  Ran,
  Nothing,      // heading or operation number outside the table
  Unavailable,  // this build has no function for the operation
  DoesNotFit,   // its layer, the copy after it or its scratch use lies outside the blocks
};

struct ProgramRunReport {
  int ran = 0;
  int nothing = 0;
  int unavailable = 0;
  int doesNotFit = 0;
  int32_t firstUnavailable = -1;  // operation number of the first unavailable command
};

struct TextureWorkspace {
  // The programs it runs: the project's slots (Project::slots), kTextureSlotCount of them. The
  // animation commands rewrite later commands of the running slot, so they are not const.
  TextureSlot* slots = nullptr;
  int32_t currentSlot = 0;
  int32_t currentSize = 32;
  int32_t previewZoom = 64;
  int32_t currentStep = 1;
  int32_t uploadLayer = 0;
  int32_t animationOff = 1;
  TextureAnimation animation;
  const uint8_t* fontBitmap = nullptr;  // kFontBytes, owned by the workspace (app/editor_state.h)

  // The two large blocks, owned by the workspace; base = block + kBlockBaseOffset.
  uint8_t* layerBlock = nullptr;
  size_t layerBlockBytes = 0;
  uint8_t* scratchBlock = nullptr;
  size_t scratchBlockBytes = 0;

  double animTime = 0;  // the renderer's animation time, read by the animation commands
  // Folder of the file the slots were last read from (ending in '/'), searched first by LoadTGA;
  // then programFolder.
  std::string sourceFolder;
  std::string programFolder;
  // LoadTGA leaves its layer as it is when its picture file is missing or unusable; the first
  // such problem is kept here (until a front end clears it) so that it can be shown once.
  std::string loadTgaWarning;

  TexturePanel panel;
  TextureHooks hooks;
  ProgramRunReport lastRun;  // what the last program run did, for messages and the CLI
};

// ---- layer-stack and scratch addressing ------------------------------------------------------
// Highest layer number that fits at size S: floor((bytes after base) / (S*S*4)) - 1.
int MaxLayer(const TextureWorkspace& ws, int size);
// Layer k (k >= -1) of the given size, or nullptr when any part lies outside the block.
uint32_t* LayerPixels(const TextureWorkspace& ws, int size, int k);
uint32_t* LayerBase(const TextureWorkspace& ws);
// A pixel of the layer stack addressed from the base (negative = before it); 0 outside the block.
uint32_t StackPixel(const TextureWorkspace& ws, int64_t indexFromBase);
// Pixels available after, and before, the layer base (block ends bound every access).
int64_t StackPixelsAfterBase(const TextureWorkspace& ws);
int64_t StackPixelsBeforeBase(const TextureWorkspace& ws);
uint32_t* ScratchBase(const TextureWorkspace& ws);
int64_t ScratchPixelsAfterBase(const TextureWorkspace& ws);
int64_t ScratchPixelsBeforeBase(const TextureWorkspace& ws);
uint32_t ScratchPixel(const TextureWorkspace& ws, int64_t indexFromBase);

// Hands the workspace its two large blocks (the layer stack and the scratch buffer).
void AttachBlocks(TextureWorkspace& ws, uint8_t* layerBlock, size_t layerBytes, uint8_t* scratchBlock,
                  size_t scratchBytes);

// ---- the interpreter -------------------------------------------------------------------------
void EmptyAllSlots(TextureWorkspace& ws);
// Index of a size in kTextureSizes, or -1.
int SizeIndex(int size);

// Runs one command into layer currentStep with the given raw parameters (p1..p7), clamped to the
// entry's slider ranges and shown on the panel rows, as the panel would pass them.
CommandResult RunCommand(TextureWorkspace& ws, int op, const int32_t raw[7]);
// Runs the current slot's program; with listing, previews after every command and fills the
// panel's program list.
void RunProgram(TextureWorkspace& ws, bool listing);
void RunTexture(TextureWorkspace& ws);
void SelectTexture(TextureWorkspace& ws, int slot);
void RegenerateTexture(TextureWorkspace& ws);
// As loading a pack leaves the textures: every slot's device texture is made again for its size
// and type, then every non-empty program runs and is uploaded and the last one stays current
// (with none, the last slot visited stays current); the panel shows the current slot.
void RebuildAllSlots(TextureWorkspace& ws);
void ShowOperationDefaults(TextureWorkspace& ws, int op);
void ShowCommandParameters(TextureWorkspace& ws, int op);
// Stores the working copies (currentStep, currentSize) into the current slot, as saving and
// slot switches do.
void StoreCurrentSlot(TextureWorkspace& ws);
// Makes a slot current without running it: its size and command end become the working copies.
void MakeSlotCurrent(TextureWorkspace& ws, int slot);
// The panel's size list shows the current slot's size (among its first six entries, 32..1024;
// for 2048 the selection stays as it is) and its type list the slot's type.
void ShowSlotSizeAndType(TextureWorkspace& ws);

}  // namespace terra
