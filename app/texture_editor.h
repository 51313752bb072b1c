#pragma once
// The texture editor panel (template 132) and the texture view.
//
// The panel edits the current slot's program: the parameter rows show one command (the
// operation named by "function" with its values); Insert puts that command after the selected
// program line (at the end with none selected), Change gives it to the selected command (the
// last with none), Delete removes the selected (or last) command. While the rows show a command
// of the program (after selecting its line, Insert or Change), moving a row changes that command
// at once. Every change re-runs the program from the first command it touched.
#include <cstdint>
#include <vector>

#include "app/editor.h"
#include "texgen/texture_preview.h"

namespace terra {

// Control numbers of template 132.
namespace texture_panel {
constexpr int kSlot = 1000, kPrevious = 1033, kNext = 1034, kName = 1199, kType = 1002,
              kSize = 1001, kGroups = 1077, kOperations = 1039, kProgram = 1038, kFunction = 1052,
              kText = 1201, kInsert = 1040, kChange = 1037, kDelete = 1031, kClearAll = 1032,
              kOk = 1035, kDefaults = 1027, kT = 1158, kPrerender = 1197;
struct Row {
  int label, slider, minus, plus, number;
};
constexpr Row kRows[7] = {{1047, 1044, 1058, 1061, 1045}, {1048, 1026, 1062, 1063, 1046},
                          {1049, 1029, 1064, 1065, 1006}, {1050, 1041, 1066, 1067, 1007},
                          {1051, 1042, 1068, 1069, 1008}, {1053, 1043, 1070, 1071, 1009},
                          {1055, 1054, 1072, 1073, 1010}};
}  // namespace texture_panel

// The panel's editing state and the texture view's state, beside the texture workspace.
struct TextureEditor {
  TextureViewState view;
  int32_t selectedCommand = 0;  // the program line selected, as a command number; 0: none
  int32_t rowsCommand = 0;      // the command the rows change as they move; 0: a new command
  int32_t rowsOperation = 1;    // the operation on the rows
  int32_t rows[7] = {};         // the rows' values
  char text[32] = {};           // DrwTxt's text box
  // The texture view's client size as the front end reports it (0: take the window rectangle).
  int viewWidth = 0, viewHeight = 0;
  std::vector<uint32_t> picture;  // the view's last picture, kept to avoid a new one per preview
  // A drag in the texture view.
  uint8_t dragButton = 0;
  int dragX = 0, dragY = 0, dragPan[2] = {}, dragAngle = 0;
  // Previews drawn, and how many of them the panel has caught up with: runs started elsewhere
  // (a load, the 3D view's slot choice) are shown by the next Idle.
  uint64_t previews = 0, previewsShown = 0;
  bool statusShown = false;  // the status bar holds a message of this panel
  bool rerunPending = false;  // a slider changed the program; it runs at the next idle tick
};

// Fills the panel's lists and installs the texture view's preview into the interpreter's hooks
// (the upload still goes to the slot textures). Called once by start-up.
void CreateTexturePanel(Application& app);
// Shows the panel from the tables after a change made elsewhere (a load, a slot chosen in the 3D
// view): the rows take what the last run left on them, and nothing is selected.
void RefreshTexturePanel(Application& app);
void TexturePanelControl(Application& app, int control, ControlEvent event);
void TextureViewKey(Application& app, const KeyEvent& key, bool down);
void TextureViewPointer(Application& app, PointerAction action, const PointerEvent& e);
void TextureViewResized(Application& app, int width, int height);
// Catches the panel up with runs made elsewhere.
void TextureEditorIdle(Application& app);

// Makes a slot current and runs it with listing and preview (SelectTexture), then shows layer
// uploadLayer in the view and refreshes the panel: what the slot buttons do, and what other
// windows should call to show a slot.
void SelectTextureSlot(Application& app, int slot);
// Draws layer uploadLayer into the texture view, titles it "N texture stage" and uploads it.
void PreviewAndUpload(Application& app);
// The same without the upload: a look at one layer that leaves the slot's texture as it is.
void ShowTextureLayer(Application& app, int layer);

}  // namespace terra
