#pragma once
// Undo snapshots of the geometry, redo, and the recovery pack.
//
// A snapshot is the geometry block of the whole project (every scene's objects, modifier stacks
// and clone records; no materials, cameras, textures or track), written to the file named by its
// number in a folder of this process's own inside the state folder ("session-<pid>-<n>"). Undo
// reads the snapshot before the current one, redo the one after it while it belongs to the
// current history; a new edit ends the redo history. The same folder holds the recovery pack,
// written in the background at most every 60 s while there are unsaved changes. A clean exit
// removes the folder; a folder left by a run that did not end cleanly is found at the next start,
// which offers its recovery pack.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "app/editor.h"

namespace terra {

// The Edit menu's entries (menu 109, after File).
constexpr int kUndoCommand = 33050;
constexpr int kRedoCommand = 33051;
// How often, at most, unsaved work is written to the recovery pack.
constexpr uint32_t kRecoveryIntervalMs = 60'000;

struct UndoHistory {
  // The newest snapshot of the current history: redo goes up to it.
  int32_t newest = 0;

  // The session folder ("" until first needed) and the lock that marks it as in use.
  std::string folder;
  int lockFd = -1;
  bool folderFailed = false;  // could not be made: undo is off, said once

  // What the Edit menu shows, so that it is set only when it changes (-1: not yet set).
  int undoShown = -1, redoShown = -1;

  // The recovery pack, written by a worker from a copy of the project taken on the UI thread.
  bool clockStarted = false;
  uint32_t lastRecoveryMs = 0;
  bool recoveryOnDisk = false;
  std::unique_ptr<Project> recoveryCopy;
  int recoveryCloneScene = -1;
  std::string recoveryPath, recoveryInfo, recoveryError;
  std::thread worker;
  std::atomic<bool> writing{false};
  std::string reportedError;  // the last failure shown, not repeated
  int keyTaken = 0;           // the key whose press was an undo or redo, until it is released

  UndoHistory() = default;
  UndoHistory(const UndoHistory&) = delete;
  UndoHistory& operator=(const UndoHistory&) = delete;
  // A clean exit: waits for a recovery write and removes the session folder.
  ~UndoHistory();
};

// After every change of objects or modifiers: the next snapshot.
void StoreSnapshot(Application& app);
// Undo (Backspace in the 3D view, Ctrl+Z, Edit ▸ Undo): back one snapshot. A snapshot that
// cannot be read changes nothing, the counter included. Returns true when the geometry changed.
bool RestoreSnapshot(Application& app);
// Redo (Ctrl+Y, Ctrl+Shift+Z, Edit ▸ Redo): forward one snapshot of the current history.
bool RedoSnapshot(Application& app);
// After a load: the history starts again from the loaded geometry (snapshot 1).
void RestartHistory(Application& app);
// Undo and redo from the menu and keys. Returns false for any other number.
bool RunUndoCommand(Application& app, int command);
// Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z in the main window and the 3D view: app/input.cpp offers every
// key of those two windows here first, so their own handlers never see them (the 3D view's Z
// alone holds its vertical mode). The release of a key whose press was taken is taken too.
// Returns false for any other key.
bool UndoKey(Application& app, const KeyEvent& key, bool down = true);
// The background save of unsaved work; called from Idle.
void RecoveryIdle(Application& app, uint32_t nowMs);

// Start-up: makes the session folder, sets the Edit menu, and when an earlier run did not end
// cleanly and left a recovery pack, asks whether to open it (Yes opens it, No discards it, Cancel
// keeps it for the next start). Returns true when a recovered pack was opened.
bool StartUndoSession(Application& app);
// A clean exit (the editor's shutdown): waits for a recovery write in progress and removes the
// session folder with its snapshots and recovery pack.
void EndUndoSession(Application& app);

// The session folder, made on first use; "" when it cannot be made.
std::string SessionFolder(Application& app);
// True while a recovery write runs on the worker; WaitForRecovery waits for it to end.
bool RecoveryWriting(const Application& app);
void WaitForRecovery(Application& app);

}  // namespace terra
