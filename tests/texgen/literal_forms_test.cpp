// Operations whose fast forms skip work, share tables or run several pixels at once, compared bit
// for bit with a literal reading of their formulas (one pixel at a time, every term computed where
// the formula puts it) over varied parameters, sizes and pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/runtime_random.h"
#include "texgen/filters.h"
#include "texgen/generators.h"
#include "texture_fixture.h"

namespace terra {
namespace {

using test::TextureFixture;

constexpr double D = 0.017453292519943295;  // pi / 180

inline int64_t TruncClamp(double v, int64_t S) {
  // The negated test also sends NaN to 0. Both bounds are checked before the cast because
  // converting a double that the integer cannot hold is undefined. With S = 64, -0.5 gives 0, 63.9
  // gives 63 and 70 gives 64, so the result can be S itself, one past the last index.
  if (!(v > 0)) return 0;
  if (v >= static_cast<double>(S)) return S;
  return static_cast<int64_t>(v);
}

// A picture with every byte varied, alpha included.
void FillPicture(TextureFixture& f, int layer, uint32_t seed) {
  uint32_t* l = f.Layer(layer);
  // The + 1 matters for seed 0: a xorshift state of zero stays zero and the picture would be
  // blank.
  uint32_t h = seed * 2654435761u + 1;
  for (int i = 0; i < f.S() * f.S(); ++i) {
    h ^= h << 13, h ^= h >> 17, h ^= h << 5;
    l[i] = h;
  }
}

// Runs op as command 1 over the picture in layer 0 and returns layer 1.
std::vector<uint32_t> RunFast(TextureFixture& f, int op, const std::vector<int32_t>& params) {
  // Parameters not given are zero, and params may hold seven at most. They should lie inside the
  // operation's sliders: RunCommand clamps them, whereas the literal forms take the raw values,
  // and the two would then compute different pictures.
  int32_t p[7] = {};
  for (size_t k = 0; k < params.size(); ++k) p[k] = params[k];
  f.ws->currentStep = 1;
  // RunCommand is called directly here, so the copy forward that a program run makes has to be
  // done by hand. Operations that keep alpha or leave some pixels alone depend on it.
  std::memcpy(f.Layer(1), f.Layer(0), size_t(f.S()) * f.S() * 4);
  EXPECT_EQ(RunCommand(*f.ws, op, p), CommandResult::Ran);
  return std::vector<uint32_t>(f.Layer(1), f.Layer(1) + f.S() * f.S());
}

// Returns a copy, so the picture stays available as the reference whatever later happens to the
// layers.
std::vector<uint32_t> Previous(TextureFixture& f) {
  return std::vector<uint32_t>(f.Layer(0), f.Layer(0) + f.S() * f.S());
}

// The first differing pixel, or -1.
int64_t FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  // Walks the length of a, so b must be at least as long; the callers pass two pictures of the
  // same size.
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return static_cast<int64_t>(i);
  return -1;
}

// ---- Cells: every cell over every pixel of its disc, the least shade kept -----------------------

void LiteralCells(std::vector<uint32_t>& L, int64_t S, const int32_t* p) {
  // Sharpness is given for a picture of 256 and scaled to the size: 32 becomes 128 at 64 and 8 at
  // 1024. The integer division is part of the definition.
  const int64_t sharp = int64_t{p[2]} * 256 / S;
  const int64_t cells = p[3] / 8;
  const double spread = static_cast<double>(int64_t{p[1]} * S / 256);
  const int64_t seedStep = int64_t{p[0]} + 1222;
  // The angle is cut to whole degrees before the sine. With seed 1 and k = 1 it is 1223 / 50 = 24
  // degrees, and a spread of 100 at size 256 moves the cell by about 40.7 pixels.
  auto coordinate = [&](int64_t k) { return spread * std::sin(static_cast<double>(k * seedStep / 50) * D); };
  // Starts white, since each cell can only lower a shade.
  for (uint32_t& px : L) px = (px & 0xFF000000u) | 0xFFFFFF;
  // At distance 8160 / sharp the product v reaches 8160, and 8160 >> 5 is 255, so a pixel farther
  // out could not become darker. For 10 and below the radius is simply the picture size.
  const int64_t R = sharp > 10 ? 8160 / sharp : S;
  const double Rd = static_cast<double>(R);
  for (int64_t i = 0; i < cells; ++i) {
    // Row and column come from one sequence four places apart, so the row offset of cell i + 4
    // equals the column offset of cell i.
    double cy = static_cast<double>(S / 2) - coordinate(i);
    double cx = static_cast<double>(S / 2) - coordinate(i + 4);
    // One correction is enough: the spread is less than S, so a centre lies less than S from the
    // middle. With S = 64 and a spread of 63 it falls between -31 and 95, and 95 - 63 = 32.
    if (cy > S - 1) cy -= S - 1;
    if (cy < 0) cy += S - 1;
    if (cx > S - 1) cx -= S - 1;
    if (cx < 0) cx += S - 1;
    for (int64_t y = TruncClamp(cy - Rd, S); y < TruncClamp(cy + Rd, S); ++y) {
      // The + 1 shifts the distance by one row and has no counterpart in dx. Dropping it would
      // move every disc down a row.
      const double t = static_cast<double>(y) - cy + 1;
      // The last row can have t beyond the radius because of that + 1. Without the lower bound of
      // 0 the root would be NaN, which cannot be cast to an integer.
      const int64_t w = static_cast<int64_t>(std::sqrt(std::max(0.0, Rd * Rd - t * t)));
      const int64_t xFirst = std::clamp<int64_t>(static_cast<int64_t>(cx - w) + 1, 0, S);
      // The column range includes its end, unlike the row range above, so it is capped at S - 1;
      // TruncClamp alone may return S.
      const int64_t xLast = std::min(TruncClamp(cx + w, S), S - 1);
      for (int64_t x = xFirst; x <= xLast; ++x) {
        const double dx = static_cast<double>(x) - cx;
        const int64_t v = static_cast<int64_t>(std::sqrt(dx * dx + t * t) * static_cast<double>(sharp));
        // Distance 10 at sharpness 32 gives v = 320 and shade 10. Where the radius is the whole
        // picture size the shade can pass 255 and start again at 0: at size 1024 and sharpness 8,
        // distance 1024 gives 8192 >> 5 = 256.
        const int64_t q = ((v % 65536) >> 5) % 256;
        uint32_t& px = L[x + y * S];
        // The three colour bytes are equal here, so the lowest one stands for the pixel and the
        // multiplication spreads the new shade over them again.
        const int64_t shade = std::min<int64_t>(px & 0xFF, q);
        px = (px & 0xFF000000u) | static_cast<uint32_t>(shade * 0x010101);
      }
    }
  }
}

TEST(LiteralForms, Cells) {
  struct Case {
    int size;
    std::vector<int32_t> p;  // seed, spread, sharpness, cells x8
  };
  std::vector<Case> cases;
  for (int32_t sharp : {0, 5, 10, 11, 12, 32, 33, 64, 100, 200, 255})
    for (int32_t cells : {0, 8, 64, 255})
      for (int32_t spread : {0, 37, 100, 255}) cases.push_back({64, {sharp % 7, spread, sharp, cells}});
  // At 256 sharpness is not scaled, so 10 and 11 fall on either side of the switch between the two
  // radius rules.
  for (int32_t seed : {0, 1, 2, 3, 4, 99, 255})
    for (int32_t sharp : {1, 10, 11, 32, 160}) cases.push_back({256, {seed, 100, sharp, 255}});
  cases.push_back({32, {5, 255, 255, 255}});
  cases.push_back({128, {9, 180, 20, 200}});
  cases.push_back({512, {1, 100, 32, 255}});
  // Shades that wrap (sharpness 0..10 after scaling to the size), at every lane width.
  cases.push_back({1024, {1, 100, 32, 255}});
  cases.push_back({64, {3, 100, 2, 255}});
  cases.push_back({128, {4, 77, 5, 64}});
  cases.push_back({32, {2, 255, 0, 40}});
  for (const Case& c : cases) for (int lanes : {32, 16, 0}) {
    // The narrower lanes are tried for scaled sharpness up to 10. A value of 2 at size 64 scales
    // to 8 and is run at each width; 32 at 256 stays 32 and is run at the widest alone.
    if (lanes != 32 && c.p[2] * 256 / c.size > 10) continue;
    SetFilterLaneLimit(lanes);
    TextureFixture f(c.size);
    FillPicture(f, 0, static_cast<uint32_t>(c.p[0] * 31 + c.p[2]));
    std::vector<uint32_t> want = Previous(f);
    LiteralCells(want, c.size, c.p.data());
    const std::vector<uint32_t> got = RunFast(f, kOpCells, c.p);
    // The limit outlives the fixture, so it is put back before the comparison can report anything.
    SetFilterLaneLimit(32);
    EXPECT_EQ(FirstDifference(got, want), -1) << "lanes " << lanes << " size " << c.size << " p " << c.p[0]
                                               << "," << c.p[1] << "," << c.p[2] << "," << c.p[3];
  }
}

// ---- Clouds: the whole noise table drawn, every octave interpolated per pixel --------------------

void LiteralClouds(std::vector<uint32_t>& L, int S, const int32_t* p) {
  for (uint32_t& px : L) px &= 0xFF000000u;
  // Seed 1 is replaced by 255, so the parameters 1 and 255 draw the same noise.
  srand_rt(p[1] == 1 ? 255 : static_cast<uint32_t>(p[1]));
  const int64_t tableBytes = (int64_t{S} + 256) * (int64_t{S} + 256);
  std::vector<uint8_t> noise(static_cast<size_t>(tableBytes));
  // The whole table is drawn before the early return below, because the random state left behind
  // is part of the result. At size 64 that is 320 * 320 = 102400 draws, even for a detail of 0.
  for (int64_t i = 0; i < tableBytes; ++i) noise[i] = static_cast<uint8_t>((rand_rt() + 47) % 256);
  const double E = p[2];
  // A detail of 0 or 1 leaves the picture black with its alpha kept, and the division by E is
  // never reached.
  if (E <= 1) return;
  const int h = S / 2;
  const int64_t scale = 2 * int64_t{p[0]} + 16;
  for (int y = 0; y < S; ++y) {
    for (int x = 0; x < S; ++x) {
      double sum = 0;
      // Octaves double k until 2 * k reaches the detail: for 64 they are 1, 2, 4, 8, 16 and 32. A
      // detail of 2 gives the first one alone.
      for (int64_t k = 1;; k *= 2) {
        // H magnifies the noise about the centre. The floor of 1 keeps the step between
        // neighbouring pixels at one table entry or less, which also bounds how far U and V can
        // run past the picture.
        const double H = std::max(1.0, static_cast<double>(k * scale) / E);
        // The position is rounded to single precision before it is split. Keeping it in double
        // could change the integer part near a whole number and so pick another noise byte.
        const float U = static_cast<float>((x - h) / H + h + static_cast<double>(k));
        const float V = static_cast<float>((y - h) / H + h + static_cast<double>(k));
        const int32_t iu = static_cast<int32_t>(U), iv = static_cast<int32_t>(V);
        const double gu = U - static_cast<float>(iu), gv = V - static_cast<float>(iv);
        // Noise rows are S bytes apart although the table has room for S + 256 per side. A column
        // of S or more therefore runs on into the following rows, and the extra room covers the
        // largest offsets.
        const uint8_t* n0 = noise.data() + int64_t{iv} * S + iu;
        const uint8_t* n1 = n0 + S;
        // Each horizontal blend is cut to an integer before the vertical one, which is cut again.
        // Noise 10 and 13 halfway apart give 11, not 11.5; carrying the fraction on would change
        // later digits.
        const int64_t A = static_cast<int64_t>(n0[0] * (1 - gu) + n0[1] * gu) % 256;
        const int64_t B = static_cast<int64_t>(n1[0] * (1 - gu) + n1[1] * gu) % 256;
        const int64_t Q = static_cast<int64_t>(A * (1 - gv) + B * gv);
        // The weights k + 2 add up to more than E: for a detail of 64 they are 3 + 4 + 6 + 10 + 18
        // + 34 = 75. Bright noise can thus exceed 255, hence the limit after the loop.
        sum = sum + static_cast<double>(Q * (k + 2)) / E;
        if (!(2 * k < E)) break;
      }
      const uint32_t v = static_cast<uint32_t>(std::min<int64_t>(static_cast<int64_t>(sum), 255));
      L[x + int64_t{y} * S] = (L[x + int64_t{y} * S] & 0xFF000000u) | v * 0x010101u;
    }
  }
}

TEST(LiteralForms, CloudsAndTheRandomStateTheyLeave) {
  struct Case {
    int size;
    std::vector<int32_t> p;  // scale, seed, detail
  };
  std::vector<Case> cases;
  for (int32_t detail : {0, 1, 2, 3, 5, 48, 64, 200, 255})
    for (int32_t scale : {0, 40, 80, 255}) cases.push_back({64, {scale, detail % 9, detail}});
  for (int32_t seed : {0, 1, 3, 7, 255}) cases.push_back({256, {40, seed, 64}});
  cases.push_back({32, {255, 2, 255}});
  cases.push_back({128, {80, 3, 48}});
  cases.push_back({512, {10, 9, 130}});
  for (const Case& c : cases) {
    TextureFixture f(c.size);
    FillPicture(f, 0, static_cast<uint32_t>(c.p[0] + c.p[2]));
    std::vector<uint32_t> want = Previous(f);
    LiteralClouds(want, c.size, c.p.data());
    // Taken after the literal form has drawn its table. The state is then set to an unrelated
    // value, so Clouds has to seed the generator itself and finish after the same number of draws.
    const uint32_t wantState = ProcessRandom().state;
    ProcessRandom().state = 4242;
    const std::vector<uint32_t> got = RunFast(f, kOpClouds, c.p);
    const std::string what = "size " + std::to_string(c.size) + " p " + std::to_string(c.p[0]) + "," +
                             std::to_string(c.p[1]) + "," + std::to_string(c.p[2]);
    EXPECT_EQ(FirstDifference(got, want), -1) << what;
    EXPECT_EQ(ProcessRandom().state, wantState) << what;
  }
}

// ---- PShift and RadialPShift: each byte displaced by its own value, then saturated --------------

inline uint32_t LiteralSaturate(int64_t b, int64_t g, int64_t r, int64_t sat) {
  // 765 is 3 * 255, so this is the mean of the channels times the unsaturated share, in one
  // division. Bytes 30, 60, 90 at saturation 128 give grey 180 * 127 / 765 = 29 and then 44, 59
  // and 74. Grey is at most 255 - sat and the coloured part at most sat, so the sum fits a byte.
  const int64_t grey = (b + g + r) * (255 - sat) / 765;
  return (static_cast<uint32_t>(grey + sat * b / 255) & 0xFF) |
         ((static_cast<uint32_t>(grey + sat * g / 255) & 0xFF) << 8) |
         ((static_cast<uint32_t>(grey + sat * r / 255) & 0xFF) << 16);
}

// P followed by L, as in the layer stack: reads past P's end see L as already written.
std::vector<uint32_t> LiteralPShift(const std::vector<uint32_t>& P, int64_t S, const int32_t* p) {
  const int64_t count = S * S;
  std::vector<uint32_t> both(P);
  both.insert(both.end(), P.begin(), P.end());
  // A shift is at most 255 * S / 256, and a byte of 255 multiplies it by nearly 4. A read thus
  // lies less than four rows ahead of n, inside the two pictures joined here.
  const int64_t sb = int64_t{p[0]} * S / 256, sg = int64_t{p[1]} * S / 256, sr = int64_t{p[2]} * S / 256;
  // Increasing order is part of the definition: the last rows of P read the first rows of L, which
  // must already hold their new values.
  for (int64_t n = 0; n < count; ++n) {
    const uint32_t px = both[n];
    // The displacement counts pixels in the flat array, so it runs on from the end of one row into
    // the next.
    const int64_t b = both[n + (px & 0xFF) * sb / 64] & 0xFF;
    const int64_t g = (both[n + ((px >> 8) & 0xFF) * sg / 64] >> 8) & 0xFF;
    const int64_t r = (both[n + ((px >> 16) & 0xFF) * sr / 64] >> 16) & 0xFF;
    uint32_t& out = both[count + n];
    out = (out & 0xFF000000u) | LiteralSaturate(b, g, r, p[3]);
  }
  return std::vector<uint32_t>(both.begin() + count, both.end());
}

std::vector<uint32_t> LiteralRadialPShift(const std::vector<uint32_t>& P, int64_t S, const int32_t* p) {
  // Writes go to a copy and reads to P, so the order of pixels does not matter here, unlike in
  // PShift.
  std::vector<uint32_t> L(P);
  const int64_t m = S / 2;
  const int64_t zoom[3] = {int64_t{p[0]} * S / 256, int64_t{p[1]} * S / 256, int64_t{p[2]} * S / 256};
  auto clampIndex = [S](int64_t v) { return std::clamp<int64_t>(v, 0, S - 1); };
  for (int64_t y = 0; y < S; ++y)
    for (int64_t x = 0; x < S; ++x) {
      const uint32_t px = P[x + y * S];
      int64_t v[3];
      for (int ch = 0; ch < 3; ++ch) {
        // q is a scale in 65536ths and at least 65536, so the source point moves towards the
        // centre or stays. Byte 255 with zoom 255 gives 130561, and a pixel 100 columns from the
        // centre reads the one 6553600 / 130561 = 50 columns away.
        const int64_t q = ((px >> (8 * ch)) & 0xFF) * zoom[ch] + 65536;
        const int64_t col = clampIndex(m + (x - m) * 65536 / q), row = clampIndex(m + (y - m) * 65536 / q);
        v[ch] = (P[col + row * S] >> (8 * ch)) & 0xFF;
      }
      L[x + y * S] = (px & 0xFF000000u) | LiteralSaturate(v[0], v[1], v[2], p[3]);
    }
  return L;
}

// PShift's AVX2 blocks take the saturation's integer quotients as truncated single-precision
// quotients; that holds for every sum and every saturation they are used for.
TEST(LiteralForms, PShiftSinglePrecisionQuotients) {
  volatile float d765 = 765.0f, d255 = 255.0f;  // kept from being folded at compile time
  int64_t wrong = 0;
  for (int sat = 0; sat < 256; ++sat) {
    for (int sum = 0; sum < 766; ++sum) {
      // The largest product is 765 * 255 = 195075, which single precision holds exactly, so only
      // the division rounds. Every sum and saturation is tried, because one quotient rounded up to
      // a whole number would be enough to change a pixel.
      const int a = sum * (255 - sat);
      wrong += static_cast<int>(static_cast<float>(a) / d765) != a / 765;
    }
    for (int v = 0; v < 256; ++v) wrong += static_cast<int>(static_cast<float>(sat * v) / d255) != sat * v / 255;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(LiteralForms, PShiftAndRadialPShift) {
  const std::vector<std::vector<int32_t>> params = {
      {16, 16, 16, 128}, {0, 0, 0, 0}, {255, 255, 255, 255}, {1, 64, 200, 30}, {8, 16, 24, 160}, {255, 0, 7, 255},
      {30, 90, 30, 100}, {5, 77, 77, 200}};
  for (int size : {32, 64, 256})
    for (const auto& p : params) {
      TextureFixture f(size);
      FillPicture(f, 0, static_cast<uint32_t>(size + p[0] + p[3]));
      // One reference serves the three runs below. RunFast renews layer 1 from layer 0 each time,
      // so the operations must leave layer 0 as it was filled.
      const std::vector<uint32_t> P = Previous(f);
      f.ws->currentStep = 1;
      EXPECT_EQ(FirstDifference(RunFast(f, kOpPShift, p), LiteralPShift(P, size, p.data())), -1)
          << "PShift size " << size << " p " << p[0] << "," << p[1] << "," << p[2] << "," << p[3];
      // One pixel at a time as well as in AVX2 blocks.
      SetFilterLaneLimit(0);
      const std::vector<uint32_t> one = RunFast(f, kOpPShift, p);
      SetFilterLaneLimit(32);
      EXPECT_EQ(FirstDifference(one, LiteralPShift(P, size, p.data())), -1)
          << "PShift lanes 0 size " << size << " p " << p[0] << "," << p[1] << "," << p[2] << "," << p[3];
      EXPECT_EQ(FirstDifference(RunFast(f, kOpRadialPShift, p), LiteralRadialPShift(P, size, p.data())), -1)
          << "RadialPShift size " << size << " p " << p[0] << "," << p[1] << "," << p[2] << "," << p[3];
    }
}

// ---- Tiling: the rolled picture turned by each angle step, summed or maximised per byte ----------

std::vector<uint32_t> LiteralTiling(const std::vector<uint32_t>& P, int S, const int32_t* p) {
  // The roll (mirror 0), as Roll computes it.
  auto wrap = [](int64_t v, int64_t n) { return ((v % n) + n) % n; };
  // Parameters 255 and 127 mean no roll: 256 * S / 256 wraps to 0, and S - S / 2 - S * 128 / 256
  // is 0 as well.
  const int64_t ox = wrap((int64_t{p[0]} + 1) * S / 256, S);
  const int64_t oy = wrap(2 * (S - S / 2 - S * (int64_t{p[1]} + 1) / 256), S);
  std::vector<uint32_t> L(P);
  for (int64_t y = 0; y < S; ++y)
    for (int64_t x = 0; x < S; ++x) {
      const uint32_t src = P[(x + ox) % S + ((y + oy) % S) * S];
      L[x + y * S] = (L[x + y * S] & 0xFF000000u) | (src & 0x00FFFFFFu);
    }
  std::vector<uint32_t> acc(L.size());
  // The sum or maximum starts from black colour bytes with the alpha of the rolled picture, which
  // is the previous layer's alpha in its place.
  for (size_t i = 0; i < L.size(); ++i) acc[i] = L[i] & 0xFF000000u;
  // The floor of 15 degrees limits the work to 24 turns and keeps the loop from standing still at
  // parameter 0. Parameter 64 gives 90 degrees and four turns; 255 gives 358 and two.
  const int64_t step = std::max<int64_t>(15, int64_t{p[2]} * 360 / 256);
  const int g = S / 2;
  for (int64_t e = 0; e < 360; e += step) {
    const double ce = std::cos(e * D), se = std::sin(e * D);
    for (int y = 0; y < S; ++y)
      for (int x = 0; x < S; ++x) {
        // The order of the additions matters for the last bit. Regrouping these terms can move a
        // point across a pixel boundary and change the sample.
        const double mx = (g + (x - g) * ce) - (y - g) * se;
        const double my = (g + (x - g) * se) + (y - g) * ce;
        uint32_t sample = 0;
        // Zero itself is excluded, so at angle 0 the first row and the first column sample
        // nothing.
        if (mx > 0 && mx < S && my > 0 && my < S)
          sample = L[static_cast<int64_t>(mx) + static_cast<int64_t>(my) * S];
        uint32_t& a = acc[x + int64_t{y} * S];
        uint32_t out = p[3] == 0 ? 0 : (a & 0xFF000000u);
        // Mode 0 adds all four bytes, alpha included, and stops at 255. The other mode takes the
        // larger of each colour byte and leaves alpha alone.
        for (int sh = 0; sh < (p[3] == 0 ? 32 : 24); sh += 8) {
          const uint32_t u = (a >> sh) & 0xFF, v = (sample >> sh) & 0xFF;
          out |= (p[3] == 0 ? std::min(u + v, 255u) : std::max(u, v)) << sh;
        }
        a = out;
      }
  }
  return acc;
}

TEST(LiteralForms, Tiling) {
  const std::vector<std::vector<int32_t>> params = {
      {255, 127, 64, 1}, {255, 127, 64, 0}, {0, 0, 0, 1}, {10, 200, 11, 0}, {128, 5, 255, 1}, {77, 33, 30, 0}};
  // At every lane width (AVX2 runs of eight, SSE2 pairs, one pixel at a time).
  for (int lanes : {32, 16, 0})
    for (int size : {32, 128, 256})
      for (const auto& p : params) {
        TextureFixture f(size);
        FillPicture(f, 0, static_cast<uint32_t>(size * 3 + p[2]));
        const std::vector<uint32_t> P = Previous(f);
        SetFilterLaneLimit(lanes);
        const std::vector<uint32_t> got = RunFast(f, kOpTiling, p);
        SetFilterLaneLimit(32);
        EXPECT_EQ(FirstDifference(got, LiteralTiling(P, size, p.data())), -1)
            << "lanes " << lanes << " size " << size << " p " << p[0] << "," << p[1] << "," << p[2] << "," << p[3];
      }
}

// ---- AdjustColor: the hue weights, then each channel's weighted sum scaled in reals ---------------

std::vector<uint32_t> LiteralAdjustColor(std::vector<uint32_t> L, const int32_t* p) {
  // A trapezoid over the hue: it rises in steps of 6 from 0 at 42 to 246 at 83, stays at 255 up to
  // 167, and falls from 252 at 168 to 6 at 209.
  auto weight = [](int64_t k) -> int64_t {
    if (k <= 41) return 0;
    if (k <= 83) return 6 * (k - 42);
    if (k <= 167) return 255;
    if (k <= 209) return 252 - 6 * (k - 168);
    return 0;
  };
  const int64_t i = 255 - int64_t{p[0]};
  // The three weights are read a third of the range apart, and the wrap subtracts 255, not 256.
  // Hue 30 gives i = 225, then 310 - 255 = 55 and 395 - 255 = 140, so the weights are 0, 78 and
  // 255.
  int64_t i2 = static_cast<int64_t>(static_cast<double>(i) + 85.33333333333333);
  if (i2 >= 256) i2 -= 255;
  int64_t i3 = static_cast<int64_t>(static_cast<double>(i) + 170.66666666666666);
  if (i3 >= 256) i3 -= 255;
  const int64_t w1 = weight(i), w2 = weight(i2), w3 = weight(i3);
  // Parameter 128 adds nothing and 64 scales by 1, since cc is divided by 256 below. The case {0,
  // 128, 64} thus shows the weighted sums over 504 alone.
  const double bb = 2.0 * p[1] - 256, cc = 4.0 * p[2];
  auto adjust = [&](int64_t w) -> uint32_t {
    const double v = (static_cast<double>(w) / 504 + bb) * cc / 256;
    // The limits come before the cast, because converting a negative or too large double to an
    // unsigned integer is undefined.
    return v > 255 ? 255 : v < 0 ? 0 : static_cast<uint32_t>(v);
  };
  for (uint32_t& px : L) {
    // The three sums use the same weights in rotation: each output channel weighs its own input by
    // w1, so a hue change turns the colours round among the channels.
    const int64_t B = px & 0xFF, G = (px >> 8) & 0xFF, R = (px >> 16) & 0xFF;
    px = (px & 0xFF000000u) | (adjust(B * w3 + G * w2 + R * w1) << 16) | (adjust(R * w3 + B * w2 + G * w1) << 8) |
         adjust(G * w3 + R * w2 + B * w1);
  }
  return L;
}

TEST(LiteralForms, AdjustColor) {
  std::vector<std::vector<int32_t>> params = {{30, 140, 70}, {0, 128, 64}, {255, 255, 255}, {0, 0, 0}, {128, 0, 255}};
  for (int32_t hue = 0; hue < 256; hue += 17) params.push_back({hue, (hue * 7) % 256, (hue * 13) % 256});
  // At every lane width (AVX2 gathers from the table, SSE2 pairs, one pixel at a time).
  for (int lanes : {32, 16, 0})
    for (int size : {32, 128})
      for (const auto& p : params) {
        TextureFixture f(size);
        FillPicture(f, 0, static_cast<uint32_t>(size + p[0]));
        const std::vector<uint32_t> P = Previous(f);
        SetFilterLaneLimit(lanes);
        const std::vector<uint32_t> got = RunFast(f, kOpAdjustColor, p);
        SetFilterLaneLimit(32);
        EXPECT_EQ(FirstDifference(got, LiteralAdjustColor(P, p.data())), -1)
            << "lanes " << lanes << " size " << size << " p " << p[0] << "," << p[1] << "," << p[2];
      }
}

// ---- SinDistort: each pixel fetched from a row and column moved by two sine waves --------------

std::vector<uint32_t> LiteralSinDistort(const std::vector<uint32_t>& P, int64_t S, const int32_t* p) {
  std::vector<uint32_t> L(P);
  auto wrap = [S](int64_t v) { return ((v % S) + S) % S; };
  // Frequencies grow and amplitudes shrink with a smaller picture, so the distortion keeps its
  // look. A frequency of 32 spans 32 * 256 = 8192 units of k across the width at size 256, and 256
  // * 32 = 8192 at size 32.
  const int64_t f = int64_t{p[1]} * 256 / S, g = int64_t{p[3]} * 256 / S;
  const int64_t ax = int64_t{p[0]} * S / 256, ay = int64_t{p[2]} * S / 256;
  constexpr double k = 0.000545138888888889;
  for (int64_t y = 0; y < S; ++y)
    for (int64_t x = 0; x < S; ++x) {
      const int64_t m = static_cast<int64_t>(std::trunc(static_cast<double>(ay) * std::sin(static_cast<double>(y * g) * k)));
      // The row is cut after y has been added, the column offset above before x is. The two differ
      // for negative offsets: trunc(5 - 0.5) is 4, while 5 + trunc(-0.5) is 5.
      const double r = std::trunc(y + static_cast<double>(ax) * std::sin(static_cast<double>(x * f) * k));
      // Positions outside the picture come in again at the opposite edge. The remainder of a
      // negative number is negative in C++, so wrap adds S and reduces again: -3 at S = 32 becomes
      // 29.
      const uint32_t src = P[wrap(m + x) + wrap(static_cast<int64_t>(r)) * S];
      L[x + y * S] = (L[x + y * S] & 0xFF000000u) | (src & 0x00FFFFFFu);
    }
  return L;
}

TEST(LiteralForms, SinDistort) {
  const std::vector<std::vector<int32_t>> params = {
      {16, 32, 16, 32}, {0, 0, 0, 0}, {255, 255, 255, 255}, {200, 3, 7, 250}, {1, 128, 255, 1}};
  // At every lane width (AVX2 rows, one pixel at a time).
  for (int lanes : {32, 0})
    for (int size : {32, 128, 256})
      for (const auto& p : params) {
        TextureFixture f(size);
        FillPicture(f, 0, static_cast<uint32_t>(size + p[1]));
        const std::vector<uint32_t> P = Previous(f);
        SetFilterLaneLimit(lanes);
        const std::vector<uint32_t> got = RunFast(f, kOpSinDistort, p);
        SetFilterLaneLimit(32);
        EXPECT_EQ(FirstDifference(got, LiteralSinDistort(P, size, p.data())), -1)
            << "lanes " << lanes << " size " << size << " p " << p[0] << "," << p[1] << "," << p[2] << "," << p[3];
      }
}

// ---- Lenz: pixels within the radius fetched from a point pushed out or pulled in ------------------

std::vector<uint32_t> LiteralLenz(const std::vector<uint32_t>& P, int64_t S, const int32_t* p) {
  // Starts as a copy, because pixels beyond the radius and those whose source falls outside the
  // picture keep their old value.
  std::vector<uint32_t> L(P);
  const int64_t cx = int64_t{p[0]} * S / 256, cy = int64_t{p[1]} * S / 256;
  // Parameter 128 gives 0 and so no displacement, 192 gives 2 and 0 gives -4.
  const double g = (4.0 * p[2] - 512) / 128;
  // The radius divides below, so it must not be 0, as it would be for parameter 0.
  const int64_t R = std::max<int64_t>(1, int64_t{p[3]} * S / 256);
  for (int64_t y = 0; y < S; ++y)
    for (int64_t x = 0; x < S; ++x) {
      const double dx = static_cast<double>(x - cx), dy = static_cast<double>(y - cy);
      const double l = std::sqrt(dx * dx + dy * dy);
      if (l > R) continue;
      // The factor is 1 at the rim, which joins the lens to its surroundings without a step, and g
      // + 1 at the centre. With g = 2 it is 2 halfway in; with g = -4 it turns negative near the
      // centre, where the source lies on the opposite side.
      const double v = (R - l) * g / R + 1;
      const double sx = dx * v + cx, sy = dy * v + cy;
      if (sx >= 0 && sx < S && sy >= 0 && sy < S) {
        const uint32_t src = P[static_cast<int64_t>(sx) + static_cast<int64_t>(sy) * S];
        L[x + y * S] = (L[x + y * S] & 0xFF000000u) | (src & 0x00FFFFFFu);
      }
    }
  return L;
}

TEST(LiteralForms, Lenz) {
  const std::vector<std::vector<int32_t>> params = {
      {128, 128, 192, 96}, {0, 0, 255, 255}, {255, 10, 0, 40}, {128, 128, 128, 0}, {37, 200, 64, 255}};
  // At both lane widths (AVX2 quads, SSE2 pairs).
  for (int lanes : {32, 16})
    for (int size : {32, 128, 256})
      for (const auto& p : params) {
        TextureFixture f(size);
        FillPicture(f, 0, static_cast<uint32_t>(size + p[2]));
        const std::vector<uint32_t> P = Previous(f);
        SetFilterLaneLimit(lanes);
        const std::vector<uint32_t> got = RunFast(f, kOpLenz, p);
        SetFilterLaneLimit(32);
        EXPECT_EQ(FirstDifference(got, LiteralLenz(P, size, p.data())), -1)
            << "lanes " << lanes << " size " << size << " p " << p[0] << "," << p[1] << "," << p[2] << "," << p[3];
      }
}

// ---- RadialBlur: each pass averages every pixel with the neighbours of its point nearer the centre --

std::vector<uint32_t> LiteralRadialBlur(std::vector<uint32_t> L, int64_t S, const int32_t* p) {
  const int64_t ctr = S / 2;
  // Parameter 0 gives 1, so each pixel uses its own neighbours; 255 gives 0, and the whole picture
  // uses those of the centre.
  const double f = (255 - int64_t{p[1]}) / 255.0;
  // The extra row of zeros is what a point in the last row finds below it. Points in row 0 are
  // skipped, so no row is needed above.
  std::vector<uint32_t> Z(static_cast<size_t>(S * S + S), 0);
  for (int pass = 0; pass < p[0]; ++pass) {
    // Each pass reads a snapshot of the one before, so pixels already written do not feed into the
    // same pass. The zero row behind the picture stays untouched.
    std::copy(L.begin(), L.end(), Z.begin());
    for (int64_t y = 0; y < S; ++y)
      for (int64_t x = 0; x < S; ++x) {
        const double vx = ctr + (x - ctr) * f, vy = ctr + (y - ctr) * f;
        // Pixels whose point lies in the first row or column keep their value from the previous
        // pass.
        if (!(vx >= 1 && vx < S && vy >= 1 && vy < S)) continue;
        const int64_t m = static_cast<int64_t>(vx) + static_cast<int64_t>(vy) * S;
        const uint32_t a = Z[m + S], b = Z[m - S], l = Z[m - 1], r = Z[m + 1], self = Z[x + y * S];
        uint32_t v = self & 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8) {
          // The pixel itself counts four times and the four neighbours once each, 8 in all, so the
          // shift by 3 is the mean and cannot exceed 255. The neighbours are those of point m, not
          // of the pixel.
          const uint32_t sum = ((a >> sh) & 0xFF) + ((b >> sh) & 0xFF) + 4 * ((self >> sh) & 0xFF) +
                               ((l >> sh) & 0xFF) + ((r >> sh) & 0xFF);
          v |= (sum >> 3) << sh;
        }
        L[x + y * S] = v;
      }
  }
  return L;
}

TEST(LiteralForms, RadialBlur) {
  const std::vector<std::vector<int32_t>> params = {{1, 16}, {4, 16}, {2, 0}, {3, 255}, {1, 200}, {0, 50}};
  for (int size : {32, 128, 256})
    for (const auto& p : params) {
      TextureFixture f(size);
      FillPicture(f, 0, static_cast<uint32_t>(size + p[1]));
      // The two arguments may be evaluated in either order, which relies on the operation leaving
      // layer 0 alone.
      EXPECT_EQ(FirstDifference(RunFast(f, kOpRadialBlur, p), LiteralRadialBlur(Previous(f), size, p.data())), -1)
          << "size " << size << " p " << p[0] << "," << p[1];
    }
}

// Restores the widest lanes whatever way a test leaves.
struct LaneLimit {
  explicit LaneLimit(int bytes) { SetFilterLaneLimit(bytes); }
  ~LaneLimit() { SetFilterLaneLimit(32); }
};

// ---- RotorZoom: the source position stepped along each row, one pixel after another -------------

std::vector<uint32_t> LiteralRotorZoom(const std::vector<uint32_t>& P, int64_t S, const int32_t* p) {
  // K differs from D in the fifth decimal. Using one for the other would move the sample points.
  constexpr double K = 0.017444444444444446;
  std::vector<uint32_t> L(P);
  const int64_t h = S / 2;
  const int64_t t1 = -(255 - int64_t{p[0]}) * S / 256, t2 = -(255 - int64_t{p[1]}) * S / 256;
  // At size 256 with the first parameter 128, t1 is -127 and -h - t1 is -1; a zoom of 80 makes
  // that -1.25, which is cut to -1 before it is rotated.
  const double u = std::trunc(static_cast<double>(-h - t1) * p[3] / 64);
  const double v = std::trunc(static_cast<double>(-h - t2) * p[3] / 64);
  // Parameter 32 is 45 degrees, and 256 would be a full turn. At 32 theta2 is 0 and the row offset
  // has no sine part.
  const double a = p[2] * 1.40625, theta = a * K, theta2 = (a - 45) * K;
  const double cosT = std::cos(theta), sinT = std::sin(theta);
  const double dx = p[3] * cosT / 64, dy = p[3] * sinT / 64;
  double rowX = h + 0.0109375 * S * p[3] * std::sin(theta2) + u * cosT - v * sinT;
  double rowY = h - 0.0109375 * S * p[3] * std::cos(theta2) + u * sinT + v * cosT;
  // Positions are reached by repeated addition, and the rounding errors that gather are part of
  // the definition. Computing rowX + x * dx would round differently and could pick a neighbouring
  // pixel. Rows advance by (-dy, dx), at right angles to the step along a row.
  for (int64_t y = 0; y < S; ++y) {
    double X = rowX, Y = rowY;
    for (int64_t x = 0; x < S; ++x) {
      // The stretch is applied to the running position, not to the step; 64 leaves it as it is.
      const double sx = p[4] * X / 64, sy = p[5] * Y / 64;
      uint32_t& px = L[x + y * S];
      // Pixels whose source lies outside the picture turn black but keep their alpha, where
      // SinDistort would wrap round.
      if (sx >= 0 && sx < S && sy >= 0 && sy < S)
        px = (px & 0xFF000000u) | (P[static_cast<int64_t>(sx) + static_cast<int64_t>(sy) * S] & 0x00FFFFFFu);
      else
        px &= 0xFF000000u;
      X += dx;
      Y += dy;
    }
    rowX -= dy;
    rowY += dx;
  }
  return L;
}

TEST(LiteralForms, RotorZoom) {
  const std::vector<std::vector<int32_t>> params = {{128, 128, 32, 80, 64, 64}, {128, 128, 0, 64, 64, 64},
                                                    {0, 255, 255, 255, 255, 1},  {77, 13, 100, 3, 200, 90},
                                                    {255, 0, 64, 0, 0, 255},     {128, 128, 32, 80, 64, 65},
                                                    // each quarter of the turn, long steps, edges near block starts
                                                    {128, 128, 96, 200, 64, 64}, {128, 128, 160, 37, 64, 64},
                                                    {100, 150, 224, 255, 130, 20}, {128, 128, 64, 64, 64, 64},
                                                    {3, 250, 17, 140, 64, 64},
                                                    // thin strips whose rows' runs do not overlap
                                                    {128, 128, 50, 255, 255, 64}, {128, 128, 50, 255, 255, 255},
                                                    {128, 128, 210, 255, 255, 40}};
  for (int lanes : {32, 16, 0}) {
    LaneLimit limit(lanes);
    for (int size : {32, 128, 256})
      for (const auto& p : params) {
        TextureFixture f(size);
        FillPicture(f, 0, static_cast<uint32_t>(size + p[2]));
        const std::vector<uint32_t> P = Previous(f);
        EXPECT_EQ(FirstDifference(RunFast(f, kOpRotorZoom, p), LiteralRotorZoom(P, size, p.data())), -1)
            << "lanes " << lanes << " size " << size << " p " << p[0] << "," << p[1] << "," << p[2] << "," << p[3]
            << "," << p[4] << "," << p[5];
      }
  }
}

// ---- Mandelbrot and Julia: one pixel's escape loop at a time, at every lane width ---------------

std::vector<uint32_t> LiteralMandelbrot(std::vector<uint32_t> L, int S, const int32_t* p) {
  const double x0 = p[0] * 10 * 0.000125 - 0.777;
  const double y0 = p[2] * 10 * 0.000125 - 0.777;
  // The step is narrowed to single precision before it is added up. A width parameter of 100
  // covers 0.125, or 0.125 / S per pixel.
  const float dx = static_cast<float>(p[1] * 10 * 0.000125 / S);
  const float dy = static_cast<float>(p[3] * 10 * 0.000125 / S);
  std::vector<float> column(S), row(S);
  // Rows add up in double and are narrowed one by one, while columns add up in single precision.
  // The two axes therefore round differently, and swapping the types would change counts along the
  // edges of the set.
  double accY = y0;
  float accX = static_cast<float>(x0);
  for (int i = 0; i < S; ++i) {
    row[i] = static_cast<float>(accY);
    accY += dy;
    column[i] = accX;
    accX += dx;
  }
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      uint32_t& px = L[x + int64_t{y} * S];
      // The count comes from the one-pixel function that the texgen headers declare. The test thus
      // holds the wide lanes and the coordinates to that function and does not check its escape
      // loop independently.
      px = (px & 0xFF000000u) | MandelbrotCount(column[x], row[y]) * 0x010101u;
    }
  return L;
}

std::vector<uint32_t> LiteralJulia(std::vector<uint32_t> L, int S, const int32_t* p) {
  // Parameter 320 gives -0.8 and -62 gives 0.155.
  const float cr = static_cast<float>(-p[0] * 20 * 0.000125);
  const float ci = static_cast<float>(-p[1] * 20 * 0.000125);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      uint32_t& px = L[x + int64_t{y} * S];
      // Divided in double and then narrowed, so each coordinate is rounded on its own and no error
      // builds up along a row.
      const float zr = static_cast<float>(static_cast<double>(x) / S);
      const float zi = static_cast<float>(static_cast<double>(y) / S);
      px = (px & 0xFF000000u) | JuliaShade(zr, zi, cr, ci) * 0x010101u;
    }
  return L;
}

TEST(LiteralForms, MandelbrotAndJuliaAtEveryLaneWidth) {
  struct Case {
    int op, size;
    std::vector<int32_t> p;
  };
  const Case cases[] = {
      {kOpMandelbrot, 256, {0, 100, 540, 100}},    {kOpMandelbrot, 64, {-1000, 2048, -400, 2048}},
      {kOpMandelbrot, 128, {-2048, 2048, -2048, 2048}}, {kOpMandelbrot, 32, {500, 1, 600, 1}},
      {kOpMandelbrot, 128, {-300, 40, 700, 300}},   {kOpJulia, 256, {320, -62}},
      {kOpJulia, 64, {0, 0}},                       {kOpJulia, 128, {-1024, 1024}},
      {kOpJulia, 32, {1024, -1024}},                {kOpJulia, 128, {600, 300}},
  };
  for (int lanes : {32, 16, 0}) {
    LaneLimit limit(lanes);
    for (const Case& c : cases) {
      TextureFixture f(c.size);
      FillPicture(f, 0, 7);
      const std::vector<uint32_t> want = c.op == kOpMandelbrot ? LiteralMandelbrot(Previous(f), c.size, c.p.data())
                                                               : LiteralJulia(Previous(f), c.size, c.p.data());
      const std::vector<uint32_t> got = RunFast(f, c.op, c.p);
      EXPECT_EQ(FirstDifference(got, want), -1)
          << OperationEntry(c.op).name << " lanes " << lanes << " size " << c.size << " p " << c.p[0] << "," << c.p[1];
    }
  }
}

// ---- Emboss: each colour byte the integer root of its two 3 x 3 gradients squared and summed ----

std::vector<uint32_t> LiteralEmboss(const std::vector<uint32_t>& P, int64_t S) {
  std::vector<uint32_t> L(P.size());
  auto at = [&](int64_t x, int64_t y, int s) -> int64_t {
    // Coordinates beyond an edge take the nearest pixel inside, so border pixels see their own row
    // or column repeated.
    x = std::clamp<int64_t>(x, 0, S - 1), y = std::clamp<int64_t>(y, 0, S - 1);
    return (P[x + y * S] >> s) & 0xFF;
  };
  for (int64_t y = 0; y < S; ++y)
    for (int64_t x = 0; x < S; ++x) {
      uint32_t v = P[x + y * S] & 0xFF000000u;
      for (int s = 0; s < 24; s += 8) {
        // The 128 is added to each gradient before squaring, so a flat area is not black: both
        // gradients are 128 and the root of 32768 gives 181.
        const int64_t gx = at(x + 1, y - 1, s) + at(x + 1, y, s) + at(x + 1, y + 1, s) - at(x - 1, y + 1, s) -
                           at(x - 1, y, s) - at(x - 1, y - 1, s) + 128;
        const int64_t gy = at(x - 1, y + 1, s) + at(x, y + 1, s) + at(x + 1, y + 1, s) - at(x + 1, y - 1, s) -
                           at(x, y - 1, s) - at(x - 1, y - 1, s) + 128;
        // The root is cut, not rounded, and reaches far beyond a byte, since a gradient can be as
        // large as 3 * 255 + 128 = 893.
        const int64_t root = static_cast<int64_t>(std::sqrt(static_cast<double>(gx * gx + gy * gy)));
        v |= static_cast<uint32_t>(std::min<int64_t>(root, 255)) << s;
      }
      L[x + y * S] = v;
    }
  return L;
}

// Random bytes give mostly sums past the last root below 256; pictures of narrow byte ranges
// about a level give the small sums, perfect squares and their neighbours among them.
TEST(LiteralForms, EmbossAtEveryLaneWidth) {
  for (int lanes : {32, 16, 0}) {
    LaneLimit limit(lanes);
    for (int size : {32, 64, 256})
      for (uint32_t spread : {0xFFu, 0x3Fu, 0x0Fu, 0x03u}) {
        TextureFixture f(size);
        FillPicture(f, 0, static_cast<uint32_t>(size + spread));
        uint32_t* l = f.Layer(0);
        // Centres the narrow range near 0x80: a spread of 0x0F gives bytes from 0x79 to 0x88. No
        // byte passes 255, so the addition carries nothing into its neighbour, and the mask below
        // drops what it adds to the top byte.
        const uint32_t level = (0x80u - spread / 2) * 0x01010101u;
        if (spread != 0xFF)
          for (int i = 0; i < size * size; ++i) l[i] = (l[i] & 0xFF000000u) | (((l[i] & spread * 0x010101u) + level) & 0xFFFFFFu);
        const std::vector<uint32_t> P = Previous(f);
        EXPECT_EQ(FirstDifference(RunFast(f, kOpEmboss, {}), LiteralEmboss(P, size)), -1)
            << "lanes " << lanes << " size " << size << " spread " << spread;
      }
  }
}

// The transformation as AddSprite calls it, with values no byte parameter holds: coordinates far
// outside the picture (below and beyond 2^30), negative stretches, a size not a power of two.
TEST(LiteralForms, RotorZoomTransformWideValues) {
  const std::vector<std::vector<int32_t>> params = {{128, 128, 32, 80, 64, 64},    {128, 128, 20, 1 << 22, 64, 64},
                                                    {3, 250, 7, 1 << 29, 255, 64}, {128, 128, 32, 80, -64, 64},
                                                    {90, 140, 200, 40, 64, -3},    {-900, 4000, 77, 300, 64, 64}};
  for (int lanes : {32, 16, 0}) {
    LaneLimit limit(lanes);
    for (int size : {32, 96, 256})
      for (const auto& p : params) {
        std::vector<uint32_t> P(size_t(size) * size), L(P.size());
        // L starts as the complement of P, so alpha taken from the wrong picture or a pixel left
        // unwritten shows up as a difference.
        for (size_t i = 0; i < P.size(); ++i) P[i] = static_cast<uint32_t>(i * 2654435761u >> 3), L[i] = ~P[i];
        std::vector<uint32_t> want = LiteralRotorZoom(P, size, p.data());
        for (size_t i = 0; i < P.size(); ++i)  // the literal form starts from P; alpha comes from L
          want[i] = (want[i] & 0x00FFFFFFu) | (L[i] & 0xFF000000u);
        // Called directly and not through RunCommand, whose clamping would not let these values
        // through.
        RotorZoomTransform(P.data(), L.data(), size, p.data());
        EXPECT_EQ(FirstDifference(L, want), -1) << "lanes " << lanes << " size " << size << " p " << p[0] << ","
                                                << p[1] << "," << p[2] << "," << p[3] << "," << p[4] << "," << p[5];
      }
  }
}

// ---- Blur and MotionBlur: passes over the picture with a row of zeros either side, in place -----

// Pass i of the definition over rows -1..S (the pixel n = -S first), pairs of pixels in
// increasing order, both read before either is written, a read outside those rows 0.
std::vector<uint32_t> LiteralBlur(const std::vector<uint32_t>& P, int64_t S, int passes, int32_t brightness,
                                  bool motion) {
  const int64_t count = (S + 2) * S;
  std::vector<uint32_t> V(count, 0);
  // Row 0 of V is the zero row above the picture, so the picture starts at index S and another
  // zero row follows it.
  std::copy(P.begin(), P.end(), V.begin() + S);
  const int64_t bright = std::clamp<int32_t>(brightness, 0, 255);
  auto read = [&](int64_t n) -> uint32_t { return n >= 0 && n < count ? V[n] : 0; };
  for (int64_t i = 0; i < passes; ++i) {
    // Blur takes half its weight from a row below, one row down for the first seven passes, two
    // from the eighth and three from the sixteenth. MotionBlur takes it from the pixel itself.
    const int64_t half = motion ? 0 : (((i + 1) >> 3) + 1) * S;
    // Four eighths complete the weight: i pixels to the right and left, i + 1 rows up (the pixel
    // itself for MotionBlur) and the pixel itself. In the first pass i is 0, so the sideways reads
    // are the pixel too.
    const int64_t eighth[4] = {i, -i, motion ? 0 : -(i + 1) * S, 0};
    // The border rows are blurred as well, so after the first pass of Blur they hold colour from
    // the picture and later passes read it back. Reads behind n see what this pass has already
    // written, reads ahead the previous pass.
    for (int64_t n = 0; n < count; n += 2) {
      uint32_t out[2];
      for (int64_t k = 0; k < 2; ++k) {
        const int64_t m = n + k;
        out[k] = V[m] & 0xFF000000u;
        for (int s = 0; s < 24; s += 8) {
          // Each term is divided on its own and loses its fraction, so even a flat area darkens:
          // 100 becomes 50 + 4 * 12 = 98. Adding first and dividing once would give other values.
          int64_t v = ((read(m + half) >> s) & 0xFF) / 2;
          for (int64_t o : eighth) v += ((read(m + o) >> s) & 0xFF) / 8;
          v += bright;
          out[k] |= static_cast<uint32_t>(std::min<int64_t>(v, 255)) << s;
        }
      }
      V[n] = out[0];
      V[n + 1] = out[1];
    }
  }
  // The result leaves out both border rows; they exist for the passes alone.
  return std::vector<uint32_t>(V.begin() + S, V.begin() + S + S * S);
}

// Pass counts whose backward reads fall inside one vector of pixels, just beyond it and far
// beyond it, at every lane width.
TEST(LiteralForms, BlurAndMotionBlurAtEveryLaneWidth) {
  for (int lanes : {32, 16, 0}) {
    LaneLimit limit(lanes);
    for (int size : {32, 256})
      for (int passes : {1, 2, 3, 4, 5, 8, 9, 12, 17})
        for (int32_t brightness : {0, 40})
          for (bool motion : {false, true}) {
            TextureFixture f(size);
            FillPicture(f, 0, static_cast<uint32_t>(size + passes * 3 + brightness));
            const std::vector<uint32_t> P = Previous(f);
            EXPECT_EQ(FirstDifference(RunFast(f, motion ? kOpMotionBlur : kOpBlur, {passes, brightness}),
                                      LiteralBlur(P, size, passes, brightness, motion)),
                      -1)
                << (motion ? "MotionBlur" : "Blur") << " lanes " << lanes << " size " << size << " passes "
                << passes << " brightness " << brightness;
          }
  }
}

}  // namespace
}  // namespace terra
