// terramolder-cli sample: runs a sample program and writes its sound as a WAV (and its log).
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "platform/file_io.h"
#include "sampler/sample_files.h"
#include "sampler/sample_program.h"

namespace terra::cli {

namespace {

bool EndsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

void WarnAboutRun(const SampleRunReport& r) {
  // The stages that did not run as stored, stage by stage: the sound is what the program gives,
  // but a stage doing nothing or a value taken at its limit is rarely what the file meant.
  for (const SampleStageNote& n : r.notes) {
    const SampleOperation* op = SampleOperationEntry(n.code);
    if (!op) {
      std::fprintf(stderr,
                   "terramolder-cli: warning: stage %d: operation code %d is outside the table "
                   "(0..%d); the stage does nothing\n",
                   n.stage, n.code, kSampleOperationCount - 1);
    } else {
      std::fprintf(stderr,
                   "terramolder-cli: warning: stage %d (%s): p%d is %d, outside 0..%d; taken as %d\n",
                   n.stage, op->name, n.parameter + 1, n.stored, op->maximum[n.parameter], n.used);
    }
  }
  const int noted = static_cast<int>(r.notes.size());
  if (r.nothing + r.clamped > noted)
    std::fprintf(stderr, "terramolder-cli: warning: and %d more such stage(s) or parameter(s)\n",
                 r.nothing + r.clamped - noted);
  if (r.unavailable > 0)
    std::fprintf(stderr,
                 "terramolder-cli: warning: %d effect stage(s) are not available in this build and "
                 "wrote nothing\n",
                 r.unavailable);
  if (r.doesNotFit > 0)
    std::fprintf(stderr,
                 "terramolder-cli: warning: %d stage(s) did not run: an area they use lies outside "
                 "the stage block at their length\n",
                 r.doesNotFit);
}

}  // namespace

int SampleCommand(const Args& args) {
  const CommandLine form{"sample", {"--slot", "--log"}, {}, 1,
                         "name one sample file (file.tsm or file.tsp)", "out.wav"};
  Options o;
  const std::string* out = nullptr;
  if (!ParseCommandLine(args, form, o, &out)) return 1;
  std::string error;
  long slot = 0;
  if (!RangeOption(o, form, "--slot", 0, kSampleSlotCount - 1, slot)) return 1;
  const std::string& input = o.positional[0];
  const std::string* log = o.Get("--log");
  std::vector<std::string> outputs = {*out};
  if (log) outputs.push_back(*log);
  if (!OutputsAreSafe({input}, outputs)) return 1;

  std::unique_ptr<SampleWorkspace> ws = CreateSampleWorkspace();
  ws->currentSlot = static_cast<int32_t>(slot);
  // A single sample goes into the chosen slot; a pack fills every slot and the chosen one plays.
  // Names without either extension are told apart by the size of the file.
  bool pack = EndsWith(input, ".tsp");
  if (!pack && !EndsWith(input, ".tsm")) {
    FILE* f = std::fopen(input.c_str(), "rb");
    if (f && std::fseek(f, 0, SEEK_END) == 0) pack = std::ftell(f) == static_cast<long>(kSamplePackFileBytes);
    if (f) std::fclose(f);
  }
  error = pack ? LoadSamplePack(*ws, input) : LoadSingleSample(*ws, input);
  if (!error.empty()) return Fail(error);

  // As the panel does: the program runs once when loaded and again when the wave is saved, so a
  // program with SetSize sounds as it would after loading and pressing "save wave".
  RunProgram(*ws);
  RunProgram(*ws);
  const int16_t* wave = SlotSample(*ws, ws->currentSlot);
  if (!wave) return Fail(*out + ": the last stage lies outside the stage block; nothing written");
  // Both outputs are opened before either is written, so a log that cannot be saved leaves no
  // wave behind, and the other way round.
  FileSave waveSave(*out);
  std::unique_ptr<FileSave> logSave = log ? std::make_unique<FileSave>(*log) : nullptr;
  if (!waveSave.error().empty()) return Fail(waveSave.error());
  if (logSave && !logSave->error().empty()) return Fail(logSave->error());
  waveSave.Write(WavBytes(wave, ws->length[ws->currentSlot]));
  if (logSave) logSave->Write(SampleLog(*ws));
  if (logSave && !logSave->error().empty()) return Fail(logSave->error());
  error = waveSave.Commit();
  if (!error.empty()) return Fail(error);
  if (logSave) {
    error = logSave->Commit();
    if (!error.empty()) return Fail(error);
  }
  WarnAboutRun(ws->lastRun);

  const int32_t L = ws->length[ws->currentSlot];
  const int16_t* samples = SlotSample(*ws, ws->currentSlot);
  int peak = 0;
  for (int32_t i = 0; i < L; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  std::printf("%s: slot %ld, %d stage(s), %d samples (%.3f s), peak %d -> %s\n", input.c_str(), slot,
              ws->stageCount[ws->currentSlot], L, L / double(kSampleRate), peak, out->c_str());
  return 0;
}

}  // namespace terra::cli
