// The interpreter's rules: layers, copy-forward, capacity, clamps, listing and uploads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "texgen/animation.h"
#include "texgen/colour.h"
#include "texgen/filters.h"
#include "texgen/generators.h"
#include "texgen/scene_capture.h"
#include "texture_fixture.h"

namespace terra {
namespace {

using test::TextureFixture;

// A renderer stand-in for RenderScene: paints the target with the scene number and the step, so
// that a program has an operation that visibly writes its layer.
void PaintScene(void*, TextureOpContext& c) {
  // The scene number goes into the green byte and the low byte of the pixel index into the blue
  // one, with alpha full. Scene 5 at index 3 gives 0xFF000503, the value the copy test looks for.
  for (int i = 0; i < c.size * c.size; ++i)
    c.target[i] = 0xFF000000u | (static_cast<uint32_t>(c.p[0]) << 8) | static_cast<uint32_t>(i & 0xFF);
}

// The hooks reach this through hooks.user. A lastUploadLayer of -1 means that neither counting
// hook has run yet.
struct Counters {
  int previews = 0, uploads = 0, created = 0;
  int lastUploadLayer = -1;
};
// Records uploadLayer as it stands at the moment of the call, so a test can tell what a preview
// saw from what the workspace holds once the run is over.
void CountPreview(void* u, TextureWorkspace& ws) {
  auto* c = static_cast<Counters*>(u);
  ++c->previews;
  c->lastUploadLayer = ws.uploadLayer;
}
void CountUpload(void* u, TextureWorkspace& ws) {
  auto* c = static_cast<Counters*>(u);
  ++c->uploads;
  c->lastUploadLayer = ws.uploadLayer;
}

// GoogleTest builds a new fixture object for each test, so the counters start at zero. The hooks
// keep a pointer to the counters member, which lives exactly as long as the fixture's workspace.
struct InterpreterTest : ::testing::Test {
  TextureFixture f{64};
  Counters counters;
  void SetUp() override {
    f.ws->hooks.user = &counters;
    f.ws->hooks.renderScene = {&counters, PaintScene};
    f.ws->hooks.previewAndUpload = CountPreview;
    f.ws->hooks.upload = CountUpload;
  }
  // Four bytes per pixel: 64 * 64 * 4 = 16384 for this fixture.
  size_t LayerBytes() const { return static_cast<size_t>(f.S()) * f.S() * 4; }
};

TEST(OperationTable, KeywordsHeadingsAndTerminatorStandWhereTheNumbersSay) {
  struct Case {
    int op;
    const char* name;
    int count;
  };
  const Case cases[] = {{kOpGeneratorsHeading, "::Generators", 0}, {kOpCells, "Cells", 4},
                        {kOpList, "List", 7},       {kOpEmpty, "Empty", 0},
                        {kOpGeometryHeading, "::Geometry", 0},   {kOpRotorZoom, "RotorZoom", 6},
                        {kOpMap2dPShift2, "Map2dPShift2", 5},    {kOpFiltersHeading, "::Filters", 0},
                        {kOpBlur, "Blur", 2},       {kOpColorHeading, "::Color", 0},
                        {kOpMixer, "Mixer", 5},     {kOpSinColor, "SinColor", 4},
                        {kOpCycleAnimP, "CycleAnimP", 1}, {kTextureOperationCount, "end", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(OperationEntry(c.op).name, c.name);
    EXPECT_EQ(OperationEntry(c.op).parameterCount, c.count);
  }
  EXPECT_EQ(kTextureOperationCount, 61);  // 57 operations and 4 headings
  int headings = 0;
  // Walks the table without the terminator. Each declared parameter must have its default inside
  // its own limits, and a label; a null label ends the test at once because later users would read
  // it as text.
  for (int op = 0; op < kTextureOperationCount; ++op) {
    const TextureOperation& e = OperationEntry(op);
    headings += IsHeading(op);
    for (int k = 0; k < e.parameterCount; ++k) {
      SCOPED_TRACE(std::string(e.name) + " p" + std::to_string(k + 1));
      EXPECT_LE(e.minimum[k], e.defaults[k]);
      EXPECT_GE(e.maximum[k], e.defaults[k]);
      ASSERT_NE(e.labels[k], nullptr);
    }
  }
  EXPECT_EQ(headings, 4);
}

// Each entry carries its own function: the headings and the terminator none, every operation the
// one of its keyword (a row bound to its neighbour's function would run the wrong operation).
TEST(OperationTable, EveryOperationRunsItsOwnFunction) {
  struct Case {
    int op;
    TextureOpFn run;
  };
  // The last two rows are numbers just outside the table on either side, for which the lookup has
  // to answer nullptr instead of reading a neighbouring entry.
  const Case cases[] = {{kOpGeneratorsHeading, nullptr}, {kOpCells, Cells},
                        {kOpRenderScene, RenderScene},    {kOpLoadTGA, LoadTGA},
                        {kOpEmpty, Empty},                {kOpGeometryHeading, nullptr},
                        {kOpSinDistort, SinDistort},      {kOpMap2dPShift2, Map2dPShift2},
                        {kOpFiltersHeading, nullptr},     {kOpBlur, Blur},
                        {kOpSharpen, Sharpen},            {kOpEmboss, Emboss},
                        {kOpColorHeading, nullptr},       {kOpMixer, Mixer},
                        {kOpSinColor, SinColor},          {kOpSetTxBase, SetTxBase},
                        {kOpCycleAnimP, CycleAnimP},      {-1, nullptr},
                        {kTextureOperationCount, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    EXPECT_EQ(OperationFunction(c.op), c.run);
  }
  EXPECT_EQ(OperationEntry(kTextureOperationCount).run, nullptr);  // "end"
  int bound = 0;
  for (int op = 0; op < kTextureOperationCount; ++op) {
    SCOPED_TRACE(OperationEntry(op).name);
    EXPECT_EQ(OperationFunction(op), OperationEntry(op).run);
    // A function is missing exactly where the entry is a heading, which leaves 61 - 4 = 57 bound
    // operations for the count below.
    EXPECT_EQ(OperationFunction(op) != nullptr, !IsHeading(op));
    bound += OperationFunction(op) != nullptr;
  }
  EXPECT_EQ(bound, 57);
}

TEST(Addressing, CapacityPerSize) {
  TextureFixture f;
  struct Case {
    int size, maxLayer;
  };
  // A layer takes size * size * 4 bytes, and the limits agree with layers laid end to end from the
  // base. At 2048 a layer is 16 MiB, so layer 4 ends 80 MiB past the base; at 1024 it is 4 MiB,
  // and layer 21 ends at 88 MiB.
  const Case cases[] = {{32, 23389}, {256, 364}, {512, 90}, {1024, 21}, {2048, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(MaxLayer(f.ws->stack, c.size), c.maxLayer);
    EXPECT_NE(LayerPixels(f.ws->stack, c.size, c.maxLayer), nullptr);
  }
  // Layer -1 lies in the 4 MiB before the base; at 2048 it would start outside the block.
  EXPECT_EQ(LayerPixels(f.ws->stack, 1024, -1), reinterpret_cast<uint32_t*>(f.layers.data()));
  EXPECT_EQ(LayerPixels(f.ws->stack, 2048, -1), nullptr);
  const PixelBlock& layers = f.ws->stack.layers;
  // The first pixel index beyond each end of the block has to read as 0.
  EXPECT_EQ(BlockPixel(layers, -PixelsBeforeBase(layers) - 1), 0u);
  EXPECT_EQ(BlockPixel(layers, PixelsAfterBase(layers)), 0u);
}

TEST_F(InterpreterTest, EmptyProgramRunsNothing) {
  // Both layers start non-zero, so the zeros expected below show that regenerating an empty
  // program clears them.
  f.Fill(0, 0xFFFFFFFF);
  f.Fill(1, 0xFFFFFFFF);
  f.ws->uploadLayer = 7;
  RegenerateTexture(*f.ws);
  EXPECT_EQ(f.ws->uploadLayer, 7);  // keeps what it named
  EXPECT_EQ(counters.uploads, 1);
  for (int k : {0, 1})
    for (int i = 0; i < f.S() * f.S(); ++i) ASSERT_EQ(f.Layer(k)[i], 0u) << k;
  SelectTexture(*f.ws, 0);
  EXPECT_EQ(counters.previews, 0);
  // With no commands, selecting the slot names layer 1, unlike the regeneration above, and leaves
  // the step at 1, where a first command would go.
  EXPECT_EQ(f.ws->uploadLayer, 1);
  EXPECT_EQ(f.ws->currentStep, 1);
}

TEST_F(InterpreterTest, EveryLayerStartsAsACopyOfThePreviousResult) {
  f.Add(kOpRenderScene, {5, 0});
  f.Add(kOpEmpty, {});
  RunProgram(*f.ws, false);
  // Two commands leave the step at 3, one past the last, while the upload layer stays at 2, the
  // last one a command wrote. Layer 3 already holds the copy that a third command would start
  // from, hence the comparison of layers 2 and 3 with layer 1.
  EXPECT_EQ(f.ws->currentStep, 3);
  EXPECT_EQ(f.ws->uploadLayer, 2);
  EXPECT_EQ(f.Pixel(1, 3, 0), 0xFF000503u);
  for (int k : {2, 3}) EXPECT_EQ(std::memcmp(f.Layer(1), f.Layer(k), LayerBytes()), 0) << k;
  EXPECT_EQ(f.Pixel(0, 3, 0), 0u);

  // A single Empty yields an all-zero texture.
  TextureFixture g{64};
  g.Add(kOpEmpty, {});
  // The junk in layer 1 has to vanish: the zeros can then come only from layer 0 being copied over
  // it before Empty runs.
  g.Fill(1, 0x12345678);
  RunProgram(*g.ws, false);
  EXPECT_EQ(g.Pixel(1, 10, 10), 0u);
  EXPECT_EQ(g.Pixel(2, 10, 10), 0u);
}

TEST_F(InterpreterTest, HeadingsAndNumbersOutsideTheTableLeaveTheCopy) {
  for (int op : {int{kOpGeneratorsHeading}, int{kOpColorHeading}, int{kTextureOperationCount}, -1, 1000}) {
    SCOPED_TRACE(op);
    f.Fill(0, 0x11223344);
    // Nothing is run, yet layer 1 still receives the picture of layer 0, so a program that holds
    // such a number carries the texture on.
    EXPECT_EQ(f.Run(op, {1, 2, 3}), CommandResult::Nothing);
    EXPECT_EQ(f.Pixel(1, 5, 5), 0x11223344u);
  }
}

TEST_F(InterpreterTest, RenderSceneWithoutARendererIsUnavailableAndReported) {
  f.ws->hooks.renderScene = {};
  f.Add(kOpRenderScene, {0, 0});
  RunProgram(*f.ws, false);
  // The run goes on past a missing renderer, and lastRun keeps the count and the number of the
  // first operation that lacked one.
  EXPECT_EQ(f.ws->lastRun.unavailable, 1);
  EXPECT_EQ(f.ws->lastRun.firstUnavailable, kOpRenderScene);
  // Scene numbers from 128 on keep the previous layer, renderer or not.
  f.ws->hooks.renderScene = {&counters, PaintScene};
  f.Fill(0, 0xAB);
  // The result is still Ran. Had PaintScene been called, pixel 0 would be 0xFF008000 and not the
  // 0xAB carried over from layer 0.
  EXPECT_EQ(f.Run(kOpRenderScene, {128, 0}), CommandResult::Ran);
  EXPECT_EQ(f.Pixel(1, 0, 0), 0xABu);
}

TEST(Capacity, ProgramsBeyondTheLayerStackStopRunning) {
  struct Case {
    int size, commands, ran, notFitting;
  };
  // The number that run is one below the highest layer, 20 of 21 at 1024 and 3 of 4 at 2048,
  // because the copy forward after command k needs room for layer k + 1 as well.
  const Case cases[] = {{1024, 20, 20, 0}, {1024, 21, 20, 1}, {1024, 25, 20, 5}, {2048, 3, 3, 0},
                        {2048, 5, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " x " + std::to_string(c.commands));
    TextureFixture f{c.size};
    for (int i = 0; i < c.commands; ++i) f.Add(kOpEmpty, {});
    RunProgram(*f.ws, true);
    EXPECT_EQ(f.ws->lastRun.ran, c.ran);
    EXPECT_EQ(f.ws->lastRun.doesNotFit, c.notFitting);
    // Commands that do not fit still count as steps. With 25 commands at 1024, 20 run, 5 are
    // reported and the step ends at 26, while the upload layer and the listing stop at 20.
    EXPECT_EQ(f.ws->currentStep, c.commands + 1);
    EXPECT_EQ(f.ws->uploadLayer, c.ran);  // the texture is the last layer that fitted
    EXPECT_EQ(f.ws->panel->listingCount, c.ran);
  }
}

TEST(Capacity, LayerToScratchOperationsDoNotRunAt2048) {
  TextureFixture f{2048};
  for (int op : {int{kOpBlur}, int{kOpMotionBlur}, int{kOpRadialBlur}, int{kOpTiling}, int{kOpAddSprite}}) {
    SCOPED_TRACE(OperationEntry(op).name);
    // Even as the first command these are refused, although an Empty at step 1 of a 2048 program
    // runs. The step is set again in each round so that the position in the program plays no part.
    f.ws->currentStep = 1;
    const int32_t p[7] = {1, 1, 1, 64, 0, 0, 0};
    EXPECT_EQ(RunCommand(*f.ws, op, p), CommandResult::DoesNotFit);
  }
}

TEST_F(InterpreterTest, ParametersAreClampedToTheSlidersAndEarlierLayers) {
  struct Case {
    const char* name;
    int op;
    int step;
    int32_t in[7];
    int32_t shown[7];
  };
  // Layer parameters are limited to 1 .. step - 1, so a command reads no layer that is not written
  // yet. At step 4 the mixer's 9 and 200 both become 3 and its 0 becomes 1; the other values are
  // limited by their sliders, as 600 to 512 and -5 to 0.
  const Case cases[] = {
      {"mixer layer 0 becomes 1", kOpMixer, 4, {0, 2, 10, 20, 1}, {1, 2, 10, 20, 1}},
      {"mixer layers beyond the program", kOpMixer, 4, {9, 200, 600, -5, 9}, {3, 3, 512, 0, 5}},
      {"map layer clamped", kOpMap2dPShift, 3, {0, 300, -1}, {1, 255, 0}},
      {"map2 layer clamped", kOpMap2dPShift2, 3, {50, 1, 2, 3, 4}, {2, 1, 2, 3, 4}},
      {"roll mirror limited to its slider", kOpRoll, 2, {10, 20, 9}, {10, 20, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.ws->currentStep = c.step;
    RunCommand(*f.ws, c.op, c.in);
    // Compares as many rows as the operation declares; the zeros that fill up the shorter cases
    // are not looked at.
    for (int k = 0; k < OperationEntry(c.op).parameterCount; ++k) {
      EXPECT_EQ(f.ws->panel->rows[k].value, c.shown[k]) << "p" << k + 1;
      EXPECT_TRUE(f.ws->panel->rows[k].visible);
    }
  }
}

TEST_F(InterpreterTest, SelectTextureListsLastCommandFirstAndPreviewsEveryCommand) {
  f.ws->slots[3].size = 32;
  f.ws->currentSlot = 3;
  f.SetSize(32);
  f.Add(kOpRenderScene, {1, 0});
  f.Add(kOpEmpty, {});
  f.Add(kOpInvert, {});
  f.Add(kOpEmpty, {});
  StoreCurrentSlot(*f.ws);
  // Goes back to slot 0 with size 64 set in the working copy alone, so that SelectTexture has to
  // store it before it loads slot 3.
  f.ws->currentSlot = 0;
  f.ws->currentStep = 1;
  f.ws->currentSize = 64;

  SelectTexture(*f.ws, 3);
  EXPECT_EQ(f.ws->slots[0].size, 64);  // the previous slot's working copies were stored
  EXPECT_EQ(f.ws->currentSize, 32);
  EXPECT_EQ(f.ws->currentStep, 5);
  EXPECT_EQ(f.ws->uploadLayer, 5);
  EXPECT_EQ(f.ws->panel->slotNumber, 3);
  EXPECT_EQ(f.ws->panel->sizeSelection, 0);
  // One preview per command, the last of them with layer 4. The upload layer of 5 checked above is
  // set after that, once the step has passed the fourth command.
  EXPECT_EQ(counters.previews, 4);
  EXPECT_EQ(counters.lastUploadLayer, 4);
  ASSERT_EQ(f.ws->panel->listingCount, 4);
  // A listing line is the command number followed directly by the keyword. Command 4 stands at the
  // top and command 1 at the bottom.
  EXPECT_STREQ(f.ws->panel->ListingLineFromTop(0), "4Empty");
  EXPECT_STREQ(f.ws->panel->ListingLineFromTop(1), "3Invert");
  EXPECT_STREQ(f.ws->panel->ListingLineFromTop(3), "1RenderScene");
  EXPECT_EQ(f.ws->panel->operationSelection, 0);
}

TEST(Animation, CommandsRewriteTheirTargetOnlyWhileAnimationIsOn) {
  TextureFixture f{32};
  f.Add(kOpSetTxAmp, {5, 5, 5, 5, 5, 5, 5});
  // The parameter is the number of the command to rewrite, here the Cells at position 3.
  f.Add(kOpSinAnimP, {3});
  f.Add(kOpCells, {11, 12, 13, 14});
  RunProgram(*f.ws, false);
  EXPECT_EQ(f.ws->slots[0].program[3].p[0], 11);  // off: nothing rewritten
  EXPECT_EQ(f.ws->animation.amplitude[0], 0);

  f.ws->animationOff = 0;
  // Command 1 becomes Empty so that no amplitude is set. SinAnimP then writes zeros over the
  // target's seven parameters, not just the four that Cells declares.
  f.ws->slots[0].program[1].p[0] = 0;  // all tables zero
  f.ws->slots[0].program[1].operation = kOpEmpty;
  RunProgram(*f.ws, false);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(f.ws->slots[0].program[3].p[k], 0) << k;

  // A target that is itself an animation command is left alone.
  f.ws->slots[0].program[3] = TextureCommand{kOpSinAnimP, {77}};
  RunProgram(*f.ws, false);
  EXPECT_EQ(f.ws->slots[0].program[3].p[0], 77);
}

TEST(Animation, CycleIsASawToothOfTheTime) {
  TextureFixture f{32};
  f.ws->animationOff = 0;
  f.Add(kOpSetTxAmp, {1});
  f.Add(kOpSetTxSpd, {128});
  f.Add(kOpCycleAnimP, {5});
  f.Add(kOpEmpty, {});
  f.Add(kOpEmpty, {});
  struct Case {
    double t;
    int32_t want;
  };
  // With amplitude 1 and speed 128 the value is the time cut to an integer and taken modulo 256:
  // 255.9 gives 255, 256.2 starts again at 0 and 300 gives 300 - 256 = 44.
  const Case cases[] = {{0.5, 0}, {1.0, 1}, {255.9, 255}, {256.2, 0}, {300.0, 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    f.ws->animTime = c.t;
    // Six is one past the five commands, where a finished run of this program leaves the step.
    f.ws->currentStep = 6;
    RunProgram(*f.ws, false);
    EXPECT_EQ(f.ws->slots[0].program[5].p[0], c.want);
  }
}

}  // namespace
}  // namespace terra
