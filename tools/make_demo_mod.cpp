// make_demo_mod: writes the demo pack's music, a four-channel ProTracker module ("M.K.") whose
// five instruments are synthesized here: kick, snare, hi-hat, a looped bass and a looped lead.
//
//   make_demo_mod <output.mod>
//
// The song is four patterns in the order 0 1 2 3 (it loops from there): an intro of kick, hats
// and bass, then the snare, then the lead over A minor, F, C and G, one chord a bar. The tempo is
// set to 117 BPM at speed 6, so one module row lasts about 128 ms and four rows about 512 ms, one
// row of the timeline at its start speed: the track's rows fall on the beats.
//
// Everything is computed from integers and the C library's sin and exp, so the file comes out the
// same bytes on every run; tests/timeline checks the committed examples/demo.mod against it.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// A sample played at period P runs at 7093789.2 / (2 P) samples a second (PAL); the drums are
// played at C-3 (period 214).
constexpr double kDrumRate = 7093789.2 / (2 * 214);

struct Sample {
  const char* name;
  std::vector<int8_t> data;
  bool looped;
};

int8_t Clip(double v) {
  const long q = std::lround(v * 127);
  return static_cast<int8_t>(q > 127 ? 127 : q < -127 ? -127 : q);
}

// A fixed noise: the runtime generator's recurrence, so the hats sound the same everywhere.
struct Noise {
  uint32_t state = 12345;
  double Next() {
    state = state * 214013u + 2531011u;
    return ((state >> 16) & 0x7FFF) / 16383.5 - 1;
  }
};

Sample Kick() {
  Sample s{"kick", {}, false};
  double phase = 0;
  for (int i = 0; i < 4000; ++i) {
    const double t = i / kDrumRate;
    phase += 2 * kPi * (48 + 110 * std::exp(-t * 30)) / kDrumRate;
    s.data.push_back(Clip(std::sin(phase) * std::exp(-t * 9)));
  }
  return s;
}

Sample Snare() {
  Sample s{"snare", {}, false};
  Noise n;
  for (int i = 0; i < 3000; ++i) {
    const double t = i / kDrumRate;
    s.data.push_back(Clip(n.Next() * 0.7 * std::exp(-t * 18) + std::sin(2 * kPi * 190 * t) * 0.45 * std::exp(-t * 25)));
  }
  return s;
}

Sample Hat() {
  Sample s{"hihat", {}, false};
  Noise n;
  n.state = 777;
  double last = 0;
  for (int i = 0; i < 800; ++i) {
    const double t = i / kDrumRate;
    const double v = n.Next();
    s.data.push_back(Clip((v - last) * 0.5 * std::exp(-t * 70)));
    last = v;
  }
  return s;
}

// One period of a waveform of `length` samples from harmonic amplitudes.
Sample Loop(const char* name, int length, std::vector<double> harmonics) {
  Sample s{name, {}, true};
  for (int i = 0; i < length; ++i) {
    double v = 0;
    for (size_t k = 0; k < harmonics.size(); ++k) v += harmonics[k] * std::sin(2 * kPi * (k + 1) * i / length);
    s.data.push_back(Clip(v));
  }
  return s;
}

// Periods of octaves 1..3 at finetune 0, C first.
constexpr int kPeriods[3][12] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453},
    {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226},
    {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
};
enum Note { C, Cs, D, Ds, E, F, Fs, G, Gs, A, As, B };

struct Cell {
  int sample = 0;
  int period = 0;
  int effect = 0, param = 0;
};
using Pattern = std::vector<Cell>;  // 64 rows x 4 channels

Cell N(int sample, Note note, int octave, int effect = 0, int param = 0) {
  return {sample, kPeriods[octave - 1][note], effect, param};
}

enum Instrument { kKick = 1, kSnare, kHat, kBass, kLead };
constexpr int kSetVolume = 0xC, kSetSpeed = 0xF;

// The chord roots, one bar (16 rows) each: A minor, F, C, G.
constexpr Note kRoots[4] = {A, F, C, G};
constexpr int kRootOctave[4] = {1, 1, 2, 1};

Pattern Make(bool snare, int lead) {
  Pattern p(64 * 4);
  auto at = [&](int row, int channel) -> Cell& { return p[row * 4 + channel]; };
  for (int row = 0; row < 64; ++row) {
    const int bar = row / 16, inBar = row % 16;
    if (row % 4 == 0) at(row, 0) = N(kKick, C, 3);
    if (snare && (inBar == 4 || inBar == 12)) at(row, 1) = N(kSnare, C, 3);
    else if (row % 2 == 0) at(row, 1) = N(kHat, C, 3, kSetVolume, row % 4 == 2 ? 0x28 : 0x12);
    if (row % 2 == 0) at(row, 2) = N(kBass, kRoots[bar], kRootOctave[bar] + (row % 4 == 2 ? 1 : 0), kSetVolume, 0x30);
  }
  // The lead: a phrase per bar over its chord, the second melody a variation of the first.
  struct Step {
    int inBar;
    Note note;
    int octave;
  };
  const std::vector<Step> melodies[2][4] = {
      {{{0, E, 3}, {4, C, 3}, {8, A, 2}, {12, C, 3}},
       {{0, F, 3}, {4, C, 3}, {8, A, 2}, {10, C, 3}, {12, F, 3}},
       {{0, G, 3}, {4, E, 3}, {8, C, 3}, {12, E, 3}},
       {{0, D, 3}, {4, B, 2}, {8, G, 2}, {12, B, 2}, {14, D, 3}}},
      {{{0, A, 3}, {2, G, 3}, {4, E, 3}, {8, C, 3}, {12, E, 3}},
       {{0, A, 3}, {4, F, 3}, {6, E, 3}, {8, C, 3}, {12, A, 2}},
       {{0, G, 3}, {2, E, 3}, {4, G, 3}, {8, C, 3}, {10, D, 3}, {12, E, 3}},
       {{0, D, 3}, {4, G, 3}, {8, B, 2}, {12, D, 3}, {14, G, 3}}},
  };
  if (lead > 0)
    for (int bar = 0; bar < 4; ++bar)
      for (const Step& s : melodies[lead - 1][bar]) at(bar * 16 + s.inBar, 3) = N(kLead, s.note, s.octave, kSetVolume, 0x2C);
  return p;
}

void Put16(std::string& out, int v) {  // big-endian, as the format stores words
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

void PutText(std::string& out, const std::string& text, size_t width) {
  std::string t = text.substr(0, width);
  t.resize(width, '\0');
  out += t;
}

std::string Module() {
  std::vector<Sample> samples = {Kick(), Snare(), Hat(), Loop("bass", 128, {0.55, 0.27, 0.18, 0.13, 0.1}),
                                 Loop("lead", 64, {0.6, 0.25, 0.15})};
  for (Sample& s : samples) {
    if (s.data.size() % 2) s.data.push_back(0);
    // A sample that does not loop starts with two zero bytes, which the players repeat when
    // it ends.
    if (!s.looped) s.data[0] = s.data[1] = 0;
  }
  std::vector<Pattern> patterns = {Make(false, 0), Make(true, 0), Make(true, 1), Make(true, 2)};
  patterns[0][3] = {0, 0, kSetSpeed, 117};  // 117 BPM from the first row (values of 32 and more are BPM)

  std::string out;
  PutText(out, "terramolder demo", 20);
  for (int i = 0; i < 31; ++i) {
    if (i < static_cast<int>(samples.size())) {
      const Sample& s = samples[i];
      const int words = static_cast<int>(s.data.size() / 2);
      PutText(out, s.name, 22);
      Put16(out, words);
      out += '\0';         // finetune
      out += char{64};     // volume
      Put16(out, 0);       // loop start, words
      Put16(out, s.looped ? words : 1);  // loop length, words; 1: no loop
    } else {
      PutText(out, "", 22);
      Put16(out, 0);
      out += '\0';
      out += '\0';
      Put16(out, 0);
      Put16(out, 1);
    }
  }
  out += static_cast<char>(patterns.size());  // song length
  out += char{127};
  for (int i = 0; i < 128; ++i) out += static_cast<char>(i < static_cast<int>(patterns.size()) ? i : 0);
  out += "M.K.";
  for (const Pattern& p : patterns) {
    for (const Cell& c : p) {
      out += static_cast<char>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F));
      out += static_cast<char>(c.period & 0xFF);
      out += static_cast<char>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F));
      out += static_cast<char>(c.param & 0xFF);
    }
  }
  for (const Sample& s : samples) out.append(reinterpret_cast<const char*>(s.data.data()), s.data.size());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_mod <output.mod>\n");
    return 2;
  }
  const std::string bytes = Module();
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "%s: could not be written\n", argv[1]);
    return 1;
  }
  return 0;
}
