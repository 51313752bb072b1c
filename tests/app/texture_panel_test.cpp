// The texture editor panel and the texture view, driven as a person would through the editor's
// entry points, and read back from what the windows show and what the slot holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/editor.h"
#include "app/texture_editor.h"
#include "platform/ui.h"
#include "test_paths.h"
#include "texgen/texture_preview.h"
#include "texgen/texture_upload.h"

namespace terra {
namespace {

using namespace texture_panel;
constexpr WindowId P = WindowId::TexturePanel;
constexpr WindowId V = WindowId::TextureView;

struct TexturePanelTest : ::testing::Test {
  HeadlessUi ui;
  Application app;
  void SetUp() override {
    StartOptions o;
    o.programFolder = test::BinaryPath("bin/");
    o.deviceWidth = o.deviceHeight = 16;
    StartUp(app, ui, o);
  }
  void TearDown() override { EXPECT_TRUE(ui.unknownControls.empty()) << ui.unknownControls[0]; }

  TextureWorkspace& ws() { return *app.textures; }
  TextureSlot& slot() { return ws().slots[ws().currentSlot]; }
  void Click(int c) { PanelControl(app, P, c, ControlEvent::Clicked); }
  void Select(int c, int item) {
    ui.SelectItem(P, c, item);
    PanelControl(app, P, c, ControlEvent::Selected);
  }
  void Type(int c, const std::string& text) {
    ui.SetText(P, c, text);
    PanelControl(app, P, c, ControlEvent::Edited);
  }
  // A slider's steps change the command at once and run the program at the next idle tick.
  void Slide(int row, int position) {
    ui.SetPosition(P, kRows[row].slider, position);
    PanelControl(app, P, kRows[row].slider, ControlEvent::Moved);
    Idle(app, 0);
  }
  // The program as the slot holds it: "Clouds(40,7,64) Invert()".
  std::string Program() {
    std::string out;
    for (int n = 1; n < ws().currentStep; ++n) {
      const TextureCommand& c = slot().program[n];
      const TextureOperation& e = OperationEntry(c.operation);
      out += std::string(out.empty() ? "" : " ") + e.name + "(";
      for (int k = 0; k < e.parameterCount; ++k) out += (k ? "," : "") + std::to_string(c.p[k]);
      out += ")";
    }
    return out;
  }
  std::vector<uint32_t> Layer(int n) {
    const int S = ws().currentSize;
    const uint32_t* l = LayerPixels(ws().stack, S, n);
    return {l, l + S * S};
  }
  // What the current program gives when run whole from nothing.
  std::vector<uint32_t> FullRunResult() {
    RunProgram(ws(), false);
    return Layer(ws().currentStep - 1);
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (const Row& r : kRows)
      if (ui.ControlVisible(P, r.slider)) out.push_back(ui.Text(P, r.label) + "=" + ui.Text(P, r.number));
    return out;
  }
};

TEST_F(TexturePanelTest, InsertChangeDeleteKeepTheProgramTheListingAndThePictureTogether) {
  // An operation chosen in the list puts its defaults on the rows; rows above its count hide.
  Select(kOperations, kOpClouds);
  EXPECT_EQ(ui.Text(P, kFunction), "Clouds");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"scale=40", "seed=7", "detail=64"}));
  EXPECT_FALSE(ui.ControlVisible(P, kRows[3].number));
  EXPECT_FALSE(ui.ControlVisible(P, kRows[6].minus));

  Click(kInsert);
  Select(kOperations, kOpInvert);
  EXPECT_TRUE(Rows().empty());
  Click(kInsert);  // after the selected (just inserted) command
  EXPECT_EQ(Program(), "Clouds(40,7,64) Invert()");
  EXPECT_EQ(ws().currentStep, 3);
  EXPECT_EQ(slot().commandEnd, 3);
  EXPECT_EQ(ui.Items(P, kProgram), (std::vector<std::string>{"2Invert", "1Clouds"}));
  EXPECT_EQ(ui.SelectedItem(P, kProgram), 0);
  EXPECT_EQ(ui.WindowTitle(V), "2 texture stage");
  std::vector<uint32_t> clouds = Layer(1), inverted = Layer(2);
  for (size_t i = 0; i < clouds.size(); ++i) ASSERT_EQ(inverted[i], clouds[i] ^ 0x00FFFFFFu) << i;

  // A line's rows follow it: moving a row changes that command at once.
  Select(kProgram, 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"scale=40", "seed=7", "detail=64"}));
  EXPECT_EQ(ui.WindowTitle(V), "1 texture stage");  // the line's own layer
  Slide(0, 90);
  EXPECT_EQ(Program(), "Clouds(90,7,64) Invert()");
  EXPECT_EQ(ui.Text(P, kRows[0].number), "90");
  std::vector<uint32_t> shown = Layer(2);
  EXPECT_EQ(shown, FullRunResult());
  // While a slider is dragged its steps reach the command at once and the picture at the next
  // idle tick, once for all of them.
  for (int step : {100, 110, 120}) {
    ui.SetPosition(P, kRows[0].slider, step);
    PanelControl(app, P, kRows[0].slider, ControlEvent::Moved);
  }
  EXPECT_EQ(Program(), "Clouds(120,7,64) Invert()");
  EXPECT_EQ(Layer(2), shown);
  Idle(app, 0);
  shown = Layer(2);
  EXPECT_EQ(shown, FullRunResult());
  Slide(0, 90);

  // Insert goes after the selected line; Change rewrites the selected command.
  Select(kProgram, 1);
  Select(kOperations, kOpBlur);
  Click(kInsert);
  EXPECT_EQ(Program(), "Clouds(90,7,64) Blur(3,0) Invert()");
  EXPECT_EQ(ui.Items(P, kProgram), (std::vector<std::string>{"3Invert", "2Blur", "1Clouds"}));
  EXPECT_EQ(ui.SelectedItem(P, kProgram), 1);
  Select(kOperations, kOpMozaic);
  Click(kChange);
  EXPECT_EQ(Program(), "Clouds(90,7,64) Mozaic(1) Invert()");
  shown = Layer(3);
  EXPECT_EQ(shown, FullRunResult());

  // Delete: the command before the deleted one is selected and on the rows.
  Click(kDelete);
  EXPECT_EQ(Program(), "Clouds(90,7,64) Invert()");
  EXPECT_EQ(ui.SelectedItem(P, kProgram), 1);
  EXPECT_EQ(ui.Text(P, kFunction), "Clouds");
  shown = Layer(2);
  EXPECT_EQ(shown, FullRunResult());
  Select(kProgram, -1);
  Click(kDelete);  // nothing selected: the last command goes
  EXPECT_EQ(Program(), "Clouds(90,7,64)");
  EXPECT_EQ(ui.WindowTitle(V), "1 texture stage");

  // Clear All asks; No keeps the program.
  ui.answers.push_back(MessageResult::No);
  Click(kClearAll);
  EXPECT_EQ(Program(), "Clouds(90,7,64)");
  ui.answers.push_back(MessageResult::Yes);
  Click(kClearAll);
  EXPECT_EQ(ws().currentStep, 1);
  EXPECT_TRUE(ui.Items(P, kProgram).empty());
  EXPECT_EQ(ui.WindowTitle(V), "1 texture stage");
  for (uint32_t px : Layer(1)) ASSERT_EQ(px, 0u);
  EXPECT_GT(app.editor.unsavedChanges, 0);
}

TEST_F(TexturePanelTest, RowsHoldEveryValueInsideTheOperationsRange) {
  Select(kOperations, kOpMap2dPShift);  // p1 names a layer: 1..254; the others 0..255
  struct Case {
    const char* name;
    int row;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {{"above the maximum", 1, "9999", "255"},
                        {"letters", 1, "abc", "0"},
                        {"below the minimum", 0, "-5", "1"},
                        {"letters below a minimum of 1", 0, "x1", "1"},
                        {"huge", 2, "123456789012345678901234", "255"},
                        {"in range with blanks", 2, " 17 ", "17"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Type(kRows[c.row].number, c.typed);
    EXPECT_EQ(ui.Text(P, kRows[c.row].number), c.shown);
    EXPECT_EQ(ui.Position(P, kRows[c.row].slider), std::stoi(c.shown));
  }
  Type(kRows[1].number, "0");
  Click(kRows[1].minus);  // at the minimum "-" stays
  EXPECT_EQ(ui.Text(P, kRows[1].number), "0");
  Type(kRows[1].number, "255");
  Click(kRows[1].plus);
  EXPECT_EQ(ui.Text(P, kRows[1].number), "255");
  Click(kRows[1].minus);
  EXPECT_EQ(ui.Text(P, kRows[1].number), "254");
  // defP puts the defaults back.
  Click(kDefaults);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"map layer=1", "x strength=32", "y strength=32"}));
}

TEST(TexturePreview, ZoomSixtyFourAngleZeroShowsTheLayerOneToOne) {
  // A 4 x 4 layer in an 8 x 6 window: the window's centre falls near the layer's centre, so by
  // the 45-degree terms (0.7 * cos and sin of 45 K) the layer's column x is window column x + 2
  // and its row y the window's row y + 1 counted from the bottom.
  uint32_t layer[16];
  for (int i = 0; i < 16; ++i) layer[i] = 0xFF000000u | uint32_t(i + 1);
  const uint32_t G = 0x80808080u;
  std::vector<uint32_t> out(48);
  DrawTexturePreview(layer, 4, 64, 0, 0, 0, false, 8, 6, out.data());
  const std::vector<uint32_t> want = {
      G, G, G,           G,           G,           G,           G, G,  // window row 5 (top)
      G, G, layer[12],   layer[13],   layer[14],   layer[15],   G, G,  // layer row 3
      G, G, layer[8],    layer[9],    layer[10],   layer[11],   G, G,
      G, G, layer[4],    layer[5],    layer[6],    layer[7],    G, G,
      G, G, layer[0],    layer[1],    layer[2],    layer[3],    G, G,  // layer row 0
      G, G, G,           G,           G,           G,           G, G,  // window row 0 (bottom)
  };
  EXPECT_EQ(out, want);
  DrawTexturePreview(layer, 4, 64, 0, 0, 0, true, 8, 6, out.data());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(out[i], want[i] == G ? 0u : want[i]) << i;
  // Panned by (1, 1): the picture moves one column right and one row down.
  DrawTexturePreview(layer, 4, 64, 0, 1, 1, false, 8, 6, out.data());
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(out[y * 8 + x], y >= 1 && x >= 1 ? want[(y - 1) * 8 + x - 1] : G) << x << "," << y;
}

TEST_F(TexturePanelTest, ARunStartedElsewhereDrawsTheViewOnceFromItsLastLayer) {
  for (int op : {kOpChessField, kOpInvert, kOpBlur}) {
    Select(kOperations, op);
    Click(kInsert);
  }
  TextureViewResized(app, 40, 30);
  auto& w = ui.Window(V);
  // The 3D view's slot choice runs the program with its listing; each layer is uploaded as it is
  // made, and the view is drawn from the last one at the next idle tick, not once per command.
  const int drawnBefore = w.imagesSet;
  SelectTexture(ws(), ws().currentSlot);
  EXPECT_EQ(w.imagesSet, drawnBefore);
  Idle(app, 0);
  EXPECT_EQ(w.imagesSet, drawnBefore + 1);
  const std::vector<uint32_t> last = Layer(ws().uploadLayer);
  std::vector<uint32_t> want(40 * 30);
  DrawTexturePreview(last.data(), 32, 64, 0, 0, 0, false, 40, 30, want.data());
  EXPECT_EQ(w.image, want);
  EXPECT_EQ(ui.Window(V).title, std::to_string(ws().uploadLayer) + " texture stage");
}

TEST_F(TexturePanelTest, TheViewShowsTheLayerAndFollowsItsInput) {
  Select(kOperations, kOpChessField);
  Click(kInsert);
  TextureViewResized(app, 40, 30);
  auto& w = ui.Window(V);
  ASSERT_EQ(w.imageWidth, 40);
  ASSERT_EQ(w.imageHeight, 30);
  const std::vector<uint32_t> layer = Layer(1);
  const std::vector<uint32_t> before = w.image;
  std::vector<uint32_t> want(40 * 30);
  DrawTexturePreview(layer.data(), 32, 64, 0, 0, 0, false, 40, 30, want.data());
  EXPECT_EQ(before, want);

  // A drag moves the picture with the pointer.
  WindowPointer(app, V, PointerAction::Press, {10, 10, kLeftButton});
  WindowPointer(app, V, PointerAction::Move, {13, 12, kLeftButton});
  WindowPointer(app, V, PointerAction::Release, {13, 12, 0});
  for (int y = 0; y < 28; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(w.image[(y + 2) * 40 + x + 3], before[y * 40 + x]) << x << "," << y;
  WindowPointer(app, V, PointerAction::Move, {30, 30, 0});  // no button: no pan
  EXPECT_EQ(w.image[2 * 40 + 3], before[0]);

  // The alternative mode has a pan pair of its own; switching back finds the first one.
  WindowKey(app, V, {'M'}, true);
  EXPECT_EQ(w.image, before);
  WindowKey(app, V, {'M'}, true);
  EXPECT_EQ(w.image[2 * 40 + 3], before[0]);
  WindowKey(app, V, {key::Home}, true);
  EXPECT_EQ(w.image, before);

  // Wheel zoom, the turn keys, the background.
  WindowPointer(app, V, PointerAction::Wheel, {0, 0, 0, 0, 120});
  EXPECT_EQ(app.texturePanel->previewZoom, 32);
  WindowPointer(app, V, PointerAction::Wheel, {0, 0, 0, 0, -120});
  WindowPointer(app, V, PointerAction::Wheel, {0, 0, 0, 0, -120});
  EXPECT_EQ(app.texturePanel->previewZoom, 128);
  WindowKey(app, V, {key::Home}, true);
  WindowKey(app, V, {key::Right}, true);
  EXPECT_EQ(app.textureEditor->view.angle, 8);
  WindowKey(app, V, {key::Left, kShift}, true);
  EXPECT_EQ(app.textureEditor->view.angle, 7);
  WindowKey(app, V, {key::Home}, true);
  EXPECT_EQ(w.image[0], 0x80808080u);
  WindowKey(app, V, {'B'}, true);
  EXPECT_EQ(w.image[0], 0u);

  // PageDown and PageUp step through the layers without touching the slot's texture.
  Select(kOperations, kOpInvert);
  Click(kInsert);
  EXPECT_EQ(ui.WindowTitle(V), "2 texture stage");
  WindowKey(app, V, {key::PageDown}, true);
  EXPECT_EQ(ui.WindowTitle(V), "1 texture stage");
  WindowKey(app, V, {key::PageDown}, true);
  EXPECT_EQ(ui.WindowTitle(V), "1 texture stage");
  DeviceTexture* t = app.slotTextures->texture[0];
  ASSERT_NE(t, nullptr);
  LockedRect locked;
  ASSERT_TRUE(t->LockRect(0, &locked, nullptr, 0));
  EXPECT_EQ(static_cast<const uint32_t*>(locked.bits)[0], Layer(2)[0]);  // still the last layer
  t->UnlockRect(0);
  WindowKey(app, V, {key::PageUp}, true);
  WindowKey(app, V, {key::PageUp}, true);
  WindowKey(app, V, {key::PageUp}, true);
  EXPECT_EQ(ui.WindowTitle(V), "3 texture stage");  // layer 3 holds the copy of the last
}

TEST_F(TexturePanelTest, SlotsSizesTypesAndNames) {
  // Slot 3 holds four commands; choosing it shows layer 5, the copy of the last command's layer.
  TextureSlot& s3 = ws().slots[3];
  const int32_t ops[] = {kOpChessField, kOpInvert, kOpBlur, kOpEmboss};
  for (int n = 1; n <= 4; ++n) {
    s3.program[n] = TextureCommand{};
    s3.program[n].operation = ops[n - 1];
    for (int k = 0; k < 7; ++k) s3.program[n].p[k] = OperationEntry(ops[n - 1]).defaults[k];
  }
  s3.commandEnd = 5;
  std::snprintf(s3.name, sizeof s3.name, "%s", "stone");
  Type(kSlot, "2");
  EXPECT_EQ(ws().currentSlot, 2);
  Click(kNext);
  EXPECT_EQ(ws().currentSlot, 3);
  EXPECT_EQ(ui.WindowTitle(V), "5 texture stage");
  EXPECT_EQ(ui.Text(P, kSlot), "3");
  EXPECT_EQ(ui.Text(P, kName), "stone");
  EXPECT_EQ(ui.Items(P, kProgram), (std::vector<std::string>{"4Emboss", "3Blur", "2Invert", "1ChessField"}));
  EXPECT_EQ(ui.Text(P, kFunction), "Emboss");  // what the run left on the rows
  Click(kPrevious);
  EXPECT_EQ(ws().currentSlot, 2);
  EXPECT_EQ(ws().slots[3].commandEnd, 5);
  EXPECT_EQ(ui.WindowTitle(V), "1 texture stage");  // an empty slot
  Type(kSlot, "254");  // no such slot
  EXPECT_EQ(ws().currentSlot, 2);
  EXPECT_EQ(ui.Text(P, kSlot), "2");

  // Elsewhere a slot made current through the interpreter reaches the panel at the next Idle.
  SelectTexture(ws(), 3);
  Idle(app, 0);
  EXPECT_EQ(ui.Text(P, kSlot), "3");
  EXPECT_EQ(ui.WindowTitle(V), "5 texture stage");
  EXPECT_EQ(ui.Items(P, kProgram).size(), 4u);

  // Size and type recreate the slot's texture and run the program at the new size.
  Select(kSize, 2);
  EXPECT_EQ(ws().currentSize, 128);
  EXPECT_EQ(ws().slots[3].size, 128);
  ASSERT_NE(app.slotTextures->texture[3], nullptr);
  EXPECT_EQ(app.slotTextures->texture[3]->size, 128);
  Select(kType, 1);
  EXPECT_EQ(ws().slots[3].type, 1);
  EXPECT_EQ(app.slotTextures->texture[3]->usage, kUsageRenderTarget);
  Select(kSize, 6);  // 2048: three commands fit the layer stack, the status says so
  EXPECT_NE(ui.statusText.find("do not fit the layer stack at 2048 x 2048"), std::string::npos) << ui.statusText;
  Select(kSize, 0);
  EXPECT_EQ(ui.statusText, "");

  // The name is kept as the texture text can store it.
  Type(kName, "wall;x");
  EXPECT_STREQ(ws().slots[3].name, "wall");
  EXPECT_EQ(ui.Text(P, kName), "wall");
  // DrwTxt's text goes with the command.
  Select(kOperations, kOpDrwTxt);
  Type(kText, "HI) there");
  Click(kInsert);
  EXPECT_STREQ(ws().slots[3].program[5].text, "HI");
}

}  // namespace
}  // namespace terra
