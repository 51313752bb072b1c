/*
 * Turns the music name kept in a pack into a file on disk, and starts and stops the music and the
 * timeline as a pair. StartTrack silences what was playing, resolves the path through
 * FindMusicFile, loads the file if needed, opens the output and starts the timeline last. Trouble
 * with the music is reported and the track runs on, while a refusal from the timeline ends the
 * start.
 */
#include "app/playback.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/file_io.h"
#include "platform/music.h"
#include "platform/ui.h"
#include "render/timeline.h"

namespace terra {

namespace {

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void ReportOnce(Music& music, Ui& ui, const std::string& reason) {
  if (!reason.empty() && music.FirstReport(reason)) ui.ShowMessage(reason, "music");
}

}  // namespace

std::string FindMusicFile(const char* musicName, const std::string& packPath, const std::string& programFolder,
                          std::string& why) {
  why.clear();
  // strnlen bounds the read, as a name that fills all kMusicNameBytes has no terminating zero.
  const std::string stored(musicName, strnlen(musicName, kMusicNameBytes));
  const size_t cut = stored.find_last_of("/\\");
  // "songs\a.xm" gives "a.xm"; a name ending in a separator leaves nothing and is refused below.
  const std::string name = cut == std::string::npos ? stored : stored.substr(cut + 1);
  if (stored.empty()) return {};
  if (name.empty() || name == "." || name == "..") {
    why = "the music name \"" + stored + "\" names no file";
    return {};
  }
  const std::string beside = FolderOf(packPath) + name;
  if (!packPath.empty() && IsFile(beside)) return beside;
  std::string folder = programFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (IsFile(folder + name)) return folder + name;
  why = "the music file \"" + name + "\" is neither beside the pack nor in the program folder";
  return {};
}

bool StartTrack(Application& app, Ui& ui, bool audible) {
  Music& music = *app.music;
  music.Stop();
  std::string why;
  const std::string path = FindMusicFile(app.project->track.musicName, app.editor.packPath,
                                         app.workspace.programFolder, why);
  if (path.empty()) {
    music.Unload();
    ReportOnce(music, ui, why);
  } else if (!music.Loaded() || music.path() != path) {
    ReportOnce(music, ui, music.Load(path));
  }
  // The device opens before the row clock starts, so that the rows do not run ahead of the music
  // by the time an output takes to open.
  if (audible && music.Loaded()) ReportOnce(music, ui, music.Play());
  const std::string refused = StartPlayback(*app.timeline);
  if (refused.empty()) return true;
  // The music may already be sounding here, so it is stopped along with the failed start.
  music.Stop();
  ui.ShowMessage(refused, "error");
  return false;
}

void StopTrack(Application& app) {
  StopPlayback(*app.timeline);
  app.music->Stop();
}

}  // namespace terra
