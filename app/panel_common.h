#pragma once
// What the main window's commands, the object actions and the panels share: the selection read
// from the session and the project, and reading a number back from a box.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/startup.h"
#include "platform/ui.h"

namespace terra {

inline int SceneOf(const Application& app) {
  return std::min<int>(app.editor.currentScene, kMaxScenes - 1);
}
inline int ObjectCountOf(const Application& app) {
  return std::min<int>(app.project->objectCount[SceneOf(app)], kMaxObjects);
}
inline int SelectedIndexOf(const Application& app) { return app.editor.currentObject[SceneOf(app)]; }

// The selected object, or null in a scene without objects (or a selection past its objects,
// which no slot outside the count answers for).
inline ObjectRecord* SelectedObject(Application& app) {
  const int s = SceneOf(app);
  const int o = SelectedIndexOf(app);
  return o < ObjectCountOf(app) ? &app.project->scenes.objects[s][o] : nullptr;
}
inline ModifierStack* SelectedStack(Application& app) {
  const int o = SelectedIndexOf(app);
  return o < ObjectCountOf(app) ? &app.project->scenes.stacks[SceneOf(app)][o] : nullptr;
}
inline CloneRecord* SelectedClone(Application& app) {
  const int o = SelectedIndexOf(app);
  return o < ObjectCountOf(app) ? &app.project->scenes.clones[SceneOf(app)][o] : nullptr;
}
// The current modifier of the selected object, or null when there is none.
inline ModifierRecord* CurrentModifier(Application& app) {
  ModifierStack* st = SelectedStack(app);
  const int m = app.editor.currentModifier;
  if (!st || m < 0 || m >= std::min<int>(st->count, kMaxModifiers)) return nullptr;
  return &st->modifiers[m];
}

// A whole decimal number with optional blanks around it; nothing for anything else.
inline std::optional<long long> ParseWhole(const std::string& text) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(p, &end, 10);
  if (end == p || errno == ERANGE) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return std::nullopt;
  return v;
}

// The number typed into a box, held to lo..hi; nothing when the box holds no number.
inline std::optional<int> BoxNumber(const Ui& ui, WindowId w, int control, long long lo, long long hi) {
  const auto v = ParseWhole(ui.Text(w, control));
  if (!v) return std::nullopt;
  return int(std::clamp(*v, lo, hi));
}

}  // namespace terra
