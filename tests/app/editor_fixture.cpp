/*
 * Fills the current scene by selecting the last object before each creation call.
 */
#include "editor_fixture.h"

#include "app/panels.h"

namespace terra::test {

void Editor::Fill(std::vector<int> types) {
  for (int t : types) {
    app.editor.currentObject[Scene()] = uint8_t(Count() == 0 ? 0 : Count() - 1);
    CreateObject(app, t);
  }
}

}  // namespace terra::test
