// terramolder-cli export: the C header of a pack, as "Make *.h" writes it.
#include <cstdio>

#include "cli/commands.h"
#include "cli/pack_loading.h"
#include "platform/file_io.h"

namespace terra::cli {

// Each check returns before the next step starts, so the output path is written only once the pack
// has loaded and the whole header text has been built in memory. A successful ParseCommandLine is
// what makes positional[0] and *out usable below.
int ExportCommand(const Args& args) {
  const CommandLine form{"export", {}, {}, 1, "name one pack (pack.tsc)", "out.h"};
  Options o;
  const std::string* out = nullptr;
  if (!ParseCommandLine(args, form, o, &out)) return 1;
  if (!OutputsAreSafe({o.positional[0]}, {*out})) return 1;
  std::string error;
  LoadedProject lp;
  error = lp.Load(o.positional[0], false);
  if (!error.empty()) return Fail(error);
  const std::string header = HeaderOf(lp.app);
  error = WriteFileAtomic(*out, header);
  if (!error.empty()) return Fail(error);
  std::printf("%s: %d scene(s), %zu bytes of C arrays -> %s\n", o.positional[0].c_str(),
              lp.app.project->sceneCount, header.size(), out->c_str());
  return 0;
}

}  // namespace terra::cli
