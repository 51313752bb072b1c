// terramolder-cli play, run as a user would: frames, trace and sound of a pack's track, the raw
// stream for a video encoder, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "persist/project_fixture.h"
#include "platform/image_file.h"
#include "test_paths.h"

namespace terra {
namespace {

using test::CliPath;
using test::RunShell;

// The pack is read where it lies in the source tree, so results go to temporary folders. The one
// case that names it as an output expects a refusal.
const std::string kDemo = test::SourcePath("examples/demo.tsc");

// Gives the frame as RGBA, four bytes a pixel, top row first. The checks are EXPECT because a
// fatal assertion needs a function that returns void, so the calling test goes on after a failed
// read.
std::vector<uint8_t> Picture(const std::string& path) {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  EXPECT_EQ(ReadPng(path, w, h, rgba), "");
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  return rgba;
}

// k counts the frames of one run from 0, whatever its --from: a run from 500 ms starts again at
// frame_00000.png.
std::string FrameName(int k) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05d.png", k);
  return name;
}

// A final newline adds no empty line, so the count equals the rows written; an empty text gives no
// lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The frames, trace and sound of the demo from 0 to 1100 ms at 10 frames a second, made once.
struct DemoRun {
  std::string dir, out;
  int status = -1;
  // A constructor cannot hold ASSERT, so the exit status and the output are kept for the test to
  // check before it opens a file. The folder path ends in a separator, as names are appended to it
  // directly.
  DemoRun() {
    dir = test::TempFolder("demo");
    status = RunShell(CliPath() + " play " + kDemo + " --to 1100 --fps 10 -o " + dir + "frames --trace " + dir +
                          "trace.csv --audio " + dir + "demo.wav",
                      &out);
  }
};

TEST(PlayCli, WritesFramesATraceAndTheSoundOfTheInterval) {
  const DemoRun run;
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << "no progress when not on a terminal:\n" << run.out;
  EXPECT_NE(run.out.find("11 frame(s)"), std::string::npos) << run.out;
  for (int k = 0; k < 11; ++k) Picture(run.dir + "frames/" + FrameName(k));
  // --to is exclusive: at 10 frames a second, frames 0 to 10 stand for 0 to 1000 ms, and frame 11
  // would be 1100 ms.
  EXPECT_EQ(test::ReadFile(run.dir + "frames/" + FrameName(11)), "") << "the frame at 1100 ms is not written";

  const std::vector<std::string> trace = Lines(test::ReadFile(run.dir + "trace.csv"));
  // One row per frame and no heading line, so row i belongs to frame i.
  ASSERT_EQ(trace.size(), 11u);
  for (size_t i = 0; i < trace.size(); ++i) {
    SCOPED_TRACE(trace[i]);
    // Twelve commas make 13 columns: four leading numbers, eight for the camera, and clockFrozen.
    EXPECT_EQ(std::count(trace[i].begin(), trace[i].end(), ','), 12);
    EXPECT_EQ(trace[i].substr(0, trace[i].find(',')), std::to_string(i * 100));
  }
  // ms, row, scene (row 0 cuts to the stage gallery), camera slot, the camera (slot 0 of the
  // demo), clockFrozen.
  EXPECT_EQ(trace[0], "0,0,3,0,0,0,-640,0,0,0,0,1,0");
  // 600 / 512 gives row 1. At 1000 ms it is still row 1, since row 2 begins at 1024 ms.
  EXPECT_EQ(trace[6].substr(0, 6), "600,1,") << "rows of 512 ms";
  EXPECT_EQ(trace[10].substr(0, 7), "1000,1,");

  // 1.1 s of stereo at 44100 Hz, as sox reads it.
  for (const auto& [option, want] : {std::pair{"-c", "2\n"}, {"-r", "44100\n"}, {"-s", "48510\n"}}) {
    // soxi -s counts samples per channel: 1.1 * 44100 = 48510. The program must be on the path, or
    // the assertion on its exit status fails.
    std::string info;
    ASSERT_EQ(RunShell(std::string("soxi ") + option + " " + run.dir + "demo.wav", &info), 0) << info;
    EXPECT_EQ(info, want) << option;
  }
}

TEST(PlayCli, AStartLaterGivesTheSameFramesAndSound) {
  const DemoRun full;
  ASSERT_EQ(full.status, 0) << full.out;
  const std::string dir = test::TempFolder("later");
  std::string out;
  ASSERT_EQ(RunShell(CliPath() + " play " + kDemo + " --from 500 --to 1100 --fps 10 -o " + dir + " --audio " + dir +
                         "late.wav",
                     &out),
            0)
      << out;
  // The frames of 500, 600, 700, 800, 900 and 1000 ms. Frame k here is frame k + 5 of the full
  // run, so the first and the last are compared.
  EXPECT_NE(out.find("6 frame(s)"), std::string::npos) << out;
  EXPECT_TRUE(Picture(dir + "frame_00000.png") == Picture(full.dir + "frames/frame_00005.png"));
  EXPECT_TRUE(Picture(dir + "frame_00005.png") == Picture(full.dir + "frames/frame_00010.png"));
  const std::string whole = test::ReadFile(full.dir + "demo.wav"), late = test::ReadFile(dir + "late.wav");
  // 0.6 * 44100 = 26460 stereo samples of 4 bytes follow the 44-byte header. The size is asserted
  // first because the next check cuts both files by it: the late sound must equal the last 105840
  // bytes of the whole one.
  ASSERT_EQ(late.size(), 44u + 4 * 26460) << "0.6 s";
  EXPECT_EQ(late.substr(44), whole.substr(whole.size() - (late.size() - 44)));

  // The raw stream holds the same pixels, RGB, frame after frame.
  ASSERT_EQ(RunShell("(" + CliPath() + " play " + kDemo + " --from 500 --to 700 --fps 10 --raw > " + dir + "frames.rgb)", &out), 0)
      << out;
  EXPECT_NE(out.find("2 frame(s)"), std::string::npos) << "the summary goes to standard error: " << out;
  const std::string raw = test::ReadFile(dir + "frames.rgb");
  // Three bytes a pixel and nothing between or around the frames, which here are those of 500 and
  // 600 ms. The pictures 0 and 1 left in the folder by the run above show the same two moments.
  ASSERT_EQ(raw.size(), 2u * 1024 * 768 * 3);
  for (int k = 0; k < 2; ++k) {
    const std::vector<uint8_t> png = Picture(dir + FrameName(k));
    bool same = true;
    // The PNG steps by four bytes and the raw stream by three, so alpha is left out. The cast
    // matters where char is signed: 255 would read as -1. The loop ends at the first difference,
    // giving one message a frame.
    for (size_t i = 0; i < 1024u * 768 && same; ++i)
      for (int c = 0; c < 3; ++c) same = same && uint8_t(raw[k * 1024 * 768 * 3 + i * 3 + c]) == png[i * 4 + c];
    EXPECT_TRUE(same) << "frame " << k;
  }
}

TEST(PlayCli, CalcTextureObjectsAnimateTheirTextureFromFrameToFrame) {
  test::ProjectFixture f;
  f.SetSlot(5, 32, "cycling",
            {{kOpSetTxAmp, {40, 40, 40, 40, 40, 40, 40}},
             {kOpSetTxSpd, {1024, 1024, 1024, 1024, 1024, 1024, 1024}},
             {kOpCycleAnimP, {4}},
             {kOpLGradient, {0, 0, 0, 0, 0, 0}}});
  f.AddObject(0, kTypeCalcTexture).textureSlot = 5;
  // A sphere around the eye, seen from inside, in the texture's grey: whatever the camera looks at.
  ObjectRecord& around = f.AddObject(0, kTypeSphere);
  around.sizeX = around.sizeY = around.sizeZ = 640;
  around.normalMode = 1;
  around.textureSlot = 5;
  f.materials->materials[0].material.ambient = {1, 1, 1, 0};
  f.materials->materials[0].material.diffuse = {1, 1, 1, 0};
  std::copy(kStartCamera, kStartCamera + kCameraFields, f.cameras->slots[0]);
  const std::string dir = test::TempFolder("animated");
  ASSERT_EQ(WritePack(f.app, dir + "cycling.tsc"), "");
  std::string out;
  ASSERT_EQ(RunShell(CliPath() + " play " + dir + "cycling.tsc --to 300 --fps 10 -o " + dir, &out), 0) << out;
  const std::vector<uint8_t> first = Picture(dir + "frame_00000.png"), second = Picture(dir + "frame_00001.png"),
                             third = Picture(dir + "frame_00002.png");
  // Offset of the red byte of pixel (512, 384). The texture is grey, so one channel is enough to
  // see a change.
  const size_t centre = (384 * 1024 + 512) * 4;
  // Only neighbouring frames are compared, 100 ms apart; the first and third may be alike.
  EXPECT_NE(first[centre], second[centre]);
  EXPECT_NE(second[centre], third[centre]);
}

TEST(PlayCli, RefusesWhatItCannotPlay) {
  const std::string dir = test::TempFolder("refusals");
  test::ProjectFixture f;
  // The fixture's pack names no music, which the last case below needs.
  ASSERT_EQ(WritePack(f.app, dir + "silent.tsc"), "");
  test::WriteFile(dir + "file", "x");
  const std::string play = "play " + kDemo + " ";
  // Each case gives a name, the arguments and a text the message must contain. Frames lie on a
  // grid counted from 0 ms, not from --from: at 10 a second they fall on 0, 100, 200, so the
  // interval from 1 to 2 holds none.
  test::ExpectCliRefusals({
      {"no --to", play + "-o " + dir + "f", "--to"},
      {"--from not before --to", play + "--from 500 --to 500 -o " + dir + "f", "--from must be below"},
      {"--to beyond an hour", play + "--to 3600001 -o " + dir + "f", "--to must be"},
      {"--fps 0", play + "--to 100 --fps 0 -o " + dir + "f", "--fps must be"},
      {"no frame in the interval", play + "--from 1 --to 2 --fps 10 -o " + dir + "f", "no frame falls"},
      {"neither -o nor --raw", play + "--to 100", "-o DIR"},
      {"both -o and --raw", play + "--to 100 --raw -o " + dir + "f", "-o DIR"},
      {"frames into a file", play + "--to 100 -o " + dir + "file", "cannot make the folder"},
      {"the trace over the pack", play + "--to 100 -o " + dir + "f --trace " + kDemo, "is the input"},
      {"the trace over the sound", play + "--to 100 -o " + dir + "f --trace " + dir + "a --audio " + dir + "a",
       "is also the output"},
      {"a frame over the trace", play + "--to 100 -o " + dir + " --trace " + dir + "frame_00000.png", "is also the output"},
      {"the sound over the music", play + "--to 100 -o " + dir + "f --audio " + test::SourcePath("examples/demo.mod"),
       "is the input"},
      {"--audio of a pack without music", "play " + dir + "silent.tsc --to 100 -o " + dir + "f --audio " + dir + "a.wav",
       "names no music"},
  });
  EXPECT_EQ(test::ReadFile(dir + "file"), "x");
}

}  // namespace
}  // namespace terra
