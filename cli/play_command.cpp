// terramolder-cli play: the pack's track played as the intro plays it, frame by frame on a manual
// clock, into PNG frames or a raw RGB stream, with a trace of the player and the music rendered
// over the same interval, so that pictures and sound can be put together into a video.
//
// The pack is loaded as "Load pack..." loads it; then the final look is on (no editor aids),
// texture animation is on (so "calc texture" objects move their textures), and the track starts
// from row 0 at tick 0. Frame i is drawn at tick i * 1000 / fps (whole milliseconds, rounded
// down), every frame from the start: the player catches up one row per frame, so a frame after
// --from is the same whether or not the frames before it are written.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/playback.h"
#include "cli/commands.h"
#include "cli/frame_output.h"
#include "cli/pack_loading.h"
#include "platform/file_io.h"
#include "platform/image_file.h"
#include "platform/music.h"
#include "platform/worker_pool.h"
#include "render/timeline.h"

namespace terra::cli {

namespace {

constexpr long kMaxPlayMs = 3'600'000;  // an hour: its sound still fits a WAV file's sizes

std::string FramePath(const std::string& dir, uint64_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05llu.png", static_cast<unsigned long long>(index));
  return dir + name;
}

// Writes frames off the drawing thread. PNG frames go to any free writer (each file is whole on
// its own); the raw stream has one writer, so the frames reach standard output in order. At most
// a few frames wait: the drawing waits only when every writer is busy and the queue is full.
class FrameWriter {
 public:
  FrameWriter(int width, int height, bool raw, std::string dir, int threads)
      : width_(width), height_(height), raw_(raw), dir_(std::move(dir)) {
    limit_ = static_cast<size_t>(std::max(2, 2 * threads));
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
  }
  ~FrameWriter() { Finish(); }

  bool Failed() const { return failed_.load(); }

  // A buffer to fill with the next frame's RGBA.
  std::vector<uint8_t> Buffer() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) return {};
    std::vector<uint8_t> b = std::move(spare_.back());
    spare_.pop_back();
    return b;
  }

  void Submit(uint64_t index, std::vector<uint8_t>&& rgba) {
    if (threads_.empty()) {
      Write(index, rgba);
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    roomy_.wait(lock, [&] { return queue_.size() < limit_ || failed_.load(); });
    queue_.push_back({index, std::move(rgba)});
    ready_.notify_one();
  }

  // Waits for every frame submitted; returns an empty string or the first failure.
  std::string Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    if (raw_ && !failed_.load() && std::fflush(stdout) != 0) Fail(std::string("standard output: ") + std::strerror(errno));
    return error_;
  }

 private:
  struct Job {
    uint64_t index;
    std::vector<uint8_t> rgba;
  };

  void Run() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty() || done_; });
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      roomy_.notify_one();
      if (!failed_.load()) Write(job.index, job.rgba);
      std::lock_guard<std::mutex> lock(mutex_);
      spare_.push_back(std::move(job.rgba));
    }
  }

  void Write(uint64_t index, const std::vector<uint8_t>& rgba) {
    if (!raw_) {
      const std::string error = WritePng(FramePath(dir_, index), width_, height_, rgba.data(), 3, kFastPng);
      if (!error.empty()) Fail(error);
      return;
    }
    const size_t pixels = static_cast<size_t>(width_) * height_;
    std::vector<uint8_t> rgb(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
    if (std::fwrite(rgb.data(), 1, rgb.size(), stdout) != rgb.size())
      Fail(std::string("standard output: the frames could not be written: ") + std::strerror(errno));
  }

  void Fail(const std::string& message) {
    std::lock_guard<std::mutex> lock(errorMutex_);
    if (error_.empty()) error_ = message;
    failed_.store(true);
    roomy_.notify_all();
  }

  const int width_, height_;
  const bool raw_;
  const std::string dir_;
  size_t limit_ = 2;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable ready_, roomy_;
  std::deque<Job> queue_;
  std::vector<std::vector<uint8_t>> spare_;
  bool done_ = false;
  std::atomic<bool> failed_{false};
  std::mutex errorMutex_;
  std::string error_;
};

struct WavSink {
  FileSave* file;
  std::string bytes;
};

bool WriteStereo(void* user, const int16_t* stereo, size_t frames) {
  auto* sink = static_cast<WavSink*>(user);
  sink->bytes.resize(frames * 4);
  for (size_t i = 0; i < frames * 2; ++i) {
    const auto v = static_cast<uint16_t>(stereo[i]);
    sink->bytes[i * 2] = static_cast<char>(v & 0xFF);
    sink->bytes[i * 2 + 1] = static_cast<char>(v >> 8);
  }
  return sink->file->Write(sink->bytes);
}

// The module over sample frames [from, to) as a WAV file.
std::string WriteSound(Music& music, uint64_t from, uint64_t to, const std::string& path) {
  FileSave file(path);
  if (!file.error().empty()) return file.error();
  if (!file.Write(StereoWavHeader(to - from))) return file.error();
  WavSink sink{&file, {}};
  const std::string rendered = music.Render(from, to, WriteStereo, &sink);
  if (!file.error().empty()) return file.error();
  if (!rendered.empty()) return path + ": " + rendered;
  return file.Commit();
}

// Writers beside the drawing: half the budget (at least one, at most eight) when the budget leaves
// room for any; with a budget of one the frames are written between the draws. An idle writer
// sleeps, and a light frame draws in a few milliseconds while its PNG takes several times that at
// the fast level, so a few writers keep up with the drawing only together.
int WriterThreads(bool raw) {
  const int budget = ThreadBudget();
  if (budget < 2) return 0;
  if (raw) return 1;
  return std::clamp(budget / 2, 1, 8);
}

}  // namespace

int PlayCommand(const Args& args) {
  const CommandLine form{"play", {"--from", "--to", "--fps", "-o", "--trace", "--audio"}, {"--raw"}, 1,
                         "name one pack (pack.tsc)", nullptr};
  Options o;
  if (!ParseCommandLine(args, form, o, nullptr)) return 1;
  const std::string& input = o.positional[0];
  const std::string* dirOption = o.Get("-o");
  const bool raw = o.Has("--raw");
  if (!o.Get("--to")) return Fail("play: --to MS is required (where the frames end)");
  if ((dirOption != nullptr) == raw)
    return Fail("play: give -o DIR for PNG frames or --raw for one raw RGB stream on standard output");
  long from = 0, to = 0, fps = 30;
  if (!RangeOption(o, form, "--to", 1, kMaxPlayMs, to) || !RangeOption(o, form, "--from", 0, kMaxPlayMs, from) ||
      !RangeOption(o, form, "--fps", 1, 1000, fps))
    return 1;
  if (from >= to) return Fail("play: --from must be below --to");
  if (raw && isatty(STDOUT_FILENO))
    return Fail("play: --raw writes binary video to standard output: pipe it into a video encoder");
  const std::string* trace = o.Get("--trace");
  const std::string* audio = o.Get("--audio");

  // Frame i is drawn at tick i * 1000 / fps; the written ones are those from --from up to --to.
  const uint64_t firstFrame = (static_cast<uint64_t>(from) * fps + 999) / 1000;
  const uint64_t endFrame = (static_cast<uint64_t>(to) * fps + 999) / 1000;
  const uint64_t frames = endFrame - firstFrame;
  if (frames == 0) return Fail("play: no frame falls between --from and --to at " + std::to_string(fps) + " fps");

  LoadedProject lp;
  const std::string error = lp.Load(input);
  if (!error.empty()) return Fail(error);
  Application& app = lp.app;

  std::vector<std::string> inputs = {input};
  Music music;
  if (audio) {
    std::string why;
    const std::string module = FindMusicFile(app.project->track.musicName, input, app.workspace.programFolder, why);
    if (module.empty())
      return Fail("play: --audio: " + (why.empty() ? input + ": the pack names no music file" : input + ": " + why));
    const std::string loaded = music.Load(module);
    if (!loaded.empty()) return Fail("play: --audio: " + loaded);
    inputs.push_back(module);
  }
  std::vector<std::string> outputs;
  if (trace) outputs.push_back(*trace);
  if (audio) outputs.push_back(*audio);
  if (raw) outputs.push_back("-");
  if (!OutputsAreSafe(inputs, outputs)) return 1;

  std::string dir;
  if (dirOption) {
    dir = *dirOption;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) return Fail(dir + ": cannot make the folder for the frames");
    if (dir.back() != '/') dir += '/';
    // No frame may land on the pack, the music, the trace or the sound: all refused before
    // anything is written.
    for (uint64_t k = 0; k < frames; ++k) {
      std::vector<std::string> all = outputs;
      all.push_back(FramePath(dir, k));
      if (!OutputsAreSafe(inputs, all)) return 1;
    }
  }

  if (audio) {
    const uint64_t a = firstFrame * kAudioRate / fps, b = endFrame * kAudioRate / fps;
    const std::string written = WriteSound(music, a, b, *audio);
    if (!written.empty()) return Fail(written);
  }

  EditorState& e = app.editor;
  e.view.quadView = 0;
  e.view.hideLights = 1;
  app.textures->animationOff = 0;
  FrameRenderer& r = *app.renderer;
  TimelinePlayer& player = *app.timeline;
  lp.clock.now = 0;
  const std::string refused = StartPlayback(player);
  if (!refused.empty()) return Fail(refused);
  if (raw) std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is reported as a failed write

  const int w = r.settings.viewWidth, h = r.settings.viewHeight;
  const bool progress = isatty(STDERR_FILENO) != 0;
  FrameWriter writer(w, h, raw, dir, WriterThreads(raw));
  // The trace is saved as a whole at the end, like every file: a failed run leaves no part of one.
  std::unique_ptr<FileSave> traceFile;
  if (trace) {
    traceFile = std::make_unique<FileSave>(*trace);
    if (!traceFile->error().empty()) return Fail(traceFile->error());
  }
  std::string traceText;
  int lastRow = 0;
  for (uint64_t i = 0; i < endFrame && !writer.Failed(); ++i) {
    const uint32_t tick = static_cast<uint32_t>(i * 1000 / fps);
    lp.clock.now = tick;
    DrawView(r);
    lastRow = player.row;
    if (trace) {
      char line[512];
      int n = std::snprintf(line, sizeof line, "%u,%d,%d,%d", static_cast<unsigned>(tick - player.startTick),
                            player.row, e.currentScene, e.currentCameraSlot);
      for (int k = 0; k < kCameraFields; ++k) n += std::snprintf(line + n, sizeof line - n, ",%.17g", e.camera[k]);
      std::snprintf(line + n, sizeof line - n, ",%d\n", r.settings.clockFrozen);
      traceText += line;
      if (traceText.size() >= 1 << 16) {
        if (!traceFile->Write(traceText)) return Fail(traceFile->error());
        traceText.clear();
      }
    }
    if (i < firstFrame) continue;
    std::vector<uint8_t> rgba = writer.Buffer();
    const std::string read = ReadView(r, rgba);
    if (!read.empty()) return Fail("play: " + read);
    writer.Submit(i - firstFrame, std::move(rgba));
    if (progress) std::fprintf(stderr, "\rplay: frame %llu of %llu", static_cast<unsigned long long>(i - firstFrame + 1),
                               static_cast<unsigned long long>(frames));
  }
  if (progress) std::fprintf(stderr, "\n");
  StopPlayback(player);
  const std::string written = writer.Finish();
  if (!written.empty()) return Fail(written);
  if (trace) {
    if (!traceFile->Write(traceText)) return Fail(traceFile->error());
    const std::string saved = traceFile->Commit();
    if (!saved.empty()) return Fail(saved);
  }

  std::string extras;
  if (trace) extras += ", trace " + *trace;
  if (audio) extras += ", sound " + *audio;
  // Standard output may be carrying the frames or the trace: the summary goes beside them.
  const bool stdoutTaken = raw || (trace && *trace == "-");
  std::fprintf(stdoutTaken ? stderr : stdout, "%s: %llu frame(s) of %d x %d, %ld..%ld ms at %ld fps, last row %d -> %s%s\n",
               input.c_str(), static_cast<unsigned long long>(frames), w, h, from, to, fps, lastRow,
               raw ? "standard output" : dir.c_str(), extras.c_str());
  return 0;
}

}  // namespace terra::cli
