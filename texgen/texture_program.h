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
#include "texgen/layer_stack.h"
#include "texgen/operations.h"

namespace terra {

struct DeviceTexture;  // the renderer's texture object (device/device_ops.h)
struct TextureWorkspace;


// What the texture editor panel shows; the interpreter writes it, the Qt panel displays it.
struct TexturePanelRow {
  int32_t value = 0;
  const char* label = "";
  bool visible = false;
};
struct TexturePanel {
  int32_t previewZoom = 64;  // zoom of the texture view's preview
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
  SceneCaptureHook renderScene;  // with its own user pointer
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
  // Wall-clock time of the run (the commands and the copies between them), for users who want
  // to see what a program costs.
  double milliseconds = 0;
  // The first command the run ran: 1, or later when it built on the last run (RunProgramFrom).
  int32_t firstRun = 1;
};

// What the last program run left behind, so that the next run can start at the first command that
// changed: the commands as they ran and, before each, what the earlier commands had left that a
// later one reads (the run report so far, the last layer made, the process random state).
struct TextureRunRecord {
  bool valid = false;
  int32_t slot = -1;
  int32_t size = 0;
  int32_t end = 0;  // the run's command end: layers 1 .. end - 1 are its results
  const uint8_t* layerBlock = nullptr;
  const uint8_t* font = nullptr;
  TextureCommand commands[kMaxTextureCommands + 1];
  ProgramRunReport reportBefore[kMaxTextureCommands + 2];
  int32_t lastRunBefore[kMaxTextureCommands + 2] = {};
  uint32_t randomBefore[kMaxTextureCommands + 2] = {};
  bool randomDrawnBefore[kMaxTextureCommands + 2] = {};  // a command before it drew random numbers
};

struct TextureWorkspace {
  // The programs it runs: the project's slots (Project::slots), kTextureSlotCount of them. The
  // animation commands rewrite later commands of the running slot, so they are not const.
  TextureSlot* slots = nullptr;
  int32_t currentSlot = 0;
  int32_t currentSize = 32;
  int32_t currentStep = 1;
  int32_t uploadLayer = 0;
  int32_t animationOff = 1;
  TextureAnimation animation;
  const uint8_t* fontBitmap = nullptr;  // kFontBytes, the session's (app/session.h)

  LayerStack stack;  // the two large blocks, handed over by AttachBlocks

  double animTime = 0;  // the renderer's animation time, read by the animation commands
  // Folder of the file the slots were last read from (ending in '/'), searched first by LoadTGA;
  // then programFolder.
  std::string sourceFolder;
  std::string programFolder;
  // LoadTGA leaves its layer as it is when its picture file is missing or unusable; the first
  // such problem is kept here (until a front end clears it) so that it can be shown once.
  std::string loadTgaWarning;

  // The texture editor panel's view state that runs fill in (rows, listing, selections), when
  // there is a panel; headless runs have none.
  TexturePanel* panel = nullptr;
  TextureHooks hooks;
  ProgramRunReport lastRun;  // what the last program run did, for messages and the CLI
  TextureRunRecord runRecord;  // for re-running from a changed command
};

// ---- the blocks --------------------------------------------------------------------------------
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
// What an operation runs with as command `step` of the current slot, on the given layers and
// parameters; RunCommand hands this to the operation, tests and benchmarks call operations with it.
TextureOpContext OperationContext(TextureWorkspace& ws, int size, int step, uint32_t* target,
                                  const uint32_t* previous, const int32_t* p, const char* text,
                                  const char* slotName);
// Runs the current slot's program; with listing, previews after every command and fills the
// panel's program list.
void RunProgram(TextureWorkspace& ws, bool listing);
// The same result as RunProgram, bit for bit (layers, panel, report, random state), running only
// commands first.. and keeping the layers before them: for after an edit of command `first` or of
// a later one. Where the last run cannot be built on (another slot or size, a command before
// `first` changed since, or the program holds commands whose results depend on more than their
// layers: the animation commands, RenderScene, LoadTGA) it is a full run.
void RunProgramFrom(TextureWorkspace& ws, int first, bool listing);
// The first command of the current slot that differs from the last run's (commandEnd for an edit
// that only removed commands at the end; 1 when the last run cannot be built on).
int FirstChangedCommand(const TextureWorkspace& ws);
void RunTexture(TextureWorkspace& ws);
// What the texture panel calls after Insert, Change, Delete or a slider move: RunTexture, from
// the first changed command on.
void RerunTexture(TextureWorkspace& ws);
void SelectTexture(TextureWorkspace& ws, int slot);
void RegenerateTexture(TextureWorkspace& ws);
// As loading a pack leaves the textures: every slot's device texture is made again for its size
// and type, then every non-empty program runs and is uploaded and the last one stays current
// (with none, the last slot visited stays current); the panel shows the current slot. Without
// run, only the current slot and the panel are left so (for commands that need no pixel).
void RebuildAllSlots(TextureWorkspace& ws, bool run = true);
void ShowOperationDefaults(TextureWorkspace& ws, int op);
void ShowCommandParameters(TextureWorkspace& ws, int op);
// Stores the working copies (currentStep, currentSize) into the current slot, as saving and
// slot switches do.
void StoreCurrentSlot(TextureWorkspace& ws);
// Makes a slot current without running it: its size and command end become the working copies.
void MakeSlotCurrent(TextureWorkspace& ws, int slot);
// The panel's name box shows the current slot's name.
void ShowSlotName(TextureWorkspace& ws);
// The panel's size list shows the current slot's size (among its first six entries, 32..1024;
// for 2048 the selection stays as it is) and its type list the slot's type.
void ShowSlotSizeAndType(TextureWorkspace& ws);

}  // namespace terra
