// terramolder-cli export: the C header of a pack, as "Make *.h" writes it.
#include <cstdio>

#include "cli/commands.h"
#include "cli/pack_loading.h"
#include "platform/file_io.h"

namespace terra::cli {

int ExportCommand(const Args& args) {
  Options o;
  std::string error;
  if (!ParseOptions(args, {"-o"}, {}, o, error)) return Fail(error);
  if (o.positional.size() != 1) return Fail("export: name one pack (pack.tsc)");
  const std::string* out = o.Get("-o");
  if (!out) return Fail("export: -o out.h is required");
  LoadedProject lp;
  error = lp.Load(o.positional[0]);
  if (!error.empty()) return Fail(error);
  const std::string header = HeaderOf(lp.app);
  error = WriteFileAtomic(*out, header);
  if (!error.empty()) return Fail(error);
  std::printf("%s: %d scene(s), %zu bytes of C arrays -> %s\n", o.positional[0].c_str(),
              lp.app.project->sceneCount, header.size(), out->c_str());
  return 0;
}

}  // namespace terra::cli
