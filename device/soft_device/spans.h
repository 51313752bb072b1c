#pragma once
// The span path: triangles in the common states drawn W pixels at a time (4 with SSE2, 8 with
// AVX2 where the processor has it). Lanes are pixels, and every lane does exactly the operations
// of the general per-fragment code in raster.cpp, in the same order and the same precision: the
// expressions below mirror those of ShadeFragment, Sample and Combine one for one (the same
// comparisons for clamps, minimum and maximum, so even a NaN would take the same way), so the
// pictures are the same bits whichever path or width draws them. Only the choice of code is made
// once per state and triangle instead of once per pixel.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "device/soft_device/soft_core.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace terra::soft {

struct TileTarget {
  uint32_t* colour;
  float* depth;
  int pitch;  // pixels
  int x0, y0, x1, y1;
};

// The 8-lane fragment combine with source-alpha blending (raster_avx2.cpp), on its own so that the
// device tests can hold it against the float blend: colour is 4 channels (red, green, blue, alpha)
// of 8 lanes, old and out 8 packed target pixels. Only where the processor has AVX2.
void CombineSourceAlpha8(const float* colour, const uint32_t* old, uint32_t* out);

// raster_avx2.cpp includes this header compiled for AVX2 under its own namespace name, so that
// its instantiations never meet the baseline ones at link time.
#ifndef TM_SPANS_NS
#define TM_SPANS_NS spans
#endif

namespace TM_SPANS_NS {

#define TM_SPAN_INLINE inline __attribute__((always_inline))

template <int W>
struct Lanes {
  typedef float F __attribute__((vector_size(W * 4)));
  typedef int32_t I __attribute__((vector_size(W * 4)));
  typedef double D __attribute__((vector_size(W * 8)));
};

template <int W>
TM_SPAN_INLINE typename Lanes<W>::F Splat(float v) {
  typename Lanes<W>::F r;
  for (int i = 0; i < W; ++i) r[i] = v;
  return r;
}

template <int W>
TM_SPAN_INLINE typename Lanes<W>::I SplatI(int32_t v) {
  typename Lanes<W>::I r;
  for (int i = 0; i < W; ++i) r[i] = v;
  return r;
}

template <int W>
TM_SPAN_INLINE typename Lanes<W>::I Iota() {
  typename Lanes<W>::I r;
  for (int i = 0; i < W; ++i) r[i] = i;
  return r;
}

// Clamp01: v < 0 ? 0 : (v > 1 ? 1 : v). The processor's minimum and maximum are those selections
// exactly: min(a, b) is a < b ? a : b and max(a, b) is a > b ? a : b, giving b when either is a NaN,
// so max(0, min(1, v)) passes a NaN (and a negative zero) on as the comparisons do, in two
// instructions instead of two compares and two blends.
template <int W>
TM_SPAN_INLINE typename Lanes<W>::F Clamp01(typename Lanes<W>::F v) {
  typedef typename Lanes<W>::F F;
  const F zero = Splat<W>(0), one = Splat<W>(1);
#ifdef TM_SPANS_AVX2
  if constexpr (W == 8)
    return reinterpret_cast<F>(_mm256_max_ps(reinterpret_cast<__m256>(zero),
                                             _mm256_min_ps(reinterpret_cast<__m256>(one), reinterpret_cast<__m256>(v))));
#endif
  if constexpr (W == 4)
    return reinterpret_cast<F>(
        _mm_max_ps(reinterpret_cast<__m128>(zero), _mm_min_ps(reinterpret_cast<__m128>(one), reinterpret_cast<__m128>(v))));
  else
    return v < zero ? zero : (v > one ? one : v);
}

// i / 255.0f for the bytes 0..255 without a division. i / 255 in binary is the byte i repeated,
// so i * 0x010101 holds its first 24 bits exactly; adding i / 255 (rounded) as the part below them
// and scaling by 2^-24 rounds to the same float as the division for every byte (the device test
// DeviceSpans.ByteToFloatIsTheDivision checks all 256). That lower part, i * (1/255) rounded, is
// also the repeated byte times 1/16777215 rounded (i * 0x010101 / 0xFFFFFF is i / 255): the two
// products round alike for every byte, so it comes from the one conversion.
template <int W>
TM_SPAN_INLINE typename Lanes<W>::F ByteToFloat24(typename Lanes<W>::I b);

template <int W>
TM_SPAN_INLINE typename Lanes<W>::F ByteToFloat(typename Lanes<W>::I b) {
  return ByteToFloat24<W>(b) * Splat<W>(1.0f / 16777216.0f);
}

// 2^24 times ByteToFloat(b), exactly (the same sum before its scaling by a power of two).
template <int W>
TM_SPAN_INLINE typename Lanes<W>::F ByteToFloat24(typename Lanes<W>::I b) {
  typedef typename Lanes<W>::F F;
  typename Lanes<W>::I triple = b | (b << 8) | (b << 16);
#ifdef TM_SPANS_AVX2
  // With 8 lanes the repetition is one byte shuffle (b is a byte, so its lane's other bytes are 0).
  if constexpr (W == 8) {
    constexpr char z = -128;
    const __m256i kTriple = _mm256_setr_epi8(0, 0, 0, z, 4, 4, 4, z, 8, 8, 8, z, 12, 12, 12, z,
                                             0, 0, 0, z, 4, 4, 4, z, 8, 8, 8, z, 12, 12, 12, z);
    triple = reinterpret_cast<typename Lanes<W>::I>(_mm256_shuffle_epi8(reinterpret_cast<__m256i>(b), kTriple));
  }
#endif
  const F high = __builtin_convertvector(triple, F);
  return high + high * Splat<W>(1.0f / 16777215.0f);
}

// ToByte: static_cast<uint32_t>(Clamp01(v) * 255 + 0.5). The mask keeps 0..255 and gives a NaN
// lane the 0 that the scalar conversion gives.
template <int W>
TM_SPAN_INLINE typename Lanes<W>::I ToByte(typename Lanes<W>::F v) {
  typename Lanes<W>::F s = Clamp01<W>(v) * Splat<W>(255.0f) + Splat<W>(0.5f);
  return __builtin_convertvector(s, typename Lanes<W>::I) & SplatI<W>(0xFF);
}

// FloorInt of SafeCoord(v).
template <int W>
TM_SPAN_INLINE typename Lanes<W>::I SafeFloor(typename Lanes<W>::F v, typename Lanes<W>::F* safe) {
  typedef typename Lanes<W>::F F;
  typedef typename Lanes<W>::I I;
  I bits;
  std::memcpy(&bits, &v, sizeof bits);
  bits &= SplatI<W>(0x7FFFFFFF);
  F a;
  std::memcpy(&a, &bits, sizeof a);
  F s = a < Splat<W>(1e7f) ? v : Splat<W>(0.0f);
  *safe = s;
  I i = __builtin_convertvector(s, I);
  return s < __builtin_convertvector(i, F) ? i - SplatI<W>(1) : i;
}

// Whether any lane is set, by halving.
template <int W>
TM_SPAN_INLINE bool Any(typename Lanes<W>::I v) {
  if constexpr (W == 8) {
    typedef int32_t I4 __attribute__((vector_size(16)));
    const I4 h = __builtin_shufflevector(v, v, 0, 1, 2, 3) | __builtin_shufflevector(v, v, 4, 5, 6, 7);
    return Any<4>(h);
  } else {
    typedef int64_t L2 __attribute__((vector_size(16)));
    L2 l;
    std::memcpy(&l, &v, sizeof l);
    return (l[0] | l[1]) != 0;
  }
}

template <int W>
TM_SPAN_INLINE typename Lanes<W>::I Gather(const uint32_t* texels, typename Lanes<W>::I index) {
#ifdef TM_SPANS_AVX2
  if constexpr (W == 8)
    return reinterpret_cast<typename Lanes<W>::I>(
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(texels), reinterpret_cast<__m256i>(index), 4));
#endif
  typename Lanes<W>::I r;
  for (int i = 0; i < W; ++i) r[i] = static_cast<int32_t>(texels[index[i]]);
  return r;
}

// The two horizontal neighbours of a bilinear footprint side by side in memory, fetched as one
// 64-bit element: half the gathered elements, which on processors with slow gathers is most of
// the sampling's cost. Only where no lane wraps to the row's start (`wraps`), else false and the
// caller gathers texel by texel. Same texels either way.
template <int W>
TM_SPAN_INLINE bool GatherPairs([[maybe_unused]] const uint32_t* texels, [[maybe_unused]] typename Lanes<W>::I top,
                                [[maybe_unused]] typename Lanes<W>::I bottom,
                                [[maybe_unused]] typename Lanes<W>::I wraps, [[maybe_unused]] typename Lanes<W>::I* p00,
                                [[maybe_unused]] typename Lanes<W>::I* p10, [[maybe_unused]] typename Lanes<W>::I* p01,
                                [[maybe_unused]] typename Lanes<W>::I* p11) {
#ifdef TM_SPANS_AVX2
  if constexpr (W == 8) {
    if (Any<W>(wraps)) return false;
    const long long* base = reinterpret_cast<const long long*>(texels);
    auto row = [](const long long* b, __m256i index, __m256i* left, __m256i* right) __attribute__((always_inline)) {
      const __m256i lo = _mm256_i32gather_epi64(b, _mm256_castsi256_si128(index), 4);
      const __m256i hi = _mm256_i32gather_epi64(b, _mm256_extracti128_si256(index, 1), 4);
      // Dwords even (left texels) and odd (right), in lane order 0 1 4 5 2 3 6 7 before the permute.
      const __m256 l = _mm256_shuffle_ps(_mm256_castsi256_ps(lo), _mm256_castsi256_ps(hi), 0x88);
      const __m256 r = _mm256_shuffle_ps(_mm256_castsi256_ps(lo), _mm256_castsi256_ps(hi), 0xDD);
      *left = _mm256_permute4x64_epi64(_mm256_castps_si256(l), 0xD8);
      *right = _mm256_permute4x64_epi64(_mm256_castps_si256(r), 0xD8);
    };
    __m256i a, b, c, d;
    row(base, reinterpret_cast<__m256i>(top), &a, &b);
    row(base, reinterpret_cast<__m256i>(bottom), &c, &d);
    *p00 = reinterpret_cast<typename Lanes<W>::I>(a);
    *p10 = reinterpret_cast<typename Lanes<W>::I>(b);
    *p01 = reinterpret_cast<typename Lanes<W>::I>(c);
    *p11 = reinterpret_cast<typename Lanes<W>::I>(d);
    return true;
  }
#endif
  return false;
}

#ifdef TM_SPANS_AVX2
// Bytes picked within each 16-byte half, an index with the top bit set giving a zero (vpshufb).
template <typename B>
TM_SPAN_INLINE B Shuffle8(B bytes, B mask) {
  return reinterpret_cast<B>(_mm256_shuffle_epi8(reinterpret_cast<__m256i>(bytes), reinterpret_cast<__m256i>(mask)));
}
#endif

// ByteToFloat24 of the byte at bit `shift` (0, 8, 16 or 24) of every lane of p. With 8 lanes
// (AVX2, where byte shuffles exist) the byte's three-fold repetition comes straight out of the
// packed texel by one shuffle; the arithmetic on it is ByteToFloat's.
template <int W, int Shift>
TM_SPAN_INLINE typename Lanes<W>::F ChannelToFloat24(typename Lanes<W>::I p) {
  typedef typename Lanes<W>::F F [[maybe_unused]];
  typedef typename Lanes<W>::I I [[maybe_unused]];
#ifdef TM_SPANS_AVX2
  if constexpr (W == 8) {
    typedef char B __attribute__((vector_size(32)));
    constexpr char k = Shift / 8, z = -128;
#define TM_LANE(o) o + k, o + k, o + k, z
    constexpr B kTriple = {TM_LANE(0), TM_LANE(4), TM_LANE(8), TM_LANE(12),
                           TM_LANE(0), TM_LANE(4), TM_LANE(8), TM_LANE(12)};
#undef TM_LANE
    B bytes;
    std::memcpy(&bytes, &p, sizeof bytes);
    const B triple = Shuffle8(bytes, kTriple);
    I t;
    std::memcpy(&t, &triple, sizeof t);
    const F high = __builtin_convertvector(t, F);
    return high + high * Splat<W>(1.0f / 16777215.0f);
  }
#endif
  return ByteToFloat24<W>((p >> Shift) & SplatI<W>(0xFF));
}

template <int W, int Shift>
TM_SPAN_INLINE typename Lanes<W>::F ChannelToFloat(typename Lanes<W>::I p) {
  return ChannelToFloat24<W, Shift>(p) * Splat<W>(1.0f / 16777216.0f);
}

template <int W>
TM_SPAN_INLINE void Unpack(typename Lanes<W>::I p, typename Lanes<W>::F* out) {
  out[0] = ChannelToFloat<W, 16>(p);
  out[1] = ChannelToFloat<W, 8>(p);
  out[2] = ChannelToFloat<W, 0>(p);
  out[3] = ChannelToFloat<W, 24>(p);
}

// One channel of the bilinear filter. A function forced inline rather than a lambda: a lambda
// the compiler leaves out of line takes the texels through memory.
// The filter runs on the texels scaled by 2^24 and scales its result back: a power of two scales
// every rounding exactly as long as no value leaves the normal range, and none comes near it (the
// texels are 0 or at least 1/255, the weights 0 or at least 2^-26, nothing exceeds 2^24), so this
// is the filter on the texels themselves with one scaling per channel instead of one per texel.
template <int W, int Shift>
TM_SPAN_INLINE typename Lanes<W>::F BilinearChannel(typename Lanes<W>::I p00, typename Lanes<W>::I p10,
                                                    typename Lanes<W>::I p01, typename Lanes<W>::I p11,
                                                    typename Lanes<W>::F wx, typename Lanes<W>::F wy) {
  typedef typename Lanes<W>::F F;
  const F t00 = ChannelToFloat24<W, Shift>(p00), t10 = ChannelToFloat24<W, Shift>(p10);
  const F t01 = ChannelToFloat24<W, Shift>(p01), t11 = ChannelToFloat24<W, Shift>(p11);
  F top = t00 + wx * (t10 - t00);
  F bottom = t01 + wx * (t11 - t01);
  return (top + wy * (bottom - top)) * Splat<W>(1.0f / 16777216.0f);
}

template <int W, bool Linear>
TM_SPAN_INLINE void Sample(const StageRaster& st, int shift, typename Lanes<W>::F u, typename Lanes<W>::F v,
                           typename Lanes<W>::F* out) {
  typedef typename Lanes<W>::F F;
  typedef typename Lanes<W>::I I;
  const F s = Splat<W>(static_cast<float>(st.size));
  const I mask = SplatI<W>(st.size - 1);
  F fu, fv;
  if (Linear) {
    I x0 = SafeFloor<W>(u * s - Splat<W>(0.5f), &fu), y0 = SafeFloor<W>(v * s - Splat<W>(0.5f), &fv);
    const F wx = fu - __builtin_convertvector(x0, F), wy = fv - __builtin_convertvector(y0, F);
    const I x1 = (x0 + SplatI<W>(1)) & mask, y1 = (y0 + SplatI<W>(1)) & mask;
    x0 &= mask;
    y0 &= mask;
    I p00, p10, p01, p11;
    if (!GatherPairs<W>(st.texels, (y0 << shift) | x0, (y1 << shift) | x0, x0 == mask, &p00, &p10, &p01, &p11)) {
      p00 = Gather<W>(st.texels, (y0 << shift) | x0);
      p10 = Gather<W>(st.texels, (y0 << shift) | x1);
      p01 = Gather<W>(st.texels, (y1 << shift) | x0);
      p11 = Gather<W>(st.texels, (y1 << shift) | x1);
    }
    // Channel by channel (red, green, blue, alpha), so that only the four texels stay live.
    out[0] = BilinearChannel<W, 16>(p00, p10, p01, p11, wx, wy);
    out[1] = BilinearChannel<W, 8>(p00, p10, p01, p11, wx, wy);
    out[2] = BilinearChannel<W, 0>(p00, p10, p01, p11, wx, wy);
    out[3] = BilinearChannel<W, 24>(p00, p10, p01, p11, wx, wy);
    return;
  }
  const I x = SafeFloor<W>(u * s, &fu) & mask, y = SafeFloor<W>(v * s, &fv) & mask;
  Unpack<W>(Gather<W>(st.texels, (y << shift) | x), out);
}

// What a span function reads of the state: from the draw state at run time (AnyState), or fixed at
// compile time for the states drawn most (CommonState), where the dead branches, and the values
// they would keep live in registers, go away. Both give the same operations for the same state.
struct AnyState {
  static bool ZEnable(const RasterState& rs) { return rs.zEnable; }
  static bool ZWrite(const RasterState& rs) { return rs.zWrite; }
  static uint32_t ZFunc(const RasterState& rs) { return rs.zFunc; }
  static bool AlphaTest(const RasterState& rs) { return rs.alphaTest; }
  static bool Blend(const RasterState& rs) { return rs.blend; }
  static uint32_t BlendOp(const RasterState& rs) { return rs.blendOp; }
  static uint32_t SrcBlend(const RasterState& rs) { return rs.srcBlend; }
  static uint32_t DestBlend(const RasterState& rs) { return rs.destBlend; }
  static bool Specular(const RasterState& rs) { return rs.specular; }
  static bool Fog(const RasterState& rs) { return rs.fog; }
  static bool Flat(const RasterState& rs) { return rs.flat; }
  static bool Sample(const SpanPlan& p) { return p.sample; }
  static uint32_t ColorOp(const SpanPlan& p) { return p.colorOp; }
  static uint32_t AlphaOp(const SpanPlan& p) { return p.alphaOp; }
  static int ColorSrc(const SpanPlan& p, int i) { return p.colorSrc[i]; }
  static int AlphaSrc(const SpanPlan& p, int i) { return p.alphaSrc[i]; }
};

// A textured stage modulating the Gouraud-shaded diffuse colour, alpha from the texture, depth
// tested less-or-equal, no fog or alpha test; blending (if on) adds by source alpha: lit textured
// meshes, and blended textured layers such as the fill benchmark's.
template <bool kBlend, bool kZWrite, bool kSpecular>
struct CommonState {
  static constexpr bool ZEnable(const RasterState&) { return true; }
  static constexpr bool ZWrite(const RasterState&) { return kZWrite; }
  static constexpr uint32_t ZFunc(const RasterState&) { return kCmpLessEqual; }
  static constexpr bool AlphaTest(const RasterState&) { return false; }
  static constexpr bool Blend(const RasterState&) { return kBlend; }
  static constexpr uint32_t BlendOp(const RasterState&) { return kBlendOpAdd; }
  static constexpr uint32_t SrcBlend(const RasterState&) { return kBlendSrcAlpha; }
  static constexpr uint32_t DestBlend(const RasterState&) { return kBlendInvSrcAlpha; }
  static constexpr bool Specular(const RasterState&) { return kSpecular; }
  static constexpr bool Fog(const RasterState&) { return false; }
  static constexpr bool Flat(const RasterState&) { return false; }
  static constexpr bool Sample(const SpanPlan&) { return true; }
  static constexpr uint32_t ColorOp(const SpanPlan&) { return kTopModulate; }
  static constexpr uint32_t AlphaOp(const SpanPlan&) { return kTopSelectArg1; }
  static constexpr int ColorSrc(const SpanPlan&, int i) { return i == 0 ? 1 : 0; }
  static constexpr int AlphaSrc(const SpanPlan&, int) { return 1; }
};

// Whether rs is one of the CommonState states; its index (blend, depth write, specular) in *kind.
inline bool IsCommonState(const RasterState& rs, int* kind) {
  const SpanPlan& p = rs.span;
  if (!rs.zEnable || rs.zFunc != kCmpLessEqual || rs.alphaTest || rs.fog || rs.flat) return false;
  if (rs.blend && (rs.blendOp != kBlendOpAdd || rs.srcBlend != kBlendSrcAlpha || rs.destBlend != kBlendInvSrcAlpha))
    return false;
  if (!p.sample || p.colorOp != kTopModulate || p.colorSrc[0] != 1 || p.colorSrc[1] != 0) return false;
  if (p.alphaOp != kTopSelectArg1 || p.alphaSrc[0] != 1) return false;
  *kind = (rs.blend ? 4 : 0) | (rs.zWrite ? 2 : 0) | (rs.specular ? 1 : 0);
  return true;
}

template <int W>
TM_SPAN_INLINE void BlendFactor(uint32_t f, const typename Lanes<W>::F* src, const typename Lanes<W>::F* dst,
                                typename Lanes<W>::F* out) {
  typedef typename Lanes<W>::F F;
  const F one = Splat<W>(1);
  switch (f) {
    case kBlendZero: out[0] = out[1] = out[2] = out[3] = Splat<W>(0); return;
    case kBlendSrcColor: for (int c = 0; c < 4; ++c) out[c] = src[c]; return;
    case kBlendInvSrcColor: for (int c = 0; c < 4; ++c) out[c] = one - src[c]; return;
    case kBlendSrcAlpha: out[0] = out[1] = out[2] = out[3] = src[3]; return;
    case kBlendInvSrcAlpha: out[0] = out[1] = out[2] = out[3] = one - src[3]; return;
    case kBlendDestAlpha: out[0] = out[1] = out[2] = out[3] = dst[3]; return;
    case kBlendInvDestAlpha: out[0] = out[1] = out[2] = out[3] = one - dst[3]; return;
    case kBlendDestColor: for (int c = 0; c < 4; ++c) out[c] = dst[c]; return;
    case kBlendInvDestColor: for (int c = 0; c < 4; ++c) out[c] = one - dst[c]; return;
    default: out[0] = out[1] = out[2] = out[3] = one; return;
  }
}

template <int W>
TM_SPAN_INLINE typename Lanes<W>::I Pack(const typename Lanes<W>::I* b) {
  return (b[3] << 24) | (b[0] << 16) | (b[1] << 8) | b[2];
}

// Per 32-bit lane, x's low 16 bits times y's plus x's high 16 bits times y's (pmaddwd); every
// half is below 2^15 here, so the signed and unsigned products agree.
template <int W>
TM_SPAN_INLINE typename Lanes<W>::I MulAddHalves(typename Lanes<W>::I x, typename Lanes<W>::I y) {
  typedef typename Lanes<W>::I I;
#ifdef TM_SPANS_AVX2
  if constexpr (W == 8)
    return reinterpret_cast<I>(_mm256_madd_epi16(reinterpret_cast<__m256i>(x), reinterpret_cast<__m256i>(y)));
#endif
  if constexpr (W == 4) {
    return reinterpret_cast<I>(_mm_madd_epi16(reinterpret_cast<__m128i>(x), reinterpret_cast<__m128i>(y)));
  } else {
    const I low = SplatI<W>(0xFFFF);
    return (x & low) * (y & low) + (x >> 16) * (y >> 16);
  }
}

// The blend src * a + dst * (1 - a) by source alpha, on the bytes it starts from: b the fragment's
// bytes (red, green, blue, alpha), old the packed target pixel. The float form divides each byte
// by 255, multiplies, adds and rounds back to a byte; its rounding errors are a few units in the
// last place, while the exact value (s * a + d * (255 - a)) / 255 in byte units is never nearer
// than 1/510 to a rounding boundary (255 is odd), so the float form always lands on the byte
// nearest the exact value, which the integer form computes: N / 255 rounded is
// (t + (t >> 8)) >> 8 with t = N + 128. The device test BlendBySourceAlphaIsTheFloatBlend
// checks all 2^24 byte triples.
template <int W>
TM_SPAN_INLINE typename Lanes<W>::I BlendSourceAlpha(const typename Lanes<W>::I* b, typename Lanes<W>::I old) {
  typedef typename Lanes<W>::I I;
  const I factors = b[3] | ((SplatI<W>(255) - b[3]) << 16);
  const I high = SplatI<W>(0xFF0000);  // each target byte moved to bits 16..23, beside the fragment's
  const I dst[4] = {old & high, (old << 8) & high, (old << 16) & high, (old >> 8) & high};
  I n[4];
  #pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) n[c] = MulAddHalves<W>(b[c] | dst[c], factors);
#ifdef TM_SPANS_AVX2
  if constexpr (W == 8) {
    // Every N and t fits 16 bits, so two channels share a vector for the rounding: red and blue
    // in one, green and alpha in the other (four pixels of each per 128-bit half), then one byte
    // shuffle puts each pixel's two 16-bit halves side by side.
    const __m256i half = _mm256_set1_epi16(128);
    auto round = [&](__m256i v) __attribute__((always_inline)) {
      const __m256i t = _mm256_add_epi16(v, half);
      return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
    };
    const __m256i br = round(_mm256_packus_epi32(reinterpret_cast<__m256i>(n[2]), reinterpret_cast<__m256i>(n[0])));
    const __m256i ga = round(_mm256_packus_epi32(reinterpret_cast<__m256i>(n[1]), reinterpret_cast<__m256i>(n[3])));
    const __m256i pairs = _mm256_or_si256(br, _mm256_slli_epi16(ga, 8));  // blue-green x 4, red-alpha x 4
    const __m256i order = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,
                                           0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    return reinterpret_cast<I>(_mm256_shuffle_epi8(pairs, order));
  }
#endif
  I q[4];
  #pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
    const I t = n[c] + SplatI<W>(128);
    q[c] = (t + (t >> 8)) >> 8;
  }
  return Pack<W>(q);
}

template <int W, class S>
TM_SPAN_INLINE typename Lanes<W>::I Combine(const RasterState& rs, const typename Lanes<W>::F* colour,
                                            typename Lanes<W>::I old) {
  typedef typename Lanes<W>::F F;
  typename Lanes<W>::I b[4];
  #pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) b[c] = ToByte<W>(colour[c]);
  if (!S::Blend(rs)) return Pack<W>(b);
  if (S::BlendOp(rs) == kBlendOpAdd && S::SrcBlend(rs) == kBlendSrcAlpha && S::DestBlend(rs) == kBlendInvSrcAlpha)
    return BlendSourceAlpha<W>(b, old);
  F src[4], dst[4], r[4], sf[4], df[4];
  #pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) src[c] = ByteToFloat<W>(b[c]);
  Unpack<W>(old, dst);
  // Minimum and maximum ignore the factors; every other operation weighs both sides.
  if (S::BlendOp(rs) != kBlendOpMin && S::BlendOp(rs) != kBlendOpMax) {
    BlendFactor<W>(S::SrcBlend(rs), src, dst, sf);
    BlendFactor<W>(S::DestBlend(rs), src, dst, df);
  }
  switch (S::BlendOp(rs)) {
    case kBlendOpMin:
      #pragma GCC unroll 4
      for (int c = 0; c < 4; ++c) r[c] = dst[c] < src[c] ? dst[c] : src[c];  // std::min(src, dst)
      break;
    case kBlendOpMax:
      #pragma GCC unroll 4
      for (int c = 0; c < 4; ++c) r[c] = src[c] < dst[c] ? dst[c] : src[c];  // std::max(src, dst)
      break;
    case kBlendOpSubtract:
      #pragma GCC unroll 4
      for (int c = 0; c < 4; ++c) r[c] = src[c] * sf[c] - dst[c] * df[c];
      break;
    case kBlendOpRevSubtract:
      #pragma GCC unroll 4
      for (int c = 0; c < 4; ++c) r[c] = dst[c] * df[c] - src[c] * sf[c];
      break;
    default:
      #pragma GCC unroll 4
      for (int c = 0; c < 4; ++c) r[c] = src[c] * sf[c] + dst[c] * df[c];
      break;
  }
  #pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) b[c] = ToByte<W>(r[c]);
  return Pack<W>(b);
}

template <int W>
TM_SPAN_INLINE typename Lanes<W>::F Operate(uint32_t op, typename Lanes<W>::F a, typename Lanes<W>::F b) {
  return op == kTopSelectArg1 ? a : (op == kTopSelectArg2 ? b : a * b);
}

// The general code's Operate (raster.cpp) on lanes: the same expression for every operation.
template <int W>
TM_SPAN_INLINE typename Lanes<W>::F OperateAny(uint32_t op, typename Lanes<W>::F a, typename Lanes<W>::F b) {
  switch (op) {
    case kTopSelectArg1: return a;
    case kTopSelectArg2: return b;
    case kTopModulate2x: return Clamp01<W>(Splat<W>(2) * a * b);
    case kTopModulate4x: return Clamp01<W>(Splat<W>(4) * a * b);
    case kTopAdd: return Clamp01<W>(a + b);
    case kTopAddSigned: return Clamp01<W>(a + b - Splat<W>(0.5f));
    case kTopSubtract: return Clamp01<W>(a - b);
    default: return a * b;  // MODULATE, and the operations nobody sets
  }
}

template <int W>
TM_SPAN_INLINE typename Lanes<W>::I AlphaPass(uint32_t func, typename Lanes<W>::I alpha, int32_t ref) {
  typedef typename Lanes<W>::I I;
  const I r = SplatI<W>(ref);
  switch (func) {
    case kCmpNever: return SplatI<W>(0);
    case kCmpLess: return alpha < r;
    case kCmpEqual: return alpha == r;
    case kCmpLessEqual: return alpha <= r;
    case kCmpGreater: return alpha > r;
    case kCmpNotEqual: return alpha != r;
    case kCmpGreaterEqual: return alpha >= r;
    default: return SplatI<W>(-1);
  }
}

// The pixels first .. last of one row that fall in the W pixels from px; the group lies inside
// the tile when `whole`, so it is loaded and stored whole (the lanes outside the span write back
// what they read, on the tile's own thread), else lane by lane.
// A triangle's planes value = c + dx * fx + dy * fy as lanes, for the attributes the state reads,
// then depth and 1/w: set once per triangle, so that every group reads them as memory operands
// rather than broadcasting each again.
constexpr int kPlaneZ = kFog + 3, kPlaneIw = kPlaneZ + 1;
static_assert(kU0 == kFog + 1 && kV0 == kFog + 2, "planes laid out as the attributes");

template <int W>
struct PlaneLanes {
  typename Lanes<W>::F c[kPlaneIw + 1], dx[kPlaneIw + 1];
};

template <int W, bool Linear, class S>
TM_SPAN_INLINE void Span(const RasterState& rs, const SetupTri& tri, const PlaneLanes<W>& pl, uint32_t* cp, float* dp,
                         int px, int first, int last, bool whole, float fy, const typename Lanes<W>::F* flatColour) {
  typedef typename Lanes<W>::F F;
  typedef typename Lanes<W>::I I;
  const SpanPlan& plan = rs.span;
  F depth;
  I old;
  const int lo = first - px, hi = last - px;  // live lanes lo..hi
  if (whole) {
    std::memcpy(&depth, dp, sizeof depth);
    std::memcpy(&old, cp, sizeof old);
  } else {
    depth = Splat<W>(0);
    old = SplatI<W>(0);
    for (int i = lo; i <= hi; ++i) {
      depth[i] = dp[i];
      old[i] = static_cast<int32_t>(cp[i]);
    }
  }
  const I lane = Iota<W>();
  I live = SplatI<W>(-1);  // most groups of a wide span are covered whole
  if (lo != 0 || hi != W - 1) live = (lane >= SplatI<W>(lo)) & (lane <= SplatI<W>(hi));
  const F fx = __builtin_convertvector(lane + SplatI<W>(px), F) - Splat<W>(tri.fx0);
  const F z = pl.c[kPlaneZ] + pl.dx[kPlaneZ] * fx + Splat<W>(tri.z[2] * fy);
  if (S::ZEnable(rs)) {
    switch (S::ZFunc(rs)) {
      case kCmpNever: live &= SplatI<W>(0); break;
      case kCmpLess: live &= z < depth; break;
      case kCmpEqual: live &= z == depth; break;
      case kCmpLessEqual: live &= z <= depth; break;
      case kCmpGreater: live &= z > depth; break;
      case kCmpNotEqual: live &= z != depth; break;
      case kCmpGreaterEqual: live &= z >= depth; break;
      default: break;
    }
  }
  if (!Any<W>(live)) return;
  const F w = Splat<W>(1.0f) / (pl.c[kPlaneIw] + pl.dx[kPlaneIw] * fx + Splat<W>(tri.iw[2] * fy));
  auto attr = [&](int a) { return (pl.c[a] + pl.dx[a] * fx + Splat<W>(tri.plane[a][2] * fy)) * w; };
  F diffuse[4], specular[3] = {};  // specular read only when on
  if (S::Flat(rs)) {
    #pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) diffuse[c] = flatColour[c];
    #pragma GCC unroll 4
    for (int c = 0; c < 3; ++c) specular[c] = flatColour[4 + c];
  } else {
    #pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) diffuse[c] = Clamp01<W>(attr(kR + c));
    if (S::Specular(rs))
      #pragma GCC unroll 4
      for (int c = 0; c < 3; ++c) specular[c] = Clamp01<W>(attr(kSR + c));
  }
  F current[4];
  const F white[4] = {Splat<W>(1), Splat<W>(1), Splat<W>(1), Splat<W>(1)};
  if (std::is_same_v<S, AnyState> && plan.cascade) {
    // Stage after stage as ShadeFragment runs them: each stage samples its own texture with its
    // own coordinates and filter, the alpha operation first, then the colour's.
    const F zero[4] = {Splat<W>(0), Splat<W>(0), Splat<W>(0), Splat<W>(0)};
    #pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) current[c] = diffuse[c];
    F du = zero[0], dv = zero[0];
    const float* bump = nullptr;  // the matrix of a bump-environment stage just before
    for (int s = 0; s < rs.activeStages; ++s) {
      const StageRaster& st = rs.stages[s];
      F texture[4] = {Splat<W>(1), Splat<W>(1), Splat<W>(1), Splat<W>(1)};
      if (st.texels != nullptr && st.readsTexture) {
        // The planes of stage 0's coordinates are loaded; the others' are read as they are.
        auto coordinate = [&](int a) {
          if (s == 0) return attr(a);
          return (Splat<W>(tri.plane[a][0]) + Splat<W>(tri.plane[a][1]) * fx + Splat<W>(tri.plane[a][2] * fy)) * w;
        };
        F u = coordinate(kU0 + 2 * s), v = coordinate(kV0 + 2 * s);
        if (bump != nullptr) {
          u += Splat<W>(bump[0]) * du + Splat<W>(bump[2]) * dv;
          v += Splat<W>(bump[1]) * du + Splat<W>(bump[3]) * dv;
        }
        if (tri.filter[s] == kFilterLinear || tri.filter[s] == kFilterAnisotropic)
          Sample<W, true>(st, plan.stageShift[s], u, v, texture);
        else
          Sample<W, false>(st, plan.stageShift[s], u, v, texture);
      }
      auto argument = [&](uint32_t a) -> const F* {
        switch (a & 0xF) {
          case kTaDiffuse: return diffuse;
          case kTaCurrent: return current;
          case kTaTexture: return texture;
          case 3: return white;  // texture factor, never set: white
          default: return zero;  // the specular argument plans no cascade
        }
      };
      bump = nullptr;
      if (st.alphaOp != kTopDisable)
        current[3] = OperateAny<W>(st.alphaOp, argument(st.alphaArg1)[3], argument(st.alphaArg2)[3]);
      if (st.colorOp == kTopBumpEnvMap) {
        // The texture is read as unsigned offsets: red is du, green dv. The colour passes on.
        du = texture[0];
        dv = texture[1];
        bump = st.bump;
        continue;
      }
      const F* a1 = argument(st.colorArg1);
      const F* a2 = argument(st.colorArg2);
      F result[3];
      #pragma GCC unroll 4
      for (int c = 0; c < 3; ++c) result[c] = OperateAny<W>(st.colorOp, a1[c], a2[c]);
      #pragma GCC unroll 4
      for (int c = 0; c < 3; ++c) current[c] = result[c];
    }
  } else {
    F texture[4] = {Splat<W>(1), Splat<W>(1), Splat<W>(1), Splat<W>(1)};
    if (S::Sample(plan)) Sample<W, Linear>(rs.stages[0], plan.sizeShift, attr(kU0), attr(kV0), texture);
    // The stage's arguments: the diffuse colour (CURRENT is the diffuse colour in stage 0), the
    // texture, or white.
    const F* sources[3] = {diffuse, texture, white};
    current[3] = S::AlphaOp(plan) == kTopDisable ? diffuse[3]
                                                 : Operate<W>(S::AlphaOp(plan), sources[S::AlphaSrc(plan, 0)][3],
                                                              sources[S::AlphaSrc(plan, 1)][3]);
    const F* a1 = sources[S::ColorSrc(plan, 0)];
    const F* a2 = sources[S::ColorSrc(plan, 1)];
    #pragma GCC unroll 4
    for (int c = 0; c < 3; ++c) current[c] = Operate<W>(S::ColorOp(plan), a1[c], a2[c]);
  }
  if (S::Specular(rs))
    #pragma GCC unroll 4
    for (int c = 0; c < 3; ++c) current[c] = Clamp01<W>(current[c] + specular[c]);
  if (S::Fog(rs)) {
    const F f = Clamp01<W>(attr(kFog)), one = Splat<W>(1);
    #pragma GCC unroll 4
    for (int c = 0; c < 3; ++c) current[c] = f * current[c] + (one - f) * Splat<W>(rs.fogColor[c]);
  }
  if (S::AlphaTest(rs)) live &= AlphaPass<W>(rs.alphaFunc, ToByte<W>(current[3]), static_cast<int32_t>(rs.alphaRef));
  const I colour = live ? Combine<W, S>(rs, current, old) : old;
  if (S::ZEnable(rs) && S::ZWrite(rs)) depth = live ? z : depth;
  if (whole) {
    if (S::ZEnable(rs) && S::ZWrite(rs)) std::memcpy(dp, &depth, sizeof depth);
    std::memcpy(cp, &colour, sizeof colour);
  } else {
    for (int i = lo; i <= hi; ++i) {
      if (S::ZEnable(rs) && S::ZWrite(rs)) dp[i] = depth[i];
      cp[i] = static_cast<uint32_t>(colour[i]);
    }
  }
}

constexpr int kWalkWidth = 12;

template <int W, bool Linear, class S>
TM_SPAN_INLINE void Triangle(const RasterState& rs, const SetupTri& tri, const TileTarget& t) {
  typedef typename Lanes<W>::F F;
  const int x0 = tri.minX > t.x0 ? tri.minX : t.x0, x1 = tri.maxX < t.x1 - 1 ? tri.maxX : t.x1 - 1;
  const int y0 = tri.minY > t.y0 ? tri.minY : t.y0, y1 = tri.maxY < t.y1 - 1 ? tri.maxY : t.y1 - 1;
  if (x0 > x1 || y0 > y1) return;
  int64_t ex[3], ey[3], row[3];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int64_t dx = tri.x[j] - tri.x[i], dy = tri.y[j] - tri.y[i];
    ex[i] = -dy * 256;
    ey[i] = dx * 256;
    row[i] = dx * (static_cast<int64_t>(y0) * 256 - tri.y[i]) - dy * (static_cast<int64_t>(x0) * 256 - tri.x[i]) +
             tri.bias[i];
  }
  PlaneLanes<W> pl;
  auto lanes = [&](int at, const float* p) {
    pl.c[at] = Splat<W>(p[0]);
    pl.dx[at] = Splat<W>(p[1]);
  };
  lanes(kPlaneZ, tri.z);
  lanes(kPlaneIw, tri.iw);
  // With the state known at compile time, only the planes it reads; else all of them.
  constexpr bool kAll = std::is_same_v<S, AnyState>;
  if (kAll || !S::Flat(rs)) {
    for (int c = 0; c < 4; ++c) lanes(kR + c, tri.plane[kR + c]);
    if (kAll || S::Specular(rs))
      for (int c = 0; c < 3; ++c) lanes(kSR + c, tri.plane[kSR + c]);
  }
  if (kAll || S::Fog(rs)) lanes(kFog, tri.plane[kFog]);
  if (kAll || S::Sample(rs.span)) {
    lanes(kU0, tri.plane[kU0]);
    lanes(kV0, tri.plane[kV0]);
  }
  F flatColour[7] = {};  // read only when flat; zeroed so that no path sees it unset
  if (S::Flat(rs)) {
    #pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) flatColour[c] = Clamp01<W>(Splat<W>(tri.flat[kR + c]));
    #pragma GCC unroll 4
    for (int c = 0; c < 3; ++c) flatColour[4 + c] = Clamp01<W>(Splat<W>(tri.flat[kSR + c]));
  }
  for (int py = y0; py <= y1; ++py, row[0] += ey[0], row[1] += ey[1], row[2] += ey[2]) {
    // A row of a convex triangle is covered from its first covered pixel to its last: each edge
    // function is linear in x, so each edge keeps a half-line of the row and the span is their
    // intersection, found by exact integer division instead of a walk.
    // Small triangles, whose rows are a few pixels, walk: it is cheaper than three divisions.
    int first = x0, last = x1;
    if (x1 - x0 < kWalkWidth) {
      int64_t e0 = row[0], e1 = row[1], e2 = row[2];
      while (first <= x1 && (e0 | e1 | e2) < 0) {
        ++first;
        e0 += ex[0];
        e1 += ex[1];
        e2 += ex[2];
      }
      if (first > x1) continue;
      last = first;
      while (last < x1 && ((e0 + ex[0]) | (e1 + ex[1]) | (e2 + ex[2])) >= 0) {
        ++last;
        e0 += ex[0];
        e1 += ex[1];
        e2 += ex[2];
      }
    }
    for (int i = 0; i < 3 && first <= last && x1 - x0 >= kWalkWidth; ++i) {
      const int64_t e = row[i], step = ex[i];
      if (step > 0) {
        if (e < 0) {
          const int64_t k = (-e + step - 1) / step;  // first k with e + k * step >= 0
          if (k > last - x0) first = last + 1;
          else if (x0 + k > first) first = x0 + static_cast<int>(k);
        }
      } else if (e < 0) {
        first = last + 1;  // falling or flat and already outside
      } else if (step < 0) {
        const int64_t k = e / -step;  // last k with e + k * step >= 0
        if (k < last - x0) last = x0 + static_cast<int>(k);
      }
    }
    if (first > last) continue;
    const float fy = static_cast<float>(py) - tri.fy0;
    const size_t base = static_cast<size_t>(py) * t.pitch;
    // Groups on multiples of W: within a tile (32 pixels from a multiple of 32) a group never
    // reaches into another tile, except at a right border that is not a multiple of W.
    for (int px = first & ~(W - 1); px <= last; px += W) {
      const int lo = px > first ? px : first, hi = px + W - 1 < last ? px + W - 1 : last;
      Span<W, Linear, S>(rs, tri, pl, t.colour + base + px, t.depth + base + px, px, lo, hi, px + W <= t.x1, fy,
                      flatColour);
    }
  }
}

template <int W>
TM_SPAN_INLINE void DrawTriangleSpans(const RasterState& rs, const SetupTri& tri, const TileTarget& t) {
  const bool linear = tri.filter[0] == kFilterLinear || tri.filter[0] == kFilterAnisotropic;
  int kind = 0;
  if (!IsCommonState(rs, &kind)) {
    if (linear) Triangle<W, true, AnyState>(rs, tri, t);
    else Triangle<W, false, AnyState>(rs, tri, t);
    return;
  }
  switch (kind * 2 + (linear ? 1 : 0)) {
#define TM_COMMON(k)                                                                               \
  case 2 * k: Triangle<W, false, CommonState<(k & 4) != 0, (k & 2) != 0, (k & 1) != 0>>(rs, tri, t); return; \
  case 2 * k + 1: Triangle<W, true, CommonState<(k & 4) != 0, (k & 2) != 0, (k & 1) != 0>>(rs, tri, t); return;
    TM_COMMON(0) TM_COMMON(1) TM_COMMON(2) TM_COMMON(3) TM_COMMON(4) TM_COMMON(5) TM_COMMON(6) TM_COMMON(7)
#undef TM_COMMON
  }
}

#undef TM_SPAN_INLINE

}  // namespace TM_SPANS_NS
}  // namespace terra::soft

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
