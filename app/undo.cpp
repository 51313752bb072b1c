#include "app/undo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "app/commands.h"
#include "app/layout.h"
#include "app/panels.h"
#include "app/view3d.h"
#include "persist/pack.h"
#include "persist/text_blocks.h"
#include "platform/file_io.h"
#include "platform/folders.h"

namespace terra {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecoveryPack = "recovery.tsc";
constexpr const char* kRecoveryInfo = "recovery.txt";  // the path of the pack the work belongs to
constexpr const char* kLockFile = "lock";
constexpr const char* kSessionPrefix = "session-";

// Failures are shown on the status line; those of the background save only once in a row: they
// must not go unnoticed, nor interrupt the author every minute.
void Report(Application& app, const std::string& message, bool once = false) {
  UndoHistory& u = *app.undo;
  if (!app.ui || (once && message == u.reportedError)) return;
  u.reportedError = message;
  app.ui->SetStatusText(message);
}

void EndSession(UndoHistory& u) {
  if (u.worker.joinable()) u.worker.join();
  if (!u.folder.empty()) {
    std::error_code ec;
    fs::remove_all(u.folder, ec);
    u.folder.clear();
  }
  if (u.lockFd >= 0) ::close(u.lockFd);
  u.lockFd = -1;
}

// Snapshots live only as long as the process, so they are written plainly (no sync); never
// through a link that might have been put into the folder.
std::string WriteSnapshotFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return path + ": cannot write: " + std::strerror(errno);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return path + ": cannot write: " + std::strerror(err);
    }
    done += size_t(n);
  }
  if (::close(fd) != 0) return path + ": cannot write: " + std::strerror(errno);
  return {};
}

void UpdateUndoMenu(Application& app) {
  if (!app.ui) return;
  UndoHistory& u = *app.undo;
  const int32_t counter = app.editor.undoCounter;
  const int canUndo = !u.folder.empty() && counter > 1;
  const int canRedo = !u.folder.empty() && counter < u.newest;
  if (canUndo != u.undoShown) app.ui->SetMenuEnabled(kUndoCommand, canUndo);
  if (canRedo != u.redoShown) app.ui->SetMenuEnabled(kRedoCommand, canRedo);
  u.undoShown = canUndo;
  u.redoShown = canRedo;
}

// Reads snapshot n through a staging copy: the project changes only when the whole file made
// sense.
bool ReadSnapshot(Application& app, int32_t n) {
  UndoHistory& u = *app.undo;
  if (u.folder.empty()) return false;
  const std::string path = u.folder + std::to_string(n);
  std::string text;
  bool truncated = false;
  std::string error = ReadFileBounded(path, kMaxPackBytes, text, &truncated);
  if (error.empty() && truncated) error = path + ": larger than a pack may be";
  if (error.empty()) {
    try {
      auto stage = std::make_unique<GeometryStage>();
      TextReader r;
      r.text = text;
      if (ReadGeometryBlock(r, *stage)) {
        CommitGeometry(*stage, *app.project);
        return true;
      }
      error = path + ": " + r.error;
    } catch (const std::bad_alloc&) {
      error = path + ": out of memory while reading the snapshot";
    }
  }
  Report(app, "undo: " + error + "; nothing changed");
  return false;
}

// After a snapshot was read: every selection back inside what the geometry holds, the panels and
// the view from the tables.
void AfterRestore(Application& app, int scenesBefore) {
  EditorState& e = app.editor;
  const Project& p = *app.project;
  // A snapshot may hold fewer scenes than there are now (scenes added since it was stored).
  if (e.currentScene >= p.sceneCount) e.currentScene = uint8_t(p.sceneCount - 1);
  for (int s = 0; s < p.sceneCount; ++s)
    if (e.currentObject[s] >= p.objectCount[s])
      e.currentObject[s] = uint8_t(p.objectCount[s] ? p.objectCount[s] - 1 : 0);
  const int s = e.currentScene;
  const int modifiers = p.objectCount[s] ? p.scenes.stacks[s][e.currentObject[s]].count : 0;
  if (e.currentModifier >= modifiers) e.currentModifier = modifiers - 1;
  if (app.ui) MarkUnsaved(app);
  else ++e.unsavedChanges;
  if (p.sceneCount != scenesBefore) {
    RefreshAllPanels(app);  // the Scenes menu follows the scene count
  } else {
    RefreshObjectsPanel(app);
    RefreshModifiersPanel(app);
  }
  // The 3D view's handles follow the selected object and modifier, wherever they are now.
  ComputeMarkers(app);
  View3DChanged(app);
  UpdateUndoMenu(app);
}

// ---- the recovery pack -------------------------------------------------------------------------

void RemoveRecovery(UndoHistory& u) {
  if (u.folder.empty()) return;
  std::error_code ec;
  fs::remove(u.folder + kRecoveryPack, ec);
  fs::remove(u.folder + kRecoveryInfo, ec);
  u.recoveryOnDisk = false;
}

// On the worker: the text of the copy, written beside and renamed over the recovery pack.
void WriteRecovery(UndoHistory& u) {
  try {
    const std::string text = PackText(*u.recoveryCopy, u.recoveryCloneScene);
    std::string error = WriteFileAtomic(FolderOf(u.recoveryPath) + kRecoveryInfo, u.recoveryInfo);
    if (error.empty()) error = WriteFileAtomic(u.recoveryPath, text);
    u.recoveryError = error;
  } catch (const std::bad_alloc&) {
    u.recoveryError = u.recoveryPath + ": out of memory while writing the recovery pack";
  } catch (const std::exception& x) {
    u.recoveryError = u.recoveryPath + ": " + x.what();
  }
}

// Takes the result of a write that ended.
void FinishRecoveryWrite(Application& app) {
  UndoHistory& u = *app.undo;
  if (!u.worker.joinable()) return;
  u.worker.join();
  if (!u.recoveryError.empty()) Report(app, "recovery: " + u.recoveryError, true);
  else u.recoveryOnDisk = true;
}

void StartRecoveryWrite(Application& app) {
  UndoHistory& u = *app.undo;
  const std::string folder = SessionFolder(app);
  if (folder.empty()) return;
  const std::string path = folder + kRecoveryPack;
  const std::string own(app.editor.packPath, strnlen(app.editor.packPath, kPackPathBytes));
  // Never over the user's own file, not even through a link.
  if (!own.empty()) {
    const std::string clash = CheckOutputs({own}, {path});
    if (!clash.empty()) {
      Report(app, "recovery: " + clash, true);
      return;
    }
  }
  try {
    if (!u.recoveryCopy) u.recoveryCopy = std::make_unique<Project>(*app.project);
    else *u.recoveryCopy = *app.project;
  } catch (const std::bad_alloc&) {
    Report(app, "recovery: out of memory for a copy of the project; unsaved work is not kept", true);
    return;
  }
  // The texture panel's working copies of the current slot, stored into the copy as a save stores
  // them into the project.
  TextureWorkspace& t = *app.textures;
  TextureSlot* const live = t.slots;
  t.slots = u.recoveryCopy->slots;
  StoreCurrentSlot(t);
  t.slots = live;
  u.recoveryCloneScene = app.editor.currentScene;
  u.recoveryPath = path;
  u.recoveryInfo = own + "\n";
  u.recoveryError.clear();
  u.writing.store(true, std::memory_order_release);
  try {
    u.worker = std::thread([&u] {
      WriteRecovery(u);
      u.writing.store(false, std::memory_order_release);
    });
  } catch (const std::system_error& x) {
    u.writing.store(false, std::memory_order_release);
    Report(app, std::string("recovery: cannot start the background save: ") + x.what(), true);
  }
}

// ---- recovery from an earlier run --------------------------------------------------------------

struct Leftover {
  std::string folder;  // ends in '/'
  time_t written = 0;
  int lockFd = -1;     // held while it is offered, so that no other editor offers it as well
};

// Session folders whose lock nobody holds: their process ended without a clean exit.
std::vector<Leftover> FindLeftovers(const std::string& state) {
  std::vector<Leftover> out;
  std::error_code ec;
  for (fs::directory_iterator it(state, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kSessionPrefix, 0) != 0) continue;
    std::error_code sec;
    if (fs::symlink_status(it->path(), sec).type() != fs::file_type::directory) continue;
    const std::string folder = it->path().string() + "/";
    const int fd = ::open((folder + kLockFile).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {  // a running editor's
      ::close(fd);
      continue;
    }
    struct stat st;
    if (::lstat((folder + kRecoveryPack).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      // Only snapshots of a run that is over: nothing to offer.
      fs::remove_all(folder, sec);
      ::close(fd);
      continue;
    }
    out.push_back({folder, st.st_mtime, fd});
  }
  std::sort(out.begin(), out.end(), [](const Leftover& a, const Leftover& b) { return a.written > b.written; });
  return out;
}

bool OpenRecovered(Application& app, const Leftover& l, const std::string& original) {
  if (!OpenPackPath(app, l.folder + kRecoveryPack, true)) return false;
  EditorState& e = app.editor;
  // The work belongs to the pack it came from, but that file does not hold it: "Save pack" asks
  // where to save it, and the work counts as unsaved.
  std::memset(e.packPath, 0, sizeof e.packPath);
  std::memcpy(e.packPath, original.data(), std::min(original.size(), sizeof e.packPath - 1));
  e.packNamed = 0;
  if (!original.empty()) app.textures->sourceFolder = FolderOf(original);
  MarkUnsaved(app);
  app.ui->SetStatusText("Recovered the unsaved work of " +
                        (original.empty() ? std::string("a pack never saved") : original) +
                        "; \"Save pack\" asks where to save it");
  return true;
}

bool OfferRecovery(Application& app) {
  if (!app.ui) return false;
  const std::string folder = SessionFolder(app);
  if (folder.empty()) return false;
  std::vector<Leftover> leftovers = FindLeftovers(FolderOf(folder.substr(0, folder.size() - 1)));
  bool opened = false, keepRest = false;
  for (Leftover& l : leftovers) {
    if (!opened && !keepRest) {
      std::string info;
      ReadFileBounded(l.folder + kRecoveryInfo, 2 * kPackPathBytes, info);
      const std::string original = info.substr(0, std::min(info.find('\n'), size_t(kPackPathBytes - 1)));
      char when[64] = "";
      struct tm t;
      if (localtime_r(&l.written, &t)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &t);
      const std::string text =
          "The editor did not end cleanly last time. The work it had not saved (" +
          (original.empty() ? std::string("a pack never saved") : "\"" + original + "\"") + ", kept at " +
          when + ") can be opened again.\n\nOpen it? No discards it; Cancel keeps it for the next start.";
      switch (app.ui->ShowMessage(text, "Recovery", MessageButtons::YesNoCancel)) {
        case MessageResult::Yes:
        case MessageResult::Ok:
          if (OpenRecovered(app, l, original)) {
            opened = true;
            std::error_code ec;
            fs::remove_all(l.folder, ec);
          }
          break;
        case MessageResult::No: {
          std::error_code ec;
          fs::remove_all(l.folder, ec);
          break;
        }
        case MessageResult::Cancel:
          keepRest = true;
          break;
      }
    }
    ::close(l.lockFd);
  }
  return opened;
}

}  // namespace

UndoHistory::~UndoHistory() { EndSession(*this); }

std::string SessionFolder(Application& app) {
  UndoHistory& u = *app.undo;
  if (!u.folder.empty() || u.folderFailed) return u.folder;
  const std::string state = StateFolder();
  // Made under a temporary name and renamed once its lock is held, so that a session folder
  // without a held lock is always one whose process has ended.
  std::string temp = state + ".session-XXXXXX";
  std::string error;
  if (!::mkdtemp(temp.data())) {
    error = temp + ": cannot make the session folder: " + std::strerror(errno);
  } else {
    const int fd = ::open((temp + "/" + kLockFile).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      error = temp + ": cannot lock the session folder: " + std::strerror(errno);
      if (fd >= 0) ::close(fd);
    } else {
      static std::atomic<int> sessions{0};
      for (int tries = 0; tries < 1000 && u.folder.empty(); ++tries) {
        const std::string name =
            state + kSessionPrefix + std::to_string(::getpid()) + "-" + std::to_string(sessions++);
        if (::rename(temp.c_str(), name.c_str()) == 0) u.folder = name + "/";
        else if (errno != EEXIST && errno != ENOTEMPTY) break;
      }
      if (u.folder.empty()) {
        error = temp + ": cannot name the session folder: " + std::strerror(errno);
        ::close(fd);
      } else {
        u.lockFd = fd;
      }
    }
    if (u.folder.empty()) {
      std::error_code ec;
      fs::remove_all(temp, ec);
    }
  }
  if (u.folder.empty()) {
    u.folderFailed = true;
    if (app.ui) app.ui->ShowMessage(error + "\nUndo and the recovery of unsaved work are off.", "error");
  }
  return u.folder;
}

void StoreSnapshot(Application& app) {
  UndoHistory& u = *app.undo;
  EditorState& e = app.editor;
  ++e.undoCounter;
  u.newest = e.undoCounter;
  const std::string folder = SessionFolder(app);
  if (!folder.empty()) {
    const std::string path = folder + std::to_string(e.undoCounter);
    std::string error;
    try {
      std::string text;
      WriteGeometryBlock(*app.project, -1, text);
      error = WriteSnapshotFile(path, text);
    } catch (const std::bad_alloc&) {
      error = path + ": out of memory while storing the snapshot";
    }
    if (!error.empty()) {
      // A snapshot of an earlier history under this number must not come back by a redo.
      std::error_code ec;
      fs::remove(path, ec);
      Report(app, "undo: " + error);
    }
  }
  UpdateUndoMenu(app);
}

bool RestoreSnapshot(Application& app) {
  EditorState& e = app.editor;
  if (e.undoCounter <= 1) return false;
  const int scenes = app.project->sceneCount;
  if (!ReadSnapshot(app, e.undoCounter - 1)) return false;
  --e.undoCounter;
  AfterRestore(app, scenes);
  return true;
}

bool RedoSnapshot(Application& app) {
  EditorState& e = app.editor;
  if (e.undoCounter >= app.undo->newest) return false;
  const int scenes = app.project->sceneCount;
  if (!ReadSnapshot(app, e.undoCounter + 1)) return false;
  ++e.undoCounter;
  AfterRestore(app, scenes);
  return true;
}

void RestartHistory(Application& app) {
  app.editor.undoCounter = 0;
  StoreSnapshot(app);
}

bool RunUndoCommand(Application& app, int command) {
  if (command == kUndoCommand) RestoreSnapshot(app);
  else if (command == kRedoCommand) RedoSnapshot(app);
  else return false;
  return true;
}

bool UndoKey(Application& app, const KeyEvent& key, bool down) {
  UndoHistory& u = *app.undo;
  if (!down) {
    // Whatever was let go first, Ctrl or the letter, the letter's release belongs to the undo.
    if (key.key != u.keyTaken || u.keyTaken == 0) return false;
    u.keyTaken = 0;
    return true;
  }
  const uint8_t m = key.modifiers;
  int command = 0;
  if ((m & kCtrl) && !(m & kAlt)) {
    if (key.key == 'Z') command = (m & kShift) ? kRedoCommand : kUndoCommand;
    else if (key.key == 'Y' && !(m & kShift)) command = kRedoCommand;
  }
  if (command == 0) return false;
  u.keyTaken = key.key;
  return RunUndoCommand(app, command);
}

void RecoveryIdle(Application& app, uint32_t nowMs) {
  UndoHistory& u = *app.undo;
  UpdateUndoMenu(app);
  if (u.writing.load(std::memory_order_acquire)) return;
  FinishRecoveryWrite(app);
  // The interval counts from the first unsaved change, and from each write after it.
  if (!u.clockStarted || app.editor.unsavedChanges == 0) {
    u.clockStarted = true;
    u.lastRecoveryMs = nowMs;
    if (app.editor.unsavedChanges == 0 && u.recoveryOnDisk) RemoveRecovery(u);  // saved since
    return;
  }
  if (nowMs - u.lastRecoveryMs < kRecoveryIntervalMs) return;
  u.lastRecoveryMs = nowMs;
  StartRecoveryWrite(app);
}

bool StartUndoSession(Application& app) {
  SessionFolder(app);
  app.undo->undoShown = app.undo->redoShown = -1;
  UpdateUndoMenu(app);
  return OfferRecovery(app);
}

void EndUndoSession(Application& app) {
  EndSession(*app.undo);
  app.undo->folderFailed = true;  // nothing more is stored after the end
}

bool RecoveryWriting(const Application& app) { return app.undo->writing.load(std::memory_order_acquire); }

void WaitForRecovery(Application& app) { FinishRecoveryWrite(app); }

}  // namespace terra
