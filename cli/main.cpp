// terramolder-cli: the engine without a display.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "cli/commands.h"

namespace {

struct Subcommand {
  const char* name;
  int (*run)(const terra::cli::Args&);
  const char* usage;
};

const Subcommand kSubcommands[] = {
    {"texture", terra::cli::TextureCommand,
     "texture <file.ttx|pack.tsc> [--slot N] [--layer N] [--alpha] [--strict] -o out.png"},
    {"mesh", terra::cli::MeshCommand,
     "mesh <pack.tsc|scene.tsl> [--scene N] [--object N] [--large] -o out.obj"},
    {"export", terra::cli::ExportCommand, "export <pack.tsc> -o out.h"},
    {"stats", terra::cli::StatsCommand, "stats <pack.tsc>"},
    {"merge", terra::cli::MergeCommand, "merge <a.tsc> <b.tsc> -o out.tsc [--force]"},
    {"sample", terra::cli::SampleCommand,
     "sample <file.tsm|file.tsp> [--slot N] -o out.wav [--log out.slog]"},
};

void Usage(FILE* to) {
  std::fprintf(to, "usage: terramolder-cli <command> ...\n");
  for (const Subcommand& s : kSubcommands) std::fprintf(to, "  terramolder-cli %s\n", s.usage);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    Usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const Subcommand& s : kSubcommands) {
    if (std::strcmp(argv[1], s.name) != 0) continue;
    // A small file can ask for more than the machine has (a pack of full grids, 254 slots at
    // 2048): that is an answer for the user, not an abort.
    try {
      return s.run(terra::cli::Args(argv + 2, argv + argc));
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr,
                   "terramolder-cli: %s: out of memory: the input asks for more than this machine "
                   "can give (%s)\n",
                   s.name, argc > 2 ? argv[2] : "");
      return 1;
    }
  }
  std::fprintf(stderr, "terramolder-cli: unknown command \"%s\"\n", argv[1]);
  Usage(stderr);
  return 2;
}
