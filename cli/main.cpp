// terramolder-cli: the engine without a display.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "cli/commands.h"
#include "platform/worker_pool.h"

namespace {

// Ties the word typed after the program name to its handler. The usage text repeats that word,
// because Usage prints it as the whole line.
struct Subcommand {
  const char* name;
  int (*run)(const terra::cli::Args&);
  const char* usage;
};

// Both the dispatch in main and the help text walk this table, so a new row makes a command
// callable and listed, in this order.
const Subcommand kSubcommands[] = {
    {"texture", terra::cli::TextureCommand,
     "texture <file.ttx|pack.tsc> [--slot N] [--layer N] [--alpha] [--strict] -o out.png"},
    {"mesh", terra::cli::MeshCommand,
     "mesh <pack.tsc|scene.tsl> [--scene N] [--object N] [--large] -o out.obj"},
    {"render", terra::cli::RenderCommand,
     "render <pack.tsc> [--scene N] [--camera N] [--time MS] [--quad] [--final] [--wireframe] "
     "[--animate] -o frame.png"},
    {"pick", terra::cli::PickCommand, "pick <pack.tsc> --scene N [--camera N] X Y"},
    {"play", terra::cli::PlayCommand,
     "play <pack.tsc> [--from MS] --to MS [--fps N] (-o DIR | --raw) [--trace trace.csv] [--audio out.wav]"},
    {"export", terra::cli::ExportCommand, "export <pack.tsc> -o out.h"},
    {"stats", terra::cli::StatsCommand, "stats <pack.tsc>"},
    {"merge", terra::cli::MergeCommand, "merge <a.tsc> <b.tsc> -o out.tsc [--force]"},
    {"sample", terra::cli::SampleCommand,
     "sample <file.tsm|file.tsp> [--slot N] -o out.wav [--log out.slog]"},
};

// The caller picks the stream: stdout when help was asked for, stderr after a mistake.
void Usage(FILE* to) {
  std::fprintf(to, "usage: terramolder-cli <command> ... [--threads N]\n");
  for (const Subcommand& s : kSubcommands) std::fprintf(to, "  terramolder-cli %s\n", s.usage);
  std::fprintf(to,
               "every command takes --threads N (1..%d), the threads it may use: now %d, from\n"
               "TERRAMOLDER_THREADS or else the CPUs this process may run on. Output is the same for any N.\n",
               terra::kMaxThreadBudget, terra::ThreadBudget());
}

// Takes every "--threads N" out of the subcommand's arguments and sets the process's thread
// budget from the last one; false (with the message printed) when a value is not 1..256.
bool TakeThreads(terra::cli::Args& args, int& exitCode) {
  // The header has no increment because erasing a pair moves the next argument into position i.
  // With {"a.tsc", "--threads", "4", "-o", "x"}, the erase at i = 1 leaves "-o" at index 1, which
  // is examined next.
  for (size_t i = 0; i < args.size();) {
    if (args[i] != "--threads") {
      ++i;
      continue;
    }
    long n = 0;
    if (i + 1 >= args.size()) {
      exitCode = terra::cli::Fail("--threads needs a value, 1.." + std::to_string(terra::kMaxThreadBudget));
      return false;
    }
    if (!terra::cli::ParseInt(args[i + 1], 1, terra::kMaxThreadBudget, n)) {
      exitCode = terra::cli::Fail("--threads must be 1.." + std::to_string(terra::kMaxThreadBudget) + ", not \"" +
                                  args[i + 1] + "\"");
      return false;
    }
    terra::SetThreadBudget(static_cast<int>(n));
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
  }
  return true;
}

}  // namespace

// Exit codes: 0 for requested help, 2 for a missing or unknown command, 1 when memory runs out,
// otherwise what the subcommand or TakeThreads gives. The argc test comes first, so argv[1] is not
// compared when it is absent.
int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    Usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const Subcommand& s : kSubcommands) {
    if (std::strcmp(argv[1], s.name) != 0) continue;
    terra::cli::Args args(argv + 2, argv + argc);
    int exitCode = 0;
    // Runs before the subcommand so that the budget is already set when work starts, and the
    // command's own option parser does not meet --threads.
    if (!TakeThreads(args, exitCode)) return exitCode;
    // A small file can ask for more than the machine has (a pack of full grids, 254 slots at
    // 2048): that is an answer for the user, not an abort.
    try {
      return s.run(args);
    } catch (const std::bad_alloc&) {
      // Unwinding has already destroyed the subcommand's local objects here. argv[2] is the first
      // word after the command, which may be an option instead of a file.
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
