// The AVX2 forms of the byte-lane loops (filters_lanes.h): compiled for AVX2, and only ever called
// after the filters have checked at run time that the processor has it. Nothing here is visible
// to the rest of the program but the one lookup function, and it includes no library header, so
// no AVX2 code can be picked for a shared inline function of another translation unit.
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace terra {

using NeighbourRowFnAvx2 = bool (*)(const unsigned char*, const unsigned char*, const unsigned char*,
                                         unsigned char*, long long, long long);
using MixRowFnAvx2 = long long (*)(const unsigned*, const unsigned*, unsigned*, long long, unsigned, unsigned);
using FadeSidesFnAvx2 = long long (*)(unsigned*, long long, long long, const unsigned short* const*);
using FadeRowsFnAvx2 = long long (*)(unsigned*, unsigned*, long long, const unsigned short*);
using SharpenRowsFnAvx2 = bool (*)(const unsigned char*, const unsigned char*, const unsigned char*,
                                   const unsigned char*, unsigned char*, unsigned char*, long long, long long);
using MapShiftRowFnAvx2 = long long (*)(const unsigned*, const unsigned*, unsigned*, long long, long long,
                                        long long, const int*);
using BlurBlocksFnAvx2 = long long (*)(unsigned*, const unsigned* const*, long long, unsigned);
using SinDistortRowFnAvx2 = long long (*)(const double*, int, long long, const unsigned*, unsigned*, int);
using LenzRowFnAvx2 = long long (*)(const unsigned*, unsigned*, int, long long, long long, double, double, double,
                                    double, double, double*);
using TilingRowFnAvx2 = long long (*)(const double*, long long, unsigned, const unsigned*, int, int, unsigned*, int);
using PShiftRunFnAvx2 = long long (*)(const unsigned*, unsigned*, long long, int, int, int, int);
using AdjustColorRowsFnAvx2 = long long (*)(unsigned*, long long, const unsigned char*, int, int, int);
using BlurChainFnAvx2 = void (*)(unsigned*, long long, const long long*, int, unsigned, long long, unsigned*, unsigned*);
using RotorZoomRowsFnAvx2 = long long (*)(const unsigned*, unsigned*, long long, const double*, const double*, double,
                                          double, double, double);

#if defined(__AVX2__)
namespace {

struct Avx2 {
  using V = __m256i;
  static constexpr int kBytes = 32;
  static V Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static void Store(void* p, V v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  static V Zero() { return _mm256_setzero_si256(); }
  static V Ones() { return _mm256_set1_epi8(-1); }
  static V Set8(int v) { return _mm256_set1_epi8(static_cast<char>(v)); }
  static V Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static V Set32(int v) { return _mm256_set1_epi32(v); }
  static V Set64(long long v) { return _mm256_set1_epi64x(v); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V MaxU8(V a, V b) { return _mm256_max_epu8(a, b); }
  static V MinU8(V a, V b) { return _mm256_min_epu8(a, b); }
  static V EqU8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  static V Lo8(V a) { return _mm256_unpacklo_epi8(a, _mm256_setzero_si256()); }
  static V Hi8(V a) { return _mm256_unpackhi_epi8(a, _mm256_setzero_si256()); }
  static V Up8Lo(V a) { return _mm256_unpacklo_epi8(_mm256_setzero_si256(), a); }
  static V Up8Hi(V a) { return _mm256_unpackhi_epi8(_mm256_setzero_si256(), a); }
  static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V Max16(V a, V b) { return _mm256_max_epi16(a, b); }
  static V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
  static V SubsU16(V a, V b) { return _mm256_subs_epu16(a, b); }
  static V Mul16Lo(V a, V b) { return _mm256_mullo_epi16(a, b); }
  static V Mul16Hi(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  template <int k>
  static V Srl16(V a) { return _mm256_srli_epi16(a, k); }
  template <int k>
  static V Sll16(V a) { return _mm256_slli_epi16(a, k); }
  static V ReversePixels(V a) { return _mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0)); }
  static V LeftClamped(V a) { return _mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)); }
  static V RightClamped(V a) { return _mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7)); }
  static V TakeAlpha(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }
  static V PackU16(V a, V b) { return _mm256_packus_epi16(a, b); }
  static V Lo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
  static V Hi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
  static V Madd16(V a, V b) { return _mm256_madd_epi16(a, b); }
  static V RootTrunc32(V a) { return _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(a))); }
  static V PackS32(V a, V b) { return _mm256_packs_epi32(a, b); }
  static V Add8(V a, V b) { return _mm256_add_epi8(a, b); }
  static V AddsU8(V a, V b) { return _mm256_adds_epu8(a, b); }
  template <int k>
  static V Srl32(V a) { return _mm256_srli_epi32(a, k); }
};

#include "texgen/filters_lanes.h"

// Eight pixels of P at eight offsets, by single reads: on this kind of core a gather costs about
// a cycle a lane whether the lane reads or not, and eight reads come out faster.
inline __m256i ReadEight(const unsigned* P, __m256i offsets) {
  const __m128i lo = _mm256_castsi256_si128(offsets), hi = _mm256_extracti128_si256(offsets, 1);
  auto at = [P](int offset) { return static_cast<int>(P[static_cast<unsigned>(offset)]); };
  __m128i a0 = _mm_cvtsi32_si128(at(_mm_cvtsi128_si32(lo))), a1 = _mm_cvtsi32_si128(at(_mm_cvtsi128_si32(hi)));
  a0 = _mm_insert_epi32(a0, at(_mm_extract_epi32(lo, 1)), 1), a1 = _mm_insert_epi32(a1, at(_mm_extract_epi32(hi, 1)), 1);
  a0 = _mm_insert_epi32(a0, at(_mm_extract_epi32(lo, 2)), 2), a1 = _mm_insert_epi32(a1, at(_mm_extract_epi32(hi, 2)), 2);
  a0 = _mm_insert_epi32(a0, at(_mm_extract_epi32(lo, 3)), 3), a1 = _mm_insert_epi32(a1, at(_mm_extract_epi32(hi, 3)), 3);
  return _mm256_inserti128_si256(_mm256_castsi128_si256(a0), a1, 1);
}

// Sharpen with pairs of samples summed as they widen: bytes a and b interleaved and multiply-
// added with 1 and 1 (vpmaddubsw) give a + b in a 16-bit lane (at most 510, no saturation), with
// the lanes in the order of Lo8/Hi8. The four pair sums are exactly cross and corner's parts, so
// this is NeighbourLanes::Sharpen with half the widening shuffles.
template <bool High>
__m256i SharpenPairsHalf(const __m256i s[9]) {
  using N = NeighbourLanes<Avx2>;
  const __m256i ones = _mm256_set1_epi8(1);
  auto pair = [&](int a, int b) {
    const __m256i v = High ? _mm256_unpackhi_epi8(s[a], s[b]) : _mm256_unpacklo_epi8(s[a], s[b]);
    return _mm256_maddubs_epi16(v, ones);
  };
  // The three floored quotients as high halves of products (multiply ports, not the shift and
  // shuffle ports the widening already keeps busy): MM widened into the high byte is 256 MM, and
  // (256 MM * 640) >> 16 = 5MM/2; (cross * 2^14) >> 16 = cross/4, (corner * 2^13) >> 16 = corner/8.
  const __m256i mm = High ? Avx2::Up8Hi(s[N::MM]) : Avx2::Up8Lo(s[N::MM]);
  const __m256i five = _mm256_mulhi_epu16(mm, _mm256_set1_epi16(640));
  const __m256i cross = _mm256_add_epi16(pair(N::TM, N::BM), pair(N::ML, N::MR));
  const __m256i corner = _mm256_add_epi16(pair(N::TL, N::TR), pair(N::BL, N::BR));
  return _mm256_sub_epi16(_mm256_sub_epi16(five, _mm256_mulhi_epu16(cross, _mm256_set1_epi16(1 << 14))),
                          _mm256_mulhi_epu16(corner, _mm256_set1_epi16(1 << 13)));
}
__m256i SharpenPairs(const __m256i s[9]) {
  return _mm256_packus_epi16(SharpenPairsHalf<false>(s), SharpenPairsHalf<true>(s));
}

// Edge with each vertical difference formed as it widens: bytes of the top and bottom rows
// interleaved and multiply-added with +w and -w (vpmaddubsw: unsigned bytes by signed weights)
// give w(T - B) in a 16-bit lane, |w(T - B)| <= 510, with the lanes in the order of Lo8/Hi8.
// TL - BL + 2(TM - BM) + TR - BR is exactly the definition's sum, regrouped; the saturating pack
// is the limit at 255. Three widening shuffles a half instead of six.
template <bool High>
__m256i EdgePairsHalf(const __m256i s[9]) {
  using N = NeighbourLanes<Avx2>;
  auto difference = [&](int t, int b, short w) {
    const __m256i v = High ? _mm256_unpackhi_epi8(s[t], s[b]) : _mm256_unpacklo_epi8(s[t], s[b]);
    return _mm256_maddubs_epi16(v, _mm256_set1_epi16(static_cast<short>((w & 0xFF) | (-w & 0xFF) << 8)));
  };
  const __m256i d = _mm256_add_epi16(_mm256_add_epi16(difference(N::TL, N::BL, 1), difference(N::TR, N::BR, 1)),
                                     difference(N::TM, N::BM, 2));
  const __m256i a = _mm256_abs_epi16(d);
  return _mm256_add_epi16(a, a);
}
__m256i EdgePairs(const __m256i s[9]) {
  return _mm256_packus_epi16(EdgePairsHalf<false>(s), EdgePairsHalf<true>(s));
}

// Emboss with its differences formed as the bytes widen: bytes of two samples interleaved and
// multiply-added with +1 and -1 (vpmaddubsw) give their difference in a 16-bit lane (at most 255
// either way), in the order of Lo8/Hi8. With a = TR - BL, b = BR - TL + 128, gx = b + a + (MR - ML)
// and gy = b - a + (BM - TM): the definition's sums regrouped, the same integers. Then exactly
// NeighbourLanes::Emboss: gx² + gy² by madd, the single-precision root, the saturating packs.
template <bool High>
__m256i EmbossPairsHalf(const __m256i s[9]) {
  using N = NeighbourLanes<Avx2>;
  const __m256i plusMinus = _mm256_set1_epi16(static_cast<short>(0xFF01));  // bytes +1, -1
  auto difference = [&](int p, int m) {
    const __m256i v = High ? _mm256_unpackhi_epi8(s[p], s[m]) : _mm256_unpacklo_epi8(s[p], s[m]);
    return _mm256_maddubs_epi16(v, plusMinus);
  };
  const __m256i a = difference(N::TR, N::BL);
  const __m256i b = _mm256_add_epi16(difference(N::BR, N::TL), _mm256_set1_epi16(128));
  const __m256i gx = _mm256_add_epi16(_mm256_add_epi16(b, a), difference(N::MR, N::ML));
  const __m256i gy = _mm256_add_epi16(_mm256_sub_epi16(b, a), difference(N::BM, N::TM));
  const __m256i lo = _mm256_unpacklo_epi16(gx, gy), hi = _mm256_unpackhi_epi16(gx, gy);
  return _mm256_packs_epi32(Avx2::RootTrunc32(_mm256_madd_epi16(lo, lo)), Avx2::RootTrunc32(_mm256_madd_epi16(hi, hi)));
}
__m256i EmbossPairs(const __m256i s[9]) {
  return _mm256_packus_epi16(EmbossPairsHalf<false>(s), EmbossPairsHalf<true>(s));
}

// Map2dPShift's row, eight destinations at a time from x on while they fit. The displacement of
// a map byte v, ((v - S/2) * k) / 128 + offset (the quotient truncated toward zero) wrapped into
// 0..S - 1, is formed in 32-bit lanes: the caller passes k and the offsets only when |k| and
// |offset| are at most 2^20, so nothing overflows; S is a power of two, so the wrap is a mask.
// Then one compare-and-subtract per coordinate and the source pixel gathered from P: the same
// values as the plain loop's tables. m is the map shifted one pixel back (destination x reads
// m[x]); returns the x reached.
long long MapShiftRow(const unsigned* m, const unsigned* P, unsigned* dst, long long x, long long S,
                      long long row, const int* shift) {
  const int xs = shift[0], xo = shift[1], ys = shift[2], yo = shift[3];
  int log2S = 0;
  while ((1LL << log2S) < S) ++log2S;
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i last = _mm256_set1_epi32(static_cast<int>(S - 1));
  const __m256i size = _mm256_set1_epi32(static_cast<int>(S));
  const __m256i lastRow = _mm256_set1_epi32(static_cast<int>(S * S - 1));
  const __m256i count = _mm256_set1_epi32(static_cast<int>(S * S));
  const __m256i rowStart = _mm256_set1_epi32(static_cast<int>(row));
  const __m256i half = _mm256_set1_epi32(static_cast<int>(S / 2));
  const __m256i byte = _mm256_set1_epi32(0xFF), round = _mm256_set1_epi32(127);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  auto displacement = [&](__m256i v, int k, int offset) {
    const __m256i t = _mm256_mullo_epi32(_mm256_sub_epi32(v, half), _mm256_set1_epi32(k));
    const __m256i q = _mm256_srai_epi32(_mm256_add_epi32(t, _mm256_and_si256(_mm256_srai_epi32(t, 31), round)), 7);
    return _mm256_and_si256(_mm256_add_epi32(q, _mm256_set1_epi32(offset)), last);
  };
  for (; x + 8 <= S; x += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + x));
    const __m256i b = _mm256_and_si256(v, byte), g = _mm256_and_si256(_mm256_srli_epi32(v, 8), byte);
    __m256i sx = _mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x)), lanes),
                                  displacement(b, xs, xo));
    sx = _mm256_sub_epi32(sx, _mm256_and_si256(_mm256_cmpgt_epi32(sx, last), size));
    __m256i sy = _mm256_add_epi32(rowStart, _mm256_sll_epi32(displacement(g, ys, yo), _mm_cvtsi32_si128(log2S)));
    sy = _mm256_sub_epi32(sy, _mm256_and_si256(_mm256_cmpgt_epi32(sy, lastRow), count));
    const __m256i p = _mm256_i32gather_epi32(reinterpret_cast<const int*>(P), _mm256_add_epi32(sx, sy), 4);
    __m256i* out = reinterpret_cast<__m256i*>(dst + x);
    _mm256_storeu_si256(out, _mm256_or_si256(_mm256_and_si256(alpha, _mm256_loadu_si256(out)),
                                             _mm256_andnot_si256(alpha, p)));
  }
  return x;
}

// Sharpen over two rows at once, y and y + 1, from the four rows a (y - 1), b (y), c (y + 1) and
// d (y + 2). With H(r) = r(x - 1) + r(x + 1), row y's cross is (TM + BM) + H(b) and its corner
// H(a) + H(c); row y + 1's cross is (TM + BM) + H(c) and its corner H(b) + H(d): the sums of
// integers regrouped, the same values, and H(b), H(c) formed once for both rows. The multiply
// port is the busier one here (the pair sums), so cross/4 and corner/8 are shifts again.
struct SharpenTwoRows {
  // The three samples of a row at byte i: 0 inner, 1 the first vector (left end repeated),
  // 2 the last (right end repeated).
  template <int edge>
  [[gnu::always_inline]] static void Samples(const unsigned char* r, long long i, __m256i& l, __m256i& m, __m256i& rr) {
    m = Avx2::Load(r + i);
    l = edge == 1 ? Avx2::LeftClamped(m) : Avx2::Load(r + i - 4);
    rr = edge == 2 ? Avx2::RightClamped(m) : Avx2::Load(r + i + 4);
  }
  template <bool High>
  [[gnu::always_inline]] static __m256i Pair(__m256i a, __m256i b) {
    const __m256i v = High ? _mm256_unpackhi_epi8(a, b) : _mm256_unpacklo_epi8(a, b);
    return _mm256_maddubs_epi16(v, _mm256_set1_epi8(1));
  }
  [[gnu::always_inline]] static __m256i Out(__m256i mm16, __m256i cross, __m256i corner) {
    const __m256i five = _mm256_mulhi_epu16(mm16, _mm256_set1_epi16(640));  // (256 MM * 640) >> 16 = 5MM/2
    return _mm256_sub_epi16(_mm256_sub_epi16(five, _mm256_srli_epi16(cross, 2)), _mm256_srli_epi16(corner, 3));
  }
  // H of a row, both halves, from its three samples at byte i (middle returned in m).
  template <int edge>
  [[gnu::always_inline]] static void Side(const unsigned char* r, long long i, __m256i h[2], __m256i& m) {
    __m256i l, rr;
    Samples<edge>(r, i, l, m, rr);
    asm("" : "+x"(l), "+x"(m), "+x"(rr));  // one load each (see NeighbourLanes::Row)
    h[0] = Pair<false>(l, rr);
    h[1] = Pair<true>(l, rr);
  }
  // The rows in the order that keeps fewest vectors live (a, c, b, d), so nothing is spilled:
  // row y is complete after b, row y + 1 after d.
  template <int edge>
  [[gnu::always_inline]] static void At(const unsigned char* const r[4], unsigned char* o0, unsigned char* o1, long long i) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    __m256i ha[2], hb[2], hc[2], hd[2], am, bm, cm, dm, y[2];
    Side<edge>(r[0], i, ha, am);
    Side<edge>(r[2], i, hc, cm);
    __m256i corner[2] = {_mm256_add_epi16(ha[0], hc[0]), _mm256_add_epi16(ha[1], hc[1])};
    __m256i cross[2] = {Pair<false>(am, cm), Pair<true>(am, cm)};
    Side<edge>(r[1], i, hb, bm);
    y[0] = Out(Avx2::Up8Lo(bm), _mm256_add_epi16(cross[0], hb[0]), corner[0]);
    y[1] = Out(Avx2::Up8Hi(bm), _mm256_add_epi16(cross[1], hb[1]), corner[1]);
    Avx2::Store(o0 + i, Avx2::TakeAlpha(alpha, bm, _mm256_packus_epi16(y[0], y[1])));
    Side<edge>(r[3], i, hd, dm);
    for (int k = 0; k < 2; ++k) corner[k] = _mm256_add_epi16(hb[k], hd[k]);
    cross[0] = _mm256_add_epi16(Pair<false>(bm, dm), hc[0]);
    cross[1] = _mm256_add_epi16(Pair<true>(bm, dm), hc[1]);
    y[0] = Out(Avx2::Up8Lo(cm), cross[0], corner[0]);
    y[1] = Out(Avx2::Up8Hi(cm), cross[1], corner[1]);
    Avx2::Store(o1 + i, Avx2::TakeAlpha(alpha, cm, _mm256_packus_epi16(y[0], y[1])));
  }
  // Rows y and y + 1 whole, as NeighbourLanes::Row does one row (same begin, end and overlaps).
  static bool Rows(const unsigned char* a, const unsigned char* b, const unsigned char* c, const unsigned char* d,
                   unsigned char* o0, unsigned char* o1, long long begin, long long end) {
    if (end - begin < Avx2::kBytes) return false;
    const unsigned char* const r[4] = {a, b, c, d};
    At<1>(r, o0, o1, begin - 4);
    long long i = begin + Avx2::kBytes - 4;
    for (; i + Avx2::kBytes <= end; i += Avx2::kBytes) At<0>(r, o0, o1, i);
    if (i < end) At<0>(r, o0, o1, end - Avx2::kBytes);
    At<2>(r, o0, o1, end + 4 - Avx2::kBytes);
    return true;
  }
};

// Row y of Tiling, eight pixels at a time, every angle in its order while the eight stay in a
// register: per angle the same subtraction and addition per position in double lanes, the same
// strict bounds, truncation toward zero, then one gather of the pixels inside (lanes outside read
// nothing and give 0) combined byte-wise with the eight. tables holds per angle the column and
// row parts of the position (filters.cpp); bit n of identity says angle n's tables are exactly those
// of no turn, where the position is (x, y) itself (filters.cpp) and the pixels are read in a row.
// Returns the pixels done.
// The columns k of 0 .. S - 1 where 0 < f(k) < S, for f monotone in k (either way): one run
// [first, end), found by halving. Positions that are rounded sums and differences of monotone
// tables are monotone along a row, so an angle's inside columns are one run.
template <typename F>
void InsideRun(F f, long long S, long long& first, long long& end) {
  const double limit = static_cast<double>(S);
  const bool up = f(S - 1) >= f(0);
  // The first k in 0 .. S where `past(k)` holds, past going from false to true along k.
  auto firstWhere = [&](auto past) {
    long long lo = 0, hi = S;
    while (lo < hi) {
      const long long mid = lo + (hi - lo) / 2;
      if (past(mid)) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  };
  if (up) {
    first = firstWhere([&](long long k) { return f(k) > 0; });
    end = firstWhere([&](long long k) { return !(f(k) < limit); });
  } else {
    first = firstWhere([&](long long k) { return f(k) < limit; });
    end = firstWhere([&](long long k) { return !(f(k) > 0); });
  }
}

long long TilingRow(const double* tables, long long A, unsigned identity, const unsigned* L, int S, int y,
                    unsigned* a, int mode) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i stride = _mm_set1_epi32(S);
  // Per angle the run of columns whose position lies inside (0 < mx < S and 0 < my < S); a
  // sample outside is 0, which neither sum nor maximum changes, so only the run is read and no
  // lane inside it needs the test. At most 24 angles (the step is at least 15 degrees).
  long long from[32], to[32];
  if (A > 32) return 0;  // never so many: the loops of the caller do the row
  for (long long n = 0; n < A; ++n) {
    from[n] = to[n] = 0;
    if (identity >> n & 1) continue;
    const double* colX = tables + 4 * n * S;
    const double* colY = colX + S;
    const double rx = colY[S + y], ry = colY[2 * S + y];
    long long fx, ex, fy, ey;
    InsideRun([&](long long k) { return colX[k] - rx; }, S, fx, ex);
    InsideRun([&](long long k) { return colY[k] + ry; }, S, fy, ey);
    from[n] = fx > fy ? fx : fy;
    to[n] = ex < ey ? ex : ey;
  }
  // Eight positions' offsets: the same subtraction, addition and truncations as one at a time.
  auto offsets = [&](const double* colX, const double* colY, __m256d rx4, __m256d ry4, long long x) {
    __m128i idx[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i ix = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_loadu_pd(colX + x + 4 * h), rx4));
      const __m128i iy = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_loadu_pd(colY + x + 4 * h), ry4));
      idx[h] = _mm_add_epi32(ix, _mm_mullo_epi32(iy, stride));
    }
    return _mm256_inserti128_si256(_mm256_castsi128_si256(idx[0]), idx[1], 1);
  };
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  long long x = 0;
  for (; x + 8 <= S; x += 8) {
    __m256i v = Avx2::Load(a + x);
    for (long long n = 0; n < A; ++n) {
      __m256i smp;
      if (identity >> n & 1) {
        // Row 0 and column 0 lie outside (the bounds are strict) and give 0, which changes nothing.
        if (y == 0) continue;
        smp = Avx2::Load(L + static_cast<long long>(y) * S + x);
        if (x == 0) smp = _mm256_blend_epi32(smp, _mm256_setzero_si256(), 1);
      } else {
        if (to[n] <= x || from[n] >= x + 8) continue;  // every sample 0
        const double* colX = tables + 4 * n * S;
        const double* colY = colX + S;
        const __m256d rx4 = _mm256_set1_pd(colY[S + y]), ry4 = _mm256_set1_pd(colY[2 * S + y]);
        const __m256i idx = offsets(colX, colY, rx4, ry4, x);
        if (from[n] <= x && x + 8 <= to[n]) {
          smp = ReadEight(L, idx);
        } else {
          // The run ends inside these eight: the lanes beyond it read nothing and give 0.
          const __m256i k = _mm256_add_epi32(lanes, _mm256_set1_epi32(static_cast<int>(x)));
          const __m256i in = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(from[n])), k),
                                                 _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(to[n])), k));
          smp = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(L),
                                            _mm256_and_si256(idx, in), in, 4);
        }
      }
      v = mode == 0 ? _mm256_adds_epu8(v, smp)
                    : _mm256_or_si256(_mm256_and_si256(v, alpha), _mm256_andnot_si256(alpha, _mm256_max_epu8(v, smp)));
    }
    Avx2::Store(a + x, v);
  }
  return x;
}

// Row y of SinDistort, eight pixels at a time: y + the column term in double lanes, truncated (the
// caller keeps it inside 32 bits), its low bits the row; the pixels fetched one by one and put
// under the row's own alpha together. Returns the pixels done.
long long SinDistortRow(const double* columnTerm, int y, long long t0, const unsigned* P, unsigned* out, int S) {
  const __m256d yd = _mm256_set1_pd(static_cast<double>(y));
  const __m256i mask = _mm256_set1_epi32(S - 1);
  const __m256i stride = _mm256_set1_epi32(S);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i ramp = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  long long x = 0;
  for (; x + 8 <= S; x += 8) {
    const __m128i r0 = _mm256_cvttpd_epi32(_mm256_add_pd(yd, _mm256_loadu_pd(columnTerm + x)));
    const __m128i r1 = _mm256_cvttpd_epi32(_mm256_add_pd(yd, _mm256_loadu_pd(columnTerm + x + 4)));
    const __m256i row = _mm256_and_si256(_mm256_inserti128_si256(_mm256_castsi128_si256(r0), r1, 1), mask);
    const __m256i col = _mm256_and_si256(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(t0 + x)), ramp), mask);
    const __m256i smp = ReadEight(P, _mm256_add_epi32(col, _mm256_mullo_epi32(row, stride)));
    const __m256i old = Avx2::Load(out + x);
    Avx2::Store(out + x, _mm256_or_si256(_mm256_and_si256(old, alpha), _mm256_andnot_si256(alpha, smp)));
  }
  return x;
}

// Columns xs.. of a row of Lenz, four pixels at a time: the operations of its two-lane form
// (filters.cpp) in the same order, in four double lanes; the lanes inside fetch their pixel one by
// one. Returns the column reached (below xe; the caller finishes the row).
long long LenzRow(const unsigned* P, unsigned* out, int S, long long xs, long long xe, double dyS, double Rd,
                  double g, double cxd, double cyd, double* scale) {
  const __m256d radius = _mm256_set1_pd(Rd), gain = _mm256_set1_pd(g), one = _mm256_set1_pd(1.0),
                ox = _mm256_set1_pd(cxd), oy = _mm256_set1_pd(cyd), zero = _mm256_setzero_pd(),
                limit = _mm256_set1_pd(static_cast<double>(S)), four = _mm256_set1_pd(4.0);
  const __m256d dy = _mm256_set1_pd(dyS), dy2 = _mm256_mul_pd(dy, dy);
  const __m128i size = _mm_set1_epi32(S), colour = _mm_set1_epi32(0x00FFFFFF);
  // A pixel's scale v depends on its distance alone, and dx² is the same on either side of the
  // centre, so the root and the division (most of the work) are done once for each |dx| of the
  // row, the same operations on the same values as per pixel. Every column xs .. xe - 1 lies
  // within the radius (the caller's span), so no pixel needs the test l <= R.
  // scale[d - nearest] is the scale at |dx| = d; the columns' |dx| run over nearest .. farthest,
  // at most xe - xs values (the centre may lie outside the layer).
  if (xs >= xe) return xs;
  const long long cx = static_cast<long long>(cxd);
  const long long left = cx - xs, right = xe - 1 - cx;
  const long long farthest = left > right ? left : right;
  const long long nearest = cx < xs ? xs - cx : cx >= xe ? cx - (xe - 1) : 0;
  const double n0 = static_cast<double>(nearest);
  __m256d k = _mm256_setr_pd(n0, n0 + 1, n0 + 2, n0 + 3);
  for (long long d = nearest; d <= farthest; d += 4, k = _mm256_add_pd(k, four)) {
    const __m256d l = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(k, k), dy2));
    _mm256_storeu_pd(scale + (d - nearest),
                     _mm256_add_pd(_mm256_div_pd(_mm256_mul_pd(_mm256_sub_pd(radius, l), gain), radius), one));
  }
  const double d0 = static_cast<double>(xs) - cxd;  // exact: both are integers far inside 2^53
  __m256d dx = _mm256_setr_pd(d0, d0 + 1, d0 + 2, d0 + 3);
  long long x = xs;
  for (; x + 4 <= xe; x += 4, dx = _mm256_add_pd(dx, four)) {
    __m256d v;
    if (x >= cx) v = _mm256_loadu_pd(scale + (x - cx - nearest));
    else if (x + 3 <= cx) v = _mm256_permute4x64_pd(_mm256_loadu_pd(scale + (cx - x - 3 - nearest)), 0x1B);  // reversed
    else {
      auto of = [&](long long c) { return scale[(c < cx ? cx - c : c - cx) - nearest]; };
      v = _mm256_setr_pd(of(x), of(x + 1), of(x + 2), of(x + 3));
    }
    const __m256d sx = _mm256_add_pd(_mm256_mul_pd(dx, v), ox);
    const __m256d sy = _mm256_add_pd(_mm256_mul_pd(dy, v), oy);
    const __m256d in = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(sx, zero, _CMP_GE_OQ), _mm256_cmp_pd(sx, limit, _CMP_LT_OQ)),
                                     _mm256_and_pd(_mm256_cmp_pd(sy, zero, _CMP_GE_OQ), _mm256_cmp_pd(sy, limit, _CMP_LT_OQ)));
    if (_mm256_testz_pd(in, in)) continue;
    // The lanes outside read nothing and keep their pixel; inside, both truncations lie in
    // 0 .. S - 1, and the pixel takes the colour read and keeps its alpha.
    const __m128i ix = _mm256_cvttpd_epi32(_mm256_and_pd(in, sx)), iy = _mm256_cvttpd_epi32(_mm256_and_pd(in, sy));
    const __m128i mask = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(_mm256_castpd_si256(in), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    const __m128i got = _mm_mask_i32gather_epi32(_mm_setzero_si128(), reinterpret_cast<const int*>(P),
                                                 _mm_add_epi32(ix, _mm_mullo_epi32(iy, size)), mask, 4);
    __m128i* at4 = reinterpret_cast<__m128i*>(out + x);
    _mm_storeu_si128(at4, _mm_blendv_epi8(_mm_loadu_si128(at4), got, _mm_and_si128(mask, colour)));
  }
  return x;
}

// AdjustColor's pixels eight at a time: the three weighted sums in 32-bit lanes (below 2^18, the
// same integers as the scalar sums), and each sum's byte read from the table by one gather of
// four bytes at that sum, of which the lowest is the table's byte. The table is therefore read up
// to three bytes past its largest sum; the caller leaves that room.
long long AdjustColorRows(unsigned* L, long long n, const unsigned char* table, int w1, int w2, int w3) {
  const __m256i v1 = _mm256_set1_epi32(w1), v2 = _mm256_set1_epi32(w2), v3 = _mm256_set1_epi32(w3);
  const __m256i low = _mm256_set1_epi32(0xFF);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const int* t = reinterpret_cast<const int*>(table);
  long long i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(L + i));
    const __m256i B = _mm256_and_si256(px, low);
    const __m256i G = _mm256_and_si256(_mm256_srli_epi32(px, 8), low);
    const __m256i R = _mm256_and_si256(_mm256_srli_epi32(px, 16), low);
    auto sum = [](__m256i a, __m256i wa, __m256i b, __m256i wb, __m256i c, __m256i wc) {
      return _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(a, wa), _mm256_mullo_epi32(b, wb)),
                              _mm256_mullo_epi32(c, wc));
    };
    const __m256i r = _mm256_and_si256(_mm256_i32gather_epi32(t, sum(B, v3, G, v2, R, v1), 1), low);
    const __m256i g = _mm256_and_si256(_mm256_i32gather_epi32(t, sum(R, v3, B, v2, G, v1), 1), low);
    const __m256i b = _mm256_and_si256(_mm256_i32gather_epi32(t, sum(G, v3, R, v2, B, v1), 1), low);
    const __m256i out = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(px, alpha), _mm256_slli_epi32(r, 16)),
                                        _mm256_or_si256(_mm256_slli_epi32(g, 8), b));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(L + i), out);
  }
  return i;
}

// PShift's pixels eight at a time where every read lies in P and the L after it and at least
// eight pixels back in L: then a block's reads are what its pixels one by one would read. Only
// the fetches are gathers; the quotients are worked out in lanes. The offsets are of products
// from 0 up by 64, a shift; the saturation's quotients by 765 and 255 are of integers from 0 up
// to 195075, exact in single precision, and a quotient's correctly rounded value lies less than
// 2^-16 from the true one while a true quotient that is not whole lies at least 1/765 from the
// next whole number, so truncating it gives the integer quotient. Needs a saturation of 0..255.
long long PShiftRun(const unsigned* P, unsigned* L, long long count, int sb, int sg, int sr, int sat) {
  const __m256i low = _mm256_set1_epi32(0xFF);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i vsat = _mm256_set1_epi32(sat), vrest = _mm256_set1_epi32(255 - sat);
  const __m256 d765 = _mm256_set1_ps(765.0f), d255 = _mm256_set1_ps(255.0f);
  const int* src = reinterpret_cast<const int*>(P);
  long long n = 0;
  for (; n + 8 <= count; n += 8) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P + n));
    const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(n)), step);
    auto fetch = [&](int shift, int strength) {
      const __m256i v = _mm256_and_si256(_mm256_srli_epi32(px, shift), low);
      const __m256i off = _mm256_srli_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32(strength)), 6);
      return _mm256_and_si256(_mm256_srli_epi32(_mm256_i32gather_epi32(src, _mm256_add_epi32(at, off), 4), shift),
                              low);
    };
    const __m256i b = fetch(0, sb), g = fetch(8, sg), r = fetch(16, sr);
    auto quotient = [](__m256i a, __m256 d) { return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(a), d)); };
    const __m256i gr = quotient(_mm256_mullo_epi32(_mm256_add_epi32(_mm256_add_epi32(b, g), r), vrest), d765);
    auto colour = [&](__m256i v) {
      return _mm256_and_si256(_mm256_add_epi32(gr, quotient(_mm256_mullo_epi32(v, vsat), d255)), low);
    };
    const __m256i rgb = _mm256_or_si256(_mm256_or_si256(colour(b), _mm256_slli_epi32(colour(g), 8)),
                                        _mm256_slli_epi32(colour(r), 16));
    const __m256i own = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(L + n));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(L + n), _mm256_or_si256(_mm256_and_si256(own, alpha), rgb));
  }
  return n;
}

// A pass of the blur family with one backward read i = 1..7 pixels back (the eighth numbered
// `near`), every other read either not behind the pixel or at least `chunk` pixels back. Such a
// pass is a recurrence: pixel n takes the pass's own result at n - i. The live area goes in
// chunks (a multiple of 8 pixels, at most the nearest of the far reads back): first every read
// but the near one is summed for the whole chunk into R, eight pixels at a time (the far reads
// then lie in earlier chunks, already written, the others in this chunk or later, not yet), with
// the pixel's own alpha in R's alpha byte; then the near read's eighth is added pixel group by
// pixel group, the result kept in a register for the next group i pixels on, and the brightness
// added with saturation (the half and the four eighths add up to at most 251, so only that last
// addition can saturate, as in the pairs). With i = 1 the pair's second pixel reads the first as
// it was: every pixel is first formed with its neighbour as it was (right for the second of a
// pair), then the first of each pair again with its neighbour's new value. The chunk's results go
// through T back into V. R and T hold chunk + 16 pixels.
void BlurChain(unsigned* V, long long count, const long long* offsets, int near, unsigned brightness,
               long long chunk, unsigned* R, unsigned* T) {
  const __m256i halfMask = _mm256_set1_epi32(0x007F7F7F);
  const __m256i eighthMask = _mm256_set1_epi32(0x001F1F1F);
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i bright = _mm256_set1_epi32(static_cast<int>(brightness * 0x010101u));
  auto eighth = [&](__m256i v) { return _mm256_and_si256(_mm256_srli_epi32(v, 3), eighthMask); };
  const long long i = -offsets[1 + near];
  const unsigned* others[3];
  int otherCount = 0;
  for (int k = 0; k < 4; ++k)
    if (k != near) others[otherCount++] = V + offsets[1 + k];
  const unsigned* ph = V + offsets[0];
  for (long long a = 0; a < count; a += chunk) {
    const long long len = chunk < count - a ? chunk : count - a;
    for (long long n = 0; n < len; n += 8) {
      const long long at = a + n;
      __m256i v = _mm256_and_si256(_mm256_srli_epi32(Avx2::Load(ph + at), 1), halfMask);
      for (int k = 0; k < 3; ++k) v = _mm256_add_epi8(v, eighth(Avx2::Load(others[k] + at)));
      Avx2::Store(R + n, _mm256_or_si256(v, _mm256_and_si256(Avx2::Load(V + at), alphaMask)));
    }
    if (i == 1) {
      // T[0] is the pixel before the chunk (already the pass's own); the chunk's pixels follow.
      T[0] = V[a - 1];
      for (long long n = 0; n < len; n += 8)
        Avx2::Store(T + 1 + n, _mm256_adds_epu8(_mm256_add_epi8(Avx2::Load(R + n), eighth(Avx2::Load(V + a + n - 1))), bright));
      for (long long n = 0; n < len; n += 8) {
        const __m256i second = Avx2::Load(T + 1 + n);
        const __m256i first = _mm256_adds_epu8(_mm256_add_epi8(Avx2::Load(R + n), eighth(Avx2::Load(T + n))), bright);
        // Pixels n, n + 2, ... are the pairs' first: their neighbour's value is now the pass's own.
        Avx2::Store(V + a + n, _mm256_blend_epi32(first, second, 0xAA));
      }
      continue;
    }
    __m256i prev = Avx2::Load(V + a - i);  // lanes 0 .. i - 1: pixels a - i .. a - 1, written
    for (long long n = 0; n < len; n += i) {
      prev = _mm256_adds_epu8(_mm256_add_epi8(Avx2::Load(R + n), eighth(prev)), bright);
      Avx2::Store(T + n, prev);
    }
    for (long long n = 0; n < len; n += 8) Avx2::Store(V + a + n, Avx2::Load(T + n));
  }
}

// Eight rows of RotorZoom side by side, one to a double lane (rows 0..3 and 4..7 in two
// registers), in blocks of eight columns: each lane accumulates its row's position step by step
// exactly as the scalar loop does (startX/startY: the rows' start positions), and the stretch is
// the same product and division by 64 (an exact multiplication by 1/64; with both stretches 64 the
// product and the division give the position itself, bit for bit, and are skipped). A position is
// inside where its floor is 0 .. S - 1, which for a real is 0 <= v < S; truncating the floor of NaN
// or of anything beyond 32 bits gives 0x80000000, outside too. out: the first row (S pixels a
// row); S is a multiple of 8. Returns the columns done.
//
// A block's 64 source offsets go to a small table, column by column as the lanes hold them, and
// are then read back a row at a time, each row's eight pixels read one by one straight into a
// vector: that needs no turning of columns into rows, and single reads came out faster than
// gathers, which on this kind of core cost about a cycle a lane whether the lane reads or not.
// Along a row both coordinates move one way (each step adds the same value, and rounding keeps
// the order), so a row's inside pixels are one run. A block whose every lane starts farther inside
// than eight steps can move (with a pixel to spare for the roundings) is read without checks;
// one whose every lane starts that far outside is black; the rest are checked pixel by pixel.
template <bool kUnit, bool kPow2, bool kMagic>
long long RotorZoomRowsOf(const unsigned* source, unsigned* out, long long S, const double* startX,
                          const double* startY, double dxD, double dyD, double kxD, double kyD, double boundX,
                          double boundY) {
  const __m256d ddx = _mm256_set1_pd(dxD), ddy = _mm256_set1_pd(dyD), kx = _mm256_set1_pd(kxD),
                ky = _mm256_set1_pd(kyD), inv64 = _mm256_set1_pd(1.0 / 64);
  const __m256i last = _mm256_set1_epi32(static_cast<int>(S - 1)), size = _mm256_set1_epi32(static_cast<int>(S));
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u)), ones = _mm256_set1_epi32(-1);
  const __m128i shift = _mm_cvtsi32_si128(__builtin_ctzll(static_cast<unsigned long long>(S)));
  __m256d X[2] = {_mm256_loadu_pd(startX), _mm256_loadu_pd(startX + 4)};
  __m256d Y[2] = {_mm256_loadu_pd(startY), _mm256_loadu_pd(startY + 4)};
  auto stretched = [&](__m256d v, __m256d k) { return kUnit ? v : _mm256_mul_pd(_mm256_mul_pd(k, v), inv64); };
  // With every coordinate of the band below 2^30 in size (kMagic, checked by the caller), a floor
  // f plus 1.5 * 2^52 is exact and holds f in its low 32 bits (two's complement), so the eight
  // floors are the low halves of two vectors taken by one shuffle, instead of two conversions of
  // two operations each and an insert. The shuffle leaves the lanes in the order of rows 0, 1, 4,
  // 5 | 2, 3, 6, 7; the rows read back follow that order.
  const __m256d magic = _mm256_set1_pd(6755399441055744.0);
  auto floors = [&](const __m256d v[2], const __m256d k) {
    if (kMagic) {
      __m256d f[2];
      for (int h = 0; h < 2; ++h) f[h] = _mm256_add_pd(_mm256_floor_pd(stretched(v[h], k)), magic);
      return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castpd_ps(f[0]), _mm256_castpd_ps(f[1]), 0x88));
    }
    __m128i i[2];
    for (int h = 0; h < 2; ++h) i[h] = _mm256_cvttpd_epi32(_mm256_floor_pd(stretched(v[h], k)));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(i[0]), i[1], 1);
  };
  auto offsetOf = [&](__m256i ix, __m256i iy) {
    return kPow2 ? _mm256_or_si256(ix, _mm256_sll_epi32(iy, shift)) : _mm256_add_epi32(ix, _mm256_mullo_epi32(iy, size));
  };
  auto inside = [&](__m256i ix, __m256i iy) {
    // S a power of two: both floors lie in 0 .. S - 1 exactly where neither has a bit at or above S's.
    if (kPow2) return _mm256_cmpeq_epi32(_mm256_andnot_si256(last, _mm256_or_si256(ix, iy)), _mm256_setzero_si256());
    return _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(ix, last), ix),
                            _mm256_cmpeq_epi32(_mm256_min_epu32(iy, last), iy));
  };
  auto step = [&]() {
    for (int h = 0; h < 2; ++h) {
      X[h] = _mm256_add_pd(X[h], ddx);
      Y[h] = _mm256_add_pd(Y[h], ddy);
    }
  };
  // Where a block's lanes lie, from their stretched coordinates at its first column. A coordinate
  // moves one way by its step s a column (the stretch's product rounds both ways alike), so over
  // the block's other seven columns it moves at most 7 |s| and the roundings, which the band's
  // bound on every coordinate bounds: a lane starting on the inner side of the margin on the side
  // it moves to stays in, one starting beyond the far margin, or on the outside it moves away
  // from, stays out.
  const double limit = static_cast<double>(S);
  auto sides = [&](double stepD, double k, double bound, __m256d& inLow, __m256d& inHigh, __m256d& outLow, __m256d& outHigh) {
    const double s = kUnit ? stepD : k * stepD / 64;
    const double m = 7 * __builtin_fabs(s) * (1 + 1.0 / (1 << 20)) + (bound + 1) / 35184372088832.0;  // 2^45
    inLow = _mm256_set1_pd(s < 0 ? m : 0), inHigh = _mm256_set1_pd(s > 0 ? limit - m : limit);
    outLow = _mm256_set1_pd(s > 0 ? -m : 0), outHigh = _mm256_set1_pd(s < 0 ? limit + m : limit);
  };
  __m256d inLowX, inHighX, outLowX, outHighX, inLowY, inHighY, outLowY, outHighY;
  sides(dxD, kxD, boundX, inLowX, inHighX, outLowX, outHighX);
  sides(dyD, kyD, boundY, inLowY, inHighY, outLowY, outHighY);
  enum Kind { kInside, kOutside, kMixed };
  auto classify = [&]() {
    int in = 0xFF, out = 0xFF;
    for (int h = 0; h < 2; ++h) {
      const __m256d sx = stretched(X[h], kx), sy = stretched(Y[h], ky);
      const __m256d i = _mm256_and_pd(
          _mm256_and_pd(_mm256_cmp_pd(sx, inLowX, _CMP_GE_OQ), _mm256_cmp_pd(sx, inHighX, _CMP_LT_OQ)),
          _mm256_and_pd(_mm256_cmp_pd(sy, inLowY, _CMP_GE_OQ), _mm256_cmp_pd(sy, inHighY, _CMP_LT_OQ)));
      const __m256d o = _mm256_or_pd(
          _mm256_or_pd(_mm256_cmp_pd(sx, outLowX, _CMP_LT_OQ), _mm256_cmp_pd(sx, outHighX, _CMP_GE_OQ)),
          _mm256_or_pd(_mm256_cmp_pd(sy, outLowY, _CMP_LT_OQ), _mm256_cmp_pd(sy, outHighY, _CMP_GE_OQ)));
      in &= _mm256_movemask_pd(i) << (4 * h) | (0xF0 >> (4 * h));
      out &= _mm256_movemask_pd(o) << (4 * h) | (0xF0 >> (4 * h));
    }
    return in == 0xFF ? kInside : out == 0xFF ? kOutside : kMixed;
  };
  // The pixels keep their own alpha: one byte blend a row, the alpha bytes taken from the pixel.
  auto put = [&](unsigned* at, __m256i v) {
    __m256i* p = reinterpret_cast<__m256i*>(at);
    _mm256_storeu_si256(p, _mm256_blendv_epi8(v, _mm256_loadu_si256(p), alpha));
  };
  static constexpr int kMagicRow[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  auto rowOf = [](int lane) { return kMagic ? kMagicRow[lane] : lane; };
  // Lanes that have had a pixel inside: once all have and a block is outside, each lane's run is
  // behind it and the rest of the band is black.
  int seen = 0;
  // A block read without checks has its rows read while the next block's offsets are worked out
  // (the two use different parts of the core); pending is that block's column, or -1.
  alignas(32) unsigned tables[2][8][8];  // [column][lane]; ~0u where the pixel is outside
  int current = 0;
  long long pending = -1;
  // Rows l and l + 1 of a block read without checks: their offsets in a column are neighbours,
  // one read of eight bytes.
  auto readTwoRows = [&](const unsigned (&at)[8][8], long long bx, int l) {
    unsigned long long pair[8];
    for (int k = 0; k < 8; ++k) __builtin_memcpy(&pair[k], &at[k][l], sizeof pair[k]);
    auto pixel = [&](int k, int second) {
      return static_cast<int>(source[second ? pair[k] >> 32 : pair[k] & 0xFFFFFFFFu]);
    };
    __m128i a0 = _mm_cvtsi32_si128(pixel(0, 0)), a1 = _mm_cvtsi32_si128(pixel(4, 0));
    __m128i b0 = _mm_cvtsi32_si128(pixel(0, 1)), b1 = _mm_cvtsi32_si128(pixel(4, 1));
    a0 = _mm_insert_epi32(a0, pixel(1, 0), 1), a1 = _mm_insert_epi32(a1, pixel(5, 0), 1);
    b0 = _mm_insert_epi32(b0, pixel(1, 1), 1), b1 = _mm_insert_epi32(b1, pixel(5, 1), 1);
    a0 = _mm_insert_epi32(a0, pixel(2, 0), 2), a1 = _mm_insert_epi32(a1, pixel(6, 0), 2);
    b0 = _mm_insert_epi32(b0, pixel(2, 1), 2), b1 = _mm_insert_epi32(b1, pixel(6, 1), 2);
    a0 = _mm_insert_epi32(a0, pixel(3, 0), 3), a1 = _mm_insert_epi32(a1, pixel(7, 0), 3);
    b0 = _mm_insert_epi32(b0, pixel(3, 1), 3), b1 = _mm_insert_epi32(b1, pixel(7, 1), 3);
    put(out + rowOf(l) * S + bx, _mm256_inserti128_si256(_mm256_castsi128_si256(a0), a1, 1));
    put(out + rowOf(l + 1) * S + bx, _mm256_inserti128_si256(_mm256_castsi128_si256(b0), b1, 1));
  };
  auto flush = [&]() {
    if (pending < 0) return;
    for (int l = 0; l < 8; l += 2) readTwoRows(tables[current ^ 1], pending, l);
    pending = -1;
  };
  long long x = 0;
  for (; x + 8 <= S; x += 8) {
    const Kind kind = classify();
    if (kind == kOutside) {
      flush();
      for (int r = 0; r < 8; ++r) put(out + r * S + x, _mm256_setzero_si256());
      if (seen == 0xFF) continue;  // no need to move on
      for (int k = 0; k < 8; ++k) step();
      continue;
    }
    unsigned (&at)[8][8] = tables[current];
    if (kind == kInside) {
      for (int k = 0; k < 8; ++k) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(at[k]), offsetOf(floors(X, kx), floors(Y, ky)));
        step();
        if (pending >= 0 && (k & 1)) readTwoRows(tables[current ^ 1], pending, k - 1);
      }
      seen = 0xFF;
      pending = x;
      current ^= 1;
      continue;
    }
    flush();
    __m256i anyIn = _mm256_setzero_si256(), everyIn = ones;
    for (int k = 0; k < 8; ++k) {
      const __m256i ix = floors(X, kx), iy = floors(Y, ky);
      const __m256i in = inside(ix, iy);
      _mm256_store_si256(reinterpret_cast<__m256i*>(at[k]), _mm256_blendv_epi8(ones, offsetOf(ix, iy), in));
      anyIn = _mm256_or_si256(anyIn, in);
      everyIn = _mm256_and_si256(everyIn, in);
      step();
    }
    seen |= _mm256_movemask_ps(_mm256_castsi256_ps(anyIn));
    if (_mm256_testz_si256(anyIn, anyIn)) {
      for (int r = 0; r < 8; ++r) put(out + r * S + x, _mm256_setzero_si256());
    } else if (_mm256_testc_si256(everyIn, ones)) {
      pending = x;
      current ^= 1;
    } else {
      for (int l = 0; l < 8; ++l) {
        alignas(32) unsigned row[8];
        for (int k = 0; k < 8; ++k) row[k] = at[k][l] == ~0u ? 0u : source[at[k][l]];  // black outside
        put(out + rowOf(l) * S + x, _mm256_load_si256(reinterpret_cast<const __m256i*>(row)));
      }
    }
  }
  flush();
  return x;
}

long long RotorZoomRows(const unsigned* source, unsigned* out, long long S, const double* startX, const double* startY,
                        double dx, double dy, double kx, double ky) {
  const bool unit = kx == 64 && ky == 64;
  // A bound on every coordinate of the band: each step adds at most |d| and rounds by at most one
  // part in 2^53, S steps from the largest start; the stretch scales it by |k| / 64.
  double startMost[2] = {0, 0};
  for (int r = 0; r < 8; ++r) {
    const double ax = __builtin_fabs(startX[r]), ay = __builtin_fabs(startY[r]);
    startMost[0] = ax > startMost[0] ? ax : startMost[0];
    startMost[1] = ay > startMost[1] ? ay : startMost[1];
  }
  const double grow = 1 + 1.0 / (1 << 20);
  const double boundX = (startMost[0] + S * __builtin_fabs(dx)) * grow * (unit ? 1 : __builtin_fabs(kx) / 64 * grow) + 1;
  const double boundY = (startMost[1] + S * __builtin_fabs(dy)) * grow * (unit ? 1 : __builtin_fabs(ky) / 64 * grow) + 1;
  const bool magic = boundX < 1073741824.0 && boundY < 1073741824.0;  // also false for NaN
  if ((S & (S - 1)) == 0 && magic)
    return unit ? RotorZoomRowsOf<true, true, true>(source, out, S, startX, startY, dx, dy, kx, ky, boundX, boundY)
                : RotorZoomRowsOf<false, true, true>(source, out, S, startX, startY, dx, dy, kx, ky, boundX, boundY);
  if ((S & (S - 1)) == 0)
    return unit ? RotorZoomRowsOf<true, true, false>(source, out, S, startX, startY, dx, dy, kx, ky, boundX, boundY)
                : RotorZoomRowsOf<false, true, false>(source, out, S, startX, startY, dx, dy, kx, ky, boundX, boundY);
  return unit ? RotorZoomRowsOf<true, false, false>(source, out, S, startX, startY, dx, dy, kx, ky, boundX, boundY)
              : RotorZoomRowsOf<false, false, false>(source, out, S, startX, startY, dx, dy, kx, ky, boundX, boundY);
}

}  // namespace

PShiftRunFnAvx2 PShiftRunAvx2() { return &PShiftRun; }
RotorZoomRowsFnAvx2 RotorZoomRowsAvx2() { return &RotorZoomRows; }
BlurChainFnAvx2 BlurChainAvx2() { return &BlurChain; }
AdjustColorRowsFnAvx2 AdjustColorRowsAvx2() { return &AdjustColorRows; }
LenzRowFnAvx2 LenzRowAvx2() { return &LenzRow; }
SinDistortRowFnAvx2 SinDistortRowAvx2() { return &SinDistortRow; }
TilingRowFnAvx2 TilingRowAvx2() { return &TilingRow; }
BlurBlocksFnAvx2 BlurBlocksAvx2() { return &BlurBlockLanes<Avx2>::Blocks; }
MapShiftRowFnAvx2 MapShiftRowAvx2() { return &MapShiftRow; }
SharpenRowsFnAvx2 SharpenRowsAvx2() { return &SharpenTwoRows::Rows; }

NeighbourRowFnAvx2 NeighbourRowAvx2(int filter) {
  if (filter == kNbSharpen) return &NeighbourLanes<Avx2>::Row<&SharpenPairs>;
  if (filter == kNbEdge) return &NeighbourLanes<Avx2>::Row<&EdgePairs, false>;
  if (filter == kNbEmboss) return &NeighbourLanes<Avx2>::Row<&EmbossPairs>;
  return NeighbourRowFor<Avx2>(static_cast<NeighbourFilter>(filter));
}
MixRowFnAvx2 MixRowAvx2(int mode) { return MixRowFor<Avx2>(mode); }
FadeSidesFnAvx2 FadeSidesAvx2() { return &FadeLanes<Avx2>::Sides; }
FadeRowsFnAvx2 FadeRowsAvx2() { return &FadeLanes<Avx2>::Rows; }
#else
NeighbourRowFnAvx2 NeighbourRowAvx2(int) { return nullptr; }
MixRowFnAvx2 MixRowAvx2(int) { return nullptr; }
FadeSidesFnAvx2 FadeSidesAvx2() { return nullptr; }
FadeRowsFnAvx2 FadeRowsAvx2() { return nullptr; }
MapShiftRowFnAvx2 MapShiftRowAvx2() { return nullptr; }
SharpenRowsFnAvx2 SharpenRowsAvx2() { return nullptr; }
BlurBlocksFnAvx2 BlurBlocksAvx2() { return nullptr; }
TilingRowFnAvx2 TilingRowAvx2() { return nullptr; }
SinDistortRowFnAvx2 SinDistortRowAvx2() { return nullptr; }
LenzRowFnAvx2 LenzRowAvx2() { return nullptr; }
AdjustColorRowsFnAvx2 AdjustColorRowsAvx2() { return nullptr; }
PShiftRunFnAvx2 PShiftRunAvx2() { return nullptr; }
RotorZoomRowsFnAvx2 RotorZoomRowsAvx2() { return nullptr; }
BlurChainFnAvx2 BlurChainAvx2() { return nullptr; }
#endif

}  // namespace terra
