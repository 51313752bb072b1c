#pragma once
// Sample files: the single sample (".tsm") and the samples pack (".tsp") as raw little-endian dumps
// of the workspace records, the stage line, the sample log (".slog") and the WAV file.
//
// Single sample, 11,272 bytes: the current slot's 256 stage records, currentStage, stageCount.
// Samples pack, 2,884,608 bytes: the 256 programs, currentStage, the 255 stage counts.
// A stage record is 11 int32: the operation code, p1..p7 and three reserved words.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sampler/sample_program.h"

namespace terra {

constexpr size_t kSingleSampleFileBytes = sizeof(SampleProgram) + 8;
constexpr size_t kSamplePackFileBytes = sizeof(SampleProgram) * kSampleProgramCount + 4 + 4 * kSampleSlotCount;
constexpr size_t kWavHeaderBytes = 46;
static_assert(kSingleSampleFileBytes == 11'272);
static_assert(kSamplePackFileBytes == 2'884'608);

// The file images of the current slot and of all slots.
std::string SingleSampleBytes(const SampleWorkspace& ws);
std::string SamplePackBytes(const SampleWorkspace& ws);

// Read a file image into the workspace: the single sample into the current slot's program,
// currentStage and the slot's stage count; the pack into all programs, currentStage and all stage
// counts. A file of another size, or whose stage counts the program or the stage block cannot
// hold, is refused: the message says why and the workspace is left exactly as it was.
// Neither runs the program; the caller does, as after loading in the panel.
std::string ReadSingleSample(SampleWorkspace& ws, std::string_view bytes);
std::string ReadSamplePack(SampleWorkspace& ws, std::string_view bytes);

// The same from a file; messages name the file.
std::string LoadSingleSample(SampleWorkspace& ws, const std::string& path);
std::string LoadSamplePack(SampleWorkspace& ws, const std::string& path);
std::string SaveSingleSample(const SampleWorkspace& ws, const std::string& path);
std::string SaveSamplePack(const SampleWorkspace& ws, const std::string& path);

// "03:Sinus(440,255,0)": the stage number (two digits at least), the operation's name and its
// parameter values.
std::string StageLine(const SampleStage& stage, int number);
// The stage lines of the current slot without their numbers, each ended by ";" and a line feed:
// the program as calls of the intro player's functions.
std::string SampleLog(const SampleWorkspace& ws);
std::string SaveSampleLog(const SampleWorkspace& ws, const std::string& path);

// Parses one call as the log writes it ("Sinus(440,255,0)", an optional ";" after it) into a
// stage: the operation by name, exactly its parameter count of values within 0..maximum, the
// other words 0. Returns "" or what is wrong.
std::string ParseStageCall(std::string_view text, SampleStage& stage);

// A 16-bit mono 44100 Hz WAV: the 46-byte header (format chunk of 18 bytes) and the L samples.
std::string WavBytes(const int16_t* samples, int32_t L);
// Runs the current slot's program, then writes its sample (the last stage's area) as a WAV file.
std::string SaveWave(SampleWorkspace& ws, const std::string& path);

}  // namespace terra
