// The tracker panel: the rows of track 0, an editor for the selected row (command and four
// parameters), inserting, deleting and clearing rows, the music file box, and Play / Stop.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/panel_common.h"
#include "app/panel_controls.h"
#include "app/panel_texts.h"
#include "app/panels.h"
#include "app/playback.h"
#include "platform/file_io.h"

namespace terra {

namespace {

namespace tp = tracker_panel;
constexpr WindowId kTracker = WindowId::TrackerPanel;

TrackRow* Rows(Application& app) { return app.project->track.tracks[0]; }

// " 0007\tSetCam\t2,0,0,0"; a command code the player does not know shows its number.
std::string RowText(int r, const TrackRow& row) {
  char text[64];
  const char* name = TrackCommandName(row.command);
  std::string unknown = "#" + std::to_string(row.command);
  std::snprintf(text, sizeof text, " %04d\t%s\t%d,%d,%d,%d", r, name[0] ? name : unknown.c_str(),
                row.p1, row.p2, row.p3, row.p4);
  return text;
}

// The row the list has selected; the list is the panel's cursor, and playing moves it.
int SelectedRow(const Application& app) {
  const int r = app.ui->SelectedItem(kTracker, tp::kRows);
  return r >= 0 && r < kTrackRows ? r : -1;
}

void ShowRowEditors(Application& app) {
  Ui& ui = *app.ui;
  const int r = SelectedRow(app);
  const TrackRow* row = r >= 0 ? &Rows(app)[r] : nullptr;
  ui.SetItems(kTracker, tp::kCommand, TrackCommandItems());
  ui.SelectItem(kTracker, tp::kCommand, row ? row->command : -1);
  const uint8_t* values[4] = {};
  if (row) {
    values[0] = &row->p1;
    values[1] = &row->p2;
    values[2] = &row->p3;
    values[3] = &row->p4;
  }
  const int boxes[4] = {tp::kP1, tp::kP2, tp::kP3, tp::kP4};
  for (int k = 0; k < 4; ++k) ui.SetText(kTracker, boxes[k], row ? std::to_string(*values[k]) : "");
  ui.SetText(kTracker, tp::kHint, row ? TrackCommandHint(row->command) : "");
}

void ShowRow(Application& app, int r) {
  std::vector<std::string> items = app.ui->Items(kTracker, tp::kRows);
  if (int(items.size()) != kTrackRows) return FillTrackerList(app);
  items[r] = RowText(r, Rows(app)[r]);
  app.ui->SetItems(kTracker, tp::kRows, items);
  app.ui->SelectItem(kTracker, tp::kRows, r);
}

// The music name is stored in 100 bytes of the pack; a longer path is refused, not cut, since a
// cut path would name another file.
bool SetMusicName(Application& app, const std::string& name) {
  char* music = app.project->track.musicName;
  if (name.size() >= sizeof app.project->track.musicName || name.find('\0') != std::string::npos) {
    app.ui->ShowMessage(name + ": the name of the music file is longer than " +
                            std::to_string(sizeof app.project->track.musicName - 1) +
                            " characters, which a pack cannot hold",
                        "error");
    return false;
  }
  if (name == music) return false;
  std::memset(music, 0, sizeof app.project->track.musicName);
  std::memcpy(music, name.data(), name.size());
  return true;
}

bool Playing(const Application& app) { return app.renderer->settings.timelinePlaying == 1; }

}  // namespace

// Play starts the track from row 0 (again from row 0 while it plays); the 3D view keeps drawing
// while it plays, and each frame's step shows its title and row through ShowTimelineStep.
void StartTrackerPlayback(Application& app) {
  StopTrackerPlayback(app);
  app.timeline->view = {&app, [](void* user, const char* title, int row) {
                          ShowTimelineStep(*static_cast<Application*>(user), title, row);
                        }};
  if (!StartTrack(app, *app.ui)) return;
  app.ui->RequestFrame();
}

// The slides write their values into the live objects, modifier stacks and materials. A preview
// must not change the project, so Stop puts back the records as they stood when Play started:
// the scenes are edited, saved and undone as the author left them. (What the camera and the
// current scene were moved to stays: that is where the author was looking.)
void StopTrackerPlayback(Application& app) {
  if (!Playing(app)) return;
  StopTrack(app);
  Project& p = *app.project;
  if (const ProjectSnapshot* shot = app.timeline->snapshot.get()) {
    std::copy(&shot->objects[0][0], &shot->objects[0][0] + kMaxScenes * kObjectSlots, &p.scenes.objects[0][0]);
    std::copy(&shot->stacks[0][0], &shot->stacks[0][0] + kMaxScenes * kObjectSlots, &p.scenes.stacks[0][0]);
    std::copy(std::begin(shot->materials), std::end(shot->materials), std::begin(p.materials.materials));
  }
  app.ui->SetWindowTitle(kTracker, "Tracker (timeline)");
  RefreshObjectsPanel(app);
  RefreshModifiersPanel(app);
  RefreshMaterialPanel(app);
  app.ui->RequestFrame();
}

void ShowTimelineStep(Application& app, const char* title, int row) {
  Ui& ui = *app.ui;
  ui.SetWindowTitle(kTracker, title);
  if (row >= 0 && row < kTrackRows && ui.SelectedItem(kTracker, tp::kRows) != row) {
    ui.SelectItem(kTracker, tp::kRows, row);
    ShowRowEditors(app);
  }
}

void FillTrackerList(Application& app) {
  Ui& ui = *app.ui;
  const int keep = SelectedRow(app);
  const TrackRow* rows = Rows(app);
  std::vector<std::string> items;
  items.reserve(kTrackRows);
  for (int r = 0; r < kTrackRows; ++r) items.push_back(RowText(r, rows[r]));
  ui.SetItems(kTracker, tp::kRows, items);
  ui.SelectItem(kTracker, tp::kRows, keep >= 0 ? keep : 0);
  ShowRowEditors(app);
  ui.SetText(kTracker, tp::kSound, app.project->track.musicName);
}

void TrackerPanelControl(Application& app, int control, ControlEvent event) {
  Ui& ui = *app.ui;
  const bool clicked = event == ControlEvent::Clicked;
  switch (control) {
    case tp::kRows:
      ShowRowEditors(app);
      return;
    case tp::kPlay:
      if (clicked) StartTrackerPlayback(app);
      return;
    case tp::kStop:
      if (clicked) StopTrackerPlayback(app);
      return;
    case tp::kSound:
      if (event == ControlEvent::Edited && SetMusicName(app, ui.Text(kTracker, control))) MarkUnsaved(app);
      ui.SetText(kTracker, tp::kSound, app.project->track.musicName);
      return;
    case tp::kLoadSound:
      if (!clicked) return;
      if (auto path = ui.OpenFileDialog({"Music module", "*.mod *.xm *.s3m *.it *.mptm"})) {
        // The pack keeps the file's name only: the player looks for it beside the pack and then
        // in the program folder, so a pack and its music move together.
        const std::string name = path->substr(path->find_last_of('/') + 1);
        if (SetMusicName(app, name)) MarkUnsaved(app);
        if (FolderOf(*path) != FolderOf(app.editor.packNamed ? app.editor.packPath : ""))
          ui.SetStatusText("Keep " + name + " beside the pack (or in the program folder): the player looks for it there");
      }
      ui.SetText(kTracker, tp::kSound, app.project->track.musicName);
      return;
    default:
      break;
  }
  const int r = SelectedRow(app);
  if (r < 0) return;
  TrackRow* rows = Rows(app);
  TrackRow& row = rows[r];
  const TrackRow before = row;
  const std::vector<TrackRow> trackBefore(rows, rows + kTrackRows);
  bool shifted = false;
  auto box = [&] { return BoxNumber(ui, kTracker, control, 0, 255); };
  switch (control) {
    case tp::kCommand:
      if (auto v = ui.SelectedItem(kTracker, control); v >= 0 && v < kTrackCommandCount)
        row.command = uint8_t(v);
      break;
    case tp::kP1: if (auto v = box()) row.p1 = uint8_t(*v); break;
    case tp::kP2: if (auto v = box()) row.p2 = uint8_t(*v); break;
    case tp::kP3: if (auto v = box()) row.p3 = uint8_t(*v); break;
    case tp::kP4: if (auto v = box()) row.p4 = uint8_t(*v); break;
    case tp::kInsertRow:
      if (!clicked) break;
      // Rows below move down one; the last row would fall off the track, so a track whose last
      // row is in use takes no new row.
      if (!(rows[kTrackRows - 1] == TrackRow{})) {
        ui.SetStatusText("The last row of the track is in use: clear or delete a row first");
        break;
      }
      for (int i = kTrackRows - 1; i > r; --i) rows[i] = rows[i - 1];
      rows[r] = TrackRow{};
      shifted = true;
      break;
    case tp::kDeleteRow:
      if (!clicked) break;
      for (int i = r; i + 1 < kTrackRows; ++i) rows[i] = rows[i + 1];
      rows[kTrackRows - 1] = TrackRow{};
      shifted = true;
      break;
    case tp::kClearRow:
      if (clicked) row = TrackRow{};
      break;
    default:
      break;
  }
  if (shifted) {
    FillTrackerList(app);
    if (!std::equal(trackBefore.begin(), trackBefore.end(), rows)) MarkUnsaved(app);
    return;
  }
  if (!(row == before)) {
    ShowRow(app, r);
    MarkUnsaved(app);
  }
  ShowRowEditors(app);
}

}  // namespace terra
