// terramolder-cli stats: what a pack leaves unused, as "Statistics..." shows it.
#include <cstdio>

#include "cli/commands.h"
#include "cli/pack_loading.h"
#include "persist/merge.h"

namespace terra::cli {

int StatsCommand(const Args& args) {
  const CommandLine form{"stats", {}, {}, 1, "name one pack (pack.tsc)", nullptr};
  Options o;
  if (!ParseCommandLine(args, form, o, nullptr)) return 1;
  std::string error;
  LoadedProject lp;
  error = lp.Load(o.positional[0], false);
  if (!error.empty()) return Fail(error);
  StoreCurrentSlot(*lp.app.textures);
  std::printf("%s\n", StatisticsText(*lp.app.project).c_str());
  return 0;
}

}  // namespace terra::cli
