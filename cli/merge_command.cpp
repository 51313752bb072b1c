// terramolder-cli merge: b merged into a as "Merge packs" does (b's scenes, materials and
// textures first, a's appended after them), saved as a new pack.
#include <cstdio>

#include "cli/commands.h"
#include "cli/pack_loading.h"
#include "platform/file_io.h"

namespace terra::cli {

int MergeCommand(const Args& args) {
  const CommandLine form{"merge", {}, {"--force"}, 2, "name two packs (a.tsc b.tsc)", "out.tsc"};
  Options o;
  const std::string* out = nullptr;
  if (!ParseCommandLine(args, form, o, &out)) return 1;
  // Merging into one of the packs may be what the user wants, but only when asked for: the pack
  // is then replaced as every save replaces a file, whole or not at all.
  if (!o.Has("--force")) {
    const std::string problem = CheckOutputs(o.positional, {*out});
    if (!problem.empty()) return Fail(problem + " (or add --force to replace it)");
  }
  std::string error;
  LoadedProject lp;
  error = lp.Load(o.positional[0]);
  if (!error.empty()) return Fail(error);
  // "Merging complete" asks the editor's user to save and reopen; the summary line says it here.
  // Other messages (unknown texture commands of b) are passed on.
  HeadlessUi merging;
  const auto refused = MergePack(lp.app, o.positional[1], merging);
  for (const HeadlessUi::Shown& m : merging.shown)
    if (m.caption != "Merging complete") lp.ui.ShowMessage(m.text, m.caption, m.buttons);
  if (refused) return Fail(refused->message);
  error = SavePack(lp.app, *out);
  if (!error.empty()) return Fail(error);
  std::printf("%s merged into %s: %d scene(s) -> %s\n", o.positional[1].c_str(),
              o.positional[0].c_str(), lp.app.project->sceneCount, out->c_str());
  return 0;
}

}  // namespace terra::cli
