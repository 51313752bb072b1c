#include "app/startup.h"

#include <cstdio>
#include <cstring>

#include "platform/folders.h"
#include "platform/ui.h"

namespace terra {

std::string ReadFont(Application& app) {
  Workspace& w = app.workspace;
  const std::string path = w.programFolder + app.editor.fontFile;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return path + ": cannot open the font";
  uint8_t bytes[Workspace::kFontBitmapBytes];
  const size_t got = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  if (got < sizeof bytes)
    return path + ": the font is " + std::to_string(got) + " bytes, not 1285";
  std::memcpy(w.fontBitmap.data(), bytes, sizeof bytes);
  return {};
}

bool StartUp(Application& app, Ui& ui, const std::string& programFolder) {
  EditorState& e = app.editor;
  Workspace& w = app.workspace;
  w.programFolder = programFolder.empty() ? ProgramFolder() : programFolder;
  if (w.programFolder.back() != '/') w.programFolder += '/';

  const double start[8] = {0, 0, 0, 0, 0, 100, 0, 1};
  std::memcpy(e.camera, start, sizeof start);

  w.viewPixels = PageBlock(Workspace::kViewPixelsBytes);
  w.layerStack = PageBlock(kLayerStackBytes);
  w.scratchBuffer = PageBlock(kScratchBufferBytes);
  std::memset(w.numberText, 0, sizeof w.numberText);
  std::memset(w.auxText, 0, sizeof w.auxText);
  std::memset(w.packPath, 0, sizeof w.packPath);
  e.packPath = w.packPath;
  w.readBuffer = PageBlock(Workspace::kReadBufferBytes);

  TextureWorkspace& t = *app.textures;
  AttachBlocks(t, w.layerStack.data(), w.layerStack.size(), w.scratchBuffer.data(),
               w.scratchBuffer.size());
  t.fontBitmap = w.fontBitmap.data();
  t.programFolder = w.programFolder;

  std::snprintf(e.fontFile, sizeof e.fontFile, "%s", "micra.wbmp");
  // Without the font the editor still works; only DrwTxt has nothing to draw.
  const std::string fontError = ReadFont(app);
  if (!fontError.empty()) ui.ShowMessage(fontError, "error");

  EmptyAllSlots(t);
  return fontError.empty();
}

}  // namespace terra
