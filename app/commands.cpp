// The main window's command procedure: the file commands with their dialogs, the Scenes menu,
// the object commands, and what the title says about the pack and its unsaved changes.
#include "app/commands.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/create_commands.h"
#include "app/layout.h"
#include "app/panel_common.h"
#include "app/panel_controls.h"
#include "app/panels.h"
#include "app/project_files.h"
#include "app/sample_editor.h"
#include "app/texture_editor.h"
#include "app/undo.h"
#include "app/view3d.h"
#include "persist/scene_layer.h"
#include "platform/file_io.h"
#include "texgen/texture_text.h"

namespace terra {

namespace {

constexpr const char* kProgramTitle = "TerramoldeR v.2.4 rc3";

// The command numbers of the main window.
enum Command : int {
  kHelp = 32772,
  kLoadTexture = 32773,
  kSaveTexture = 32774,
  kLoadPackCommand = 32777,
  kSavePackAs = 32778,
  kClearScene = 32779,
  kSavePackCommand = 32780,
  kTextureMaterialAutofocus = 32785,
  kDeleteObject = 32806,
  kCopyObject = 32811,
  kLoadScene = 32946,
  kSaveScene = 32947,
  kLoadMaterial = 32948,
  kSaveMaterial = 32949,
  kAddScene = 32950,
  kDeleteLastScene = 32951,
  kChangeFont = 32953,
  kFirstSceneEntry = 32954,  // + n selects scene n
  kCloneGroup = 33018,
  kUngroup = 33020,
  kSetControlObject = 33024,
  kResetControlObject = 33025,
  kMergePacks = 33029,
  kStatistics = 33031,
  kMakeHeader = 33034,
  kLoadPackWithoutTextures = 33041,
};

// ---- file dialogs ------------------------------------------------------------------------------

struct FileKind {
  const char* description;
  const char* pattern;
  const char* extension;  // appended on save when the name does not contain it; "" for none
};
constexpr FileKind kTextureOpen{"Terramolder Texture", "*.ttx", ""};
constexpr FileKind kTextureSave{"Terramolder texture", "*.ttx", ".ttx"};
constexpr FileKind kPackFiles{"Terramolder complex pack", "*.tsc", ".tsc"};
constexpr FileKind kSceneFiles{"Terramolder scene layer", "*.tsl", ".tsl"};
constexpr FileKind kMaterialFiles{"Terramolder single material", "*.tmt", ".tmt"};
constexpr FileKind kFontFiles{"wbmp files", "*.wbmp", ""};
constexpr FileKind kHeaderFiles{"Terramolder textures pack", "*.*", ""};

// While a file dialog is open no window takes the autofocus (the pointer crossing the windows on
// its way to the dialog would roll panels open and shut); afterwards it is as it was.
class AutofocusOffWhileOpen {
 public:
  explicit AutofocusOffWhileOpen(Application& app) : layout_(*app.layout), was_(layout_.autofocusOff) {
    layout_.autofocusOff = 1;
  }
  ~AutofocusOffWhileOpen() { layout_.autofocusOff = was_; }
  AutofocusOffWhileOpen(const AutofocusOffWhileOpen&) = delete;
  AutofocusOffWhileOpen& operator=(const AutofocusOffWhileOpen&) = delete;

 private:
  LayoutState& layout_;
  int32_t was_;
};

std::optional<std::string> ChooseToOpen(Application& app, const FileKind& kind) {
  AutofocusOffWhileOpen quiet(app);
  return app.ui->OpenFileDialog({kind.description, kind.pattern});
}

std::optional<std::string> ChooseToSave(Application& app, const FileKind& kind) {
  AutofocusOffWhileOpen quiet(app);
  auto path = app.ui->SaveFileDialog({kind.description, kind.pattern});
  if (path && kind.extension[0]) *path = WithExtension(*path, kind.extension);
  return path;
}

// A failed load or save is shown naming the file and the reason; nothing else changes.
void ShowFailure(Application& app, const std::string& path, const std::string& reason) {
  const std::string text = reason.find(path) != std::string::npos ? reason : path + ": " + reason;
  app.ui->ShowMessage(text, "error");
}

// The pack's path is kept in a buffer as long as any path the system opens: a longer one is
// refused rather than cut, since a cut path names another file that "Save pack" would write.
bool PackPathFits(Application& app, const std::string& path) {
  if (path.size() < size_t(kPackPathBytes)) return true;
  ShowFailure(app, path,
              "the path is longer than " + std::to_string(kPackPathBytes - 1) +
                  " characters, which the editor cannot keep as a pack's name");
  return false;
}

// ---- packs -------------------------------------------------------------------------------------

// After a pack was written to packPath.
void PackSaved(Application& app) {
  app.editor.unsavedChanges = 0;
  ShowMainWindowTitle(app);
  UpdateRecentList(app);
  app.ui->FocusWindow(WindowId::Main);
}

bool SavePackAsChosen(Application& app) {
  StopTrackerPlayback(app);  // a pack holds the scenes as edited, not as a slide left them
  const auto chosen = ChooseToSave(app, kPackFiles);
  if (!chosen || !PackPathFits(app, *chosen)) return false;
  if (std::string error = SavePackAs(app, *chosen); !error.empty()) {
    ShowFailure(app, *chosen, error);
    return false;
  }
  PackSaved(app);
  return true;
}

// "Save pack": to packPath without asking once the pack has a name, else as "Save pack as…".
bool SaveCurrentPack(Application& app) {
  if (!app.editor.packNamed) return SavePackAsChosen(app);
  StopTrackerPlayback(app);
  const std::string path = app.editor.packPath;
  if (std::string error = SavePack(app, path); !error.empty()) {
    ShowFailure(app, path, error);
    return false;
  }
  PackSaved(app);
  return true;
}

// Before work is thrown away: with unsaved changes the user saves them (Yes), drops them (No) or
// keeps working (Cancel). A save that fails or is cancelled keeps the work too.
bool ConfirmDiscard(Application& app) {
  if (app.editor.unsavedChanges <= 0) return true;
  const std::string question =
      app.editor.packNamed
          ? "There are unsaved changes. Save them to " + std::string(app.editor.packPath) + "?"
          : std::string("There are unsaved changes. Save them as a pack?");
  switch (app.ui->ShowMessage(question, kProgramTitle, MessageButtons::YesNoCancel)) {
    case MessageResult::Yes:
    case MessageResult::Ok: return SaveCurrentPack(app);
    case MessageResult::No: return true;
    default: return false;
  }
}

bool LoadChosenPack(Application& app, const std::string& path, bool withTextures) {
  if (!PackPathFits(app, path)) return false;
  StopTrackerPlayback(app);
  if (auto refused = LoadPack(app, path, *app.ui, withTextures)) {
    ShowFailure(app, path, refused->message);
    return false;
  }
  app.editor.unsavedChanges = 0;
  RestartHistory(app);
  UpdateRecentList(app);
  RefreshAllPanels(app);
  app.ui->RequestFrame();
  return true;
}

void LoadPackCommand(Application& app, bool withTextures) {
  if (!ConfirmDiscard(app)) return;
  if (auto path = ChooseToOpen(app, kPackFiles)) LoadChosenPack(app, *path, withTextures);
}

// "Merge packs": the chosen pack is loaded and the project that was open is appended after it.
// The result is a new project: it has no name yet (as the message says, it is to be saved under
// one), so "Save pack" asks instead of writing over the pack that was merged in.
void MergePacksCommand(Application& app) {
  const auto path = ChooseToOpen(app, kPackFiles);
  if (!path) return;
  StopTrackerPlayback(app);
  if (auto refused = MergePack(app, *path, *app.ui)) {
    ShowFailure(app, *path, refused->message);
    return;
  }
  app.editor.packNamed = 0;
  app.editor.packPath[0] = 0;
  RestartHistory(app);
  RefreshAllPanels(app);
  MarkUnsaved(app);
  app.ui->RequestFrame();
}

// ---- textures, scenes, materials, font -----------------------------------------------------------

void LoadTextureCommand(Application& app) {
  const auto path = ChooseToOpen(app, kTextureOpen);
  if (!path) return;
  std::string text;
  if (std::string error = ReadFileBounded(*path, kMaxSmallFileBytes, text); !error.empty())
    return ShowFailure(app, *path, error);
  if (auto refused = LoadTextureText(app, text, *path, *app.ui)) return ShowFailure(app, *path, refused->message);
  TextureWorkspace& ws = *app.textures;
  ws.uploadLayer = ws.currentStep;
  RunTexture(ws);
  RefreshTexturePanel(app);
  MarkUnsaved(app);
  app.ui->RequestFrame();
}

void SaveTextureCommand(Application& app) {
  const auto path = ChooseToSave(app, kTextureSave);
  if (!path) return;
  TextureWorkspace& ws = *app.textures;
  StoreCurrentSlot(ws);
  std::string text;
  WriteTextureText(ws.slots[ws.currentSlot], text);
  if (std::string error = WriteFileAtomic(*path, text); !error.empty()) ShowFailure(app, *path, error);
}

// Every change of the geometry stores a snapshot after itself, so the newest snapshot holds the
// geometry as it stands, except before the first one of a session: a change that wants to be
// undone then stores the state before it first.
void StoreStateBeforeFirstChange(Application& app) {
  if (app.editor.undoCounter == 0) StoreSnapshot(app);
}

// "Load scene" replaces the current scene. Unlike a pack, it keeps the undo history (the load is
// one more step), so Backspace brings the scene back as it was.
void LoadSceneCommand(Application& app) {
  EditorState& e = app.editor;
  if (const auto path = ChooseToOpen(app, kSceneFiles)) {
    StoreStateBeforeFirstChange(app);
    if (auto refused = LoadSceneLayer(app, *path)) {
      ShowFailure(app, *path, refused->message);
    } else {
      StoreSnapshot(app);
      MarkUnsaved(app);
    }
  }
  // Also after Cancel, the scene's first object is selected.
  e.currentObject[SceneOf(app)] = 0;
  const ModifierStack* st = SelectedStack(app);
  e.currentModifier = st ? st->count - 1 : -1;
  RefreshObjectsPanel(app);
  RefreshModifiersPanel(app);
  app.ui->RequestFrame();
}

void SaveSceneCommand(Application& app) {
  StopTrackerPlayback(app);
  const auto path = ChooseToSave(app, kSceneFiles);
  if (!path) return;
  if (std::string error = WriteSceneLayer(*app.project, SceneOf(app), *path); !error.empty())
    ShowFailure(app, *path, error);
}

void LoadMaterialCommand(Application& app) {
  const auto path = ChooseToOpen(app, kMaterialFiles);
  if (!path) return;
  if (auto refused = LoadMaterialFile(app, *path)) return ShowFailure(app, *path, refused->message);
  RefreshMaterialPanel(app);
  RefreshObjectsPanel(app);  // its material list shows the names
  MarkUnsaved(app);
  app.ui->RequestFrame();
}

void SaveMaterialCommand(Application& app) {
  StopTrackerPlayback(app);
  const auto path = ChooseToSave(app, kMaterialFiles);
  if (!path) return;
  if (std::string error = WriteMaterialFile(*app.project, app.editor.currentMaterial, *path); !error.empty())
    ShowFailure(app, *path, error);
}

void MakeHeaderCommand(Application& app) {
  StopTrackerPlayback(app);
  const auto path = ChooseToSave(app, kHeaderFiles);
  if (!path) return;
  if (std::string error = ExportHeader(app, *path); !error.empty()) ShowFailure(app, *path, error);
  RefreshMaterialPanel(app);  // the export leaves material 0 current
}

// "Change Font...": the chosen file's first 1285 bytes become the font, and its name (without
// the folder, up to and including ".wbmp") is what packs store. A file too short to be a font, or
// a name a pack cannot hold, is refused and the font stays.
void ChangeFontCommand(Application& app) {
  const auto path = app.ui->OpenFileDialog({kFontFiles.description, kFontFiles.pattern});
  if (!path) return;
  std::string bytes;
  if (std::string error = ReadFileBounded(*path, kFontBytes, bytes); !error.empty())
    return ShowFailure(app, *path, error);
  if (bytes.size() < size_t(kFontBytes))
    return ShowFailure(app, *path, "the font is " + std::to_string(bytes.size()) + " bytes, not " +
                                       std::to_string(kFontBytes));
  std::string name = path->substr(path->find_last_of('/') + 1);
  if (const size_t ext = name.find(".wbmp"); ext != std::string::npos) name.resize(ext + 5);
  if (name.empty() || name.size() >= sizeof app.project->fontFile ||
      name.find_first_of("];\n\r") != std::string::npos)
    return ShowFailure(app, *path, "a pack cannot store this font's name");
  std::memcpy(app.workspace.fontBitmap, bytes.data(), kFontBytes);
  std::snprintf(app.project->fontFile, sizeof app.project->fontFile, "%s", name.c_str());
  MarkUnsaved(app);
}

void ClearSceneCommand(Application& app) {
  if (app.ui->ShowMessage("Do yo want to clear scene?", "Attention!!!", MessageButtons::OkCancel) !=
      MessageResult::Ok)
    return;
  Project& p = *app.project;
  EditorState& e = app.editor;
  const int s = SceneOf(app);
  StoreStateBeforeFirstChange(app);
  e.currentModifier = 0;
  p.objectCount[s] = 1;
  e.currentObject[s] = 0;
  ObjectRecord& o = p.scenes.objects[s][0];
  const ObjectRecord kept = o;
  o = ObjectRecord{};
  o.sizeX = o.sizeY = o.sizeZ = 32;
  // The link stays, unless it names an object the one-object scene no longer has.
  if (kept.controlObject == 0) {
    o.controlObject = kept.controlObject;
    o.controlKind = kept.controlKind;
  }
  p.scenes.stacks[s][0].count = 0;
  RefreshObjectsPanel(app);
  RefreshModifiersPanel(app);
  // One Backspace brings the scene back; redo clears it again.
  StoreSnapshot(app);
  MarkUnsaved(app);
  app.ui->RequestFrame();
}

// ---- scenes ------------------------------------------------------------------------------------

void AfterSceneChange(Application& app) {
  const ModifierStack* st = SelectedStack(app);
  app.editor.currentModifier = st ? st->count - 1 : -1;
  RefreshObjectsPanel(app);
  RefreshModifiersPanel(app);
  ShowSceneTitle(app);
  app.ui->RequestFrame();
}

void AddScene(Application& app) {
  Project& p = *app.project;
  EditorState& e = app.editor;
  if (p.sceneCount < kMaxScenes) {
    const int s = p.sceneCount;
    app.ui->AppendMenuEntry(MenuId::Scenes, kFirstSceneEntry + s, std::to_string(s));
    app.ui->SetMenuCheck(kFirstSceneEntry + e.currentScene, false);
    app.ui->SetMenuCheck(kFirstSceneEntry + s, true);
    p.sceneCount = uint8_t(s + 1);
    e.currentScene = uint8_t(s);
    p.objectCount[s] = 1;
    e.currentObject[s] = 0;
    // Object 0 keeps its modifier stack, material and normal mode, as the slot held them.
    ObjectRecord& o = p.scenes.objects[s][0];
    o.x = o.y = o.z = 0;
    o.sizeX = o.sizeY = o.sizeZ = 64;
    o.type = kTypeSphere;
    o.gridU = o.gridV = 32;
    o.repeatU = o.repeatV = 1;
    o.textureSlot = 0;
    o.blend = 0;
    // A link to another slot would name an object the new scene does not have.
    if (o.controlObject != 0) o.controlKind = o.controlObject = 0;
    StoreSnapshot(app);
    MarkUnsaved(app);
  }
  AfterSceneChange(app);
}

void DeleteLastScene(Application& app) {
  Project& p = *app.project;
  EditorState& e = app.editor;
  if (p.sceneCount > 1) {
    // The removed scene's records stay as they were.
    app.ui->RemoveMenuEntry(kFirstSceneEntry + p.sceneCount - 1);
    app.ui->SetMenuCheck(kFirstSceneEntry + e.currentScene, false);
    p.sceneCount = uint8_t(p.sceneCount - 1);
    e.currentScene = uint8_t(p.sceneCount - 1);
    app.ui->SetMenuCheck(kFirstSceneEntry + e.currentScene, true);
    StoreSnapshot(app);
    MarkUnsaved(app);
  }
  AfterSceneChange(app);
}

void SelectScene(Application& app, int n) {
  if (n < 0 || n >= app.project->sceneCount) return;  // no entry names such a scene
  app.ui->SetMenuCheck(kFirstSceneEntry + app.editor.currentScene, false);
  app.editor.currentScene = uint8_t(n);
  app.ui->SetMenuCheck(kFirstSceneEntry + n, true);
  AfterSceneChange(app);
}

// ---- objects -------------------------------------------------------------------------------------

void CloneGroup(Application& app) {
  const ObjectRecord* o = SelectedObject(app);
  if (!o || o->controlKind == 0) return;
  Project& p = *app.project;
  EditorState& e = app.editor;
  const int s = SceneOf(app);
  const int self = SelectedIndexOf(app);
  const int c = o->controlObject;
  if (c >= ObjectCountOf(app)) return;  // a link to no object of the scene has no group
  e.currentObject[s] = uint8_t(c);
  const int copyOfControl = ObjectCountOf(app);
  AppendObjectCopy(app);
  if (ObjectCountOf(app) == copyOfControl) {  // the scene is full
    e.currentObject[s] = uint8_t(self);
    RefreshObjectsPanel(app);
    return;
  }
  std::vector<int> members;
  for (int j = 0; j < copyOfControl; ++j) {
    const ObjectRecord& m = p.scenes.objects[s][j];
    if (m.controlObject == c && m.controlKind != 0) members.push_back(j);
  }
  for (int j : members) {
    e.currentObject[s] = uint8_t(j);
    const int copy = ObjectCountOf(app);
    AppendObjectCopy(app);
    if (ObjectCountOf(app) == copy) break;
    p.scenes.objects[s][copy].controlObject = uint8_t(copyOfControl);
  }
  e.currentObject[s] = uint8_t(self);
  RefreshObjectsPanel(app);
  RefreshModifiersPanel(app);
  // The last copy's link was set after its append stored the scene.
  StoreSnapshot(app);
}

void Ungroup(Application& app) {
  const ObjectRecord* o = SelectedObject(app);
  if (!o || o->controlKind == 0) return;
  const int c = o->controlObject;
  const int s = SceneOf(app);
  for (int i = 0; i < ObjectCountOf(app); ++i) {
    ObjectRecord& m = app.project->scenes.objects[s][i];
    if (m.controlObject == c && m.controlKind != 0) m.controlKind = 0;
  }
  RefreshObjectsPanel(app);
  StoreSnapshot(app);
  MarkUnsaved(app);
  app.ui->RequestFrame();
}

void Help(Application& app) {
  const std::string page = app.workspace.programFolder + "help.html";
  if (!app.ui->OpenDocument(page)) ShowFailure(app, page, "the help page could not be opened");
}

}  // namespace

// ---- public ------------------------------------------------------------------------------------

void MarkUnsaved(Application& app) {
  ++app.editor.unsavedChanges;
  ShowMainWindowTitle(app);
}

std::string MainWindowTitle(const Application& app) {
  std::string title = app.editor.packNamed ? std::string(app.editor.packPath) : kProgramTitle;
  if (app.editor.unsavedChanges > 0) title += " *";
  return title;
}

void ShowMainWindowTitle(Application& app) { app.ui->SetWindowTitle(WindowId::Main, MainWindowTitle(app)); }

void RebuildScenesMenu(Application& app) {
  Ui& ui = *app.ui;
  for (const MenuEntry& m : ui.MenuEntries(MenuId::Scenes))
    if (m.command > kFirstSceneEntry && m.command < kFirstSceneEntry + kMaxScenes) ui.RemoveMenuEntry(m.command);
  for (int n = 1; n < app.project->sceneCount; ++n)
    ui.AppendMenuEntry(MenuId::Scenes, kFirstSceneEntry + n, std::to_string(n));
  for (int n = 0; n < app.project->sceneCount; ++n)
    ui.SetMenuCheck(kFirstSceneEntry + n, n == app.editor.currentScene);
}

void ShowSceneTitle(Application& app) {
  const double angle = app.view3d ? app.view3d->viewAngle : 0;
  app.ui->SetWindowTitle(WindowId::View3D,
                         "3d view : angle xz: " + std::to_string(static_cast<long long>(std::trunc(angle))) +
                             " scene:" + std::to_string(app.editor.currentScene) +
                             " camera:" + std::to_string(app.editor.currentCameraSlot));
}

bool LoadPackFromPath(Application& app, const std::string& path, bool withTextures) {
  if (!app.ui || !ConfirmDiscard(app)) return false;
  return LoadChosenPack(app, path, withTextures);
}

void RefreshAllPanels(Application& app) {
  if (!app.ui) return;
  RefreshObjectsPanel(app);
  RefreshModifiersPanel(app);
  RefreshMaterialPanel(app);
  FillTrackerList(app);
  RefreshTexturePanel(app);
  RefreshSamplePanel(app);
  RebuildScenesMenu(app);
  app.ui->SetMenuCheck(kTextureMaterialAutofocus, app.editor.textureMaterialAutofocus == 1);
  ShowMainWindowTitle(app);
  ShowSceneTitle(app);
}

void StartEditor(Application& app, const std::vector<std::string>& args) {
  RefreshAllPanels(app);
  // The project as it starts is the history's first state, so the first edit can be undone.
  RestartHistory(app);
  // The recent list, the scheme files a first start writes, and "Load scheme" of scheme 1.
  StartLayout(app);
  // Work a crashed run left is offered before the command line's pack, which then asks before
  // it replaces recovered work.
  StartUndoSession(app);
  std::string pack;
  for (const std::string& a : args) pack += (pack.empty() ? "" : " ") + a;
  if (!pack.empty()) OpenPackFromCommandLine(app, pack);
  app.ui->FocusWindow(WindowId::View3D);
}

bool RunCommand(Application& app, int command) {
  if (!app.ui) return false;
  if (RunLayoutCommand(app, command) || RunUndoCommand(app, command)) return true;
  if (const int type = CreatedType(command); type >= 0) {
    // The main window carries out all 28 creation commands of its menu, not only the first
    // nineteen: the menu offers them all, and choosing one should never do nothing.
    CreateObject(app, type);
    return true;
  }
  if (command >= kFirstSceneEntry && command < kFirstSceneEntry + kMaxScenes) {
    SelectScene(app, command - kFirstSceneEntry);
    return true;
  }
  switch (command) {
    case kHelp: Help(app); break;
    case kLoadTexture: LoadTextureCommand(app); break;
    case kSaveTexture: SaveTextureCommand(app); break;
    case kLoadPackCommand: LoadPackCommand(app, true); break;
    case kLoadPackWithoutTextures: LoadPackCommand(app, false); break;
    case kSavePackCommand: SaveCurrentPack(app); break;
    case kSavePackAs: SavePackAsChosen(app); break;
    case kMergePacks: MergePacksCommand(app); break;
    case kStatistics: ShowStatistics(app, *app.ui); break;
    case kMakeHeader: MakeHeaderCommand(app); break;
    case kLoadScene: LoadSceneCommand(app); break;
    case kSaveScene: SaveSceneCommand(app); break;
    case kClearScene: ClearSceneCommand(app); break;
    case kLoadMaterial: LoadMaterialCommand(app); break;
    case kSaveMaterial: SaveMaterialCommand(app); break;
    case kChangeFont: ChangeFontCommand(app); break;
    case kAddScene: AddScene(app); break;
    case kDeleteLastScene: DeleteLastScene(app); break;
    case kTextureMaterialAutofocus:
      app.editor.textureMaterialAutofocus = 1 - app.editor.textureMaterialAutofocus;
      app.ui->SetMenuCheck(kTextureMaterialAutofocus, app.editor.textureMaterialAutofocus == 1);
      break;
    case kDeleteObject: DeleteObject(app); break;
    case kCopyObject: InsertObjectCopy(app); break;
    case kCloneGroup: CloneGroup(app); break;
    case kUngroup: Ungroup(app); break;
    case kSetControlObject:
      ObjectsPanelControl(app, objects_panel::kSetControl, ControlEvent::Clicked);
      break;
    case kResetControlObject:
      ObjectsPanelControl(app, objects_panel::kResetControl, ControlEvent::Clicked);
      break;
    default: return false;
  }
  return true;
}

void MainWindowKey(Application& app, const KeyEvent& key) {
  if (key.key == 'S' && key.modifiers == kCtrl) {
    RunCommand(app, kSavePackCommand);
    return;
  }
  LayoutKey(app, key);  // Tab and F1–F5: the layout schemes
}

bool CloseRequested(Application& app, WindowId w) {
  if (w == WindowId::Main) return ConfirmDiscard(app);
  // A window's close box hides it through its Windows menu switch, so the menu's check mark and
  // the layout's hidden flag follow; the window itself stays.
  const int command = ShowHideCommandOf(w);
  return command == 0 || !RunCommand(app, command);
}

}  // namespace terra
