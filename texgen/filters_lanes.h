#pragma once
// Byte-lane forms of the per-pixel loops of the filters and colour operations, written once over
// an instruction set `I` (16-byte SSE2 lanes in filters.cpp, 32-byte AVX2 lanes in
// filters_avx2.cpp, which is compiled for AVX2 and only called after a run-time check).
//
// Include this header inside an unnamed namespace only, after defining the instruction set
// struct: every instantiation then stays private to its translation unit, so no AVX2 copy of a
// function can stand in for the SSE2 one at link time. It includes nothing itself.
//
// I provides: V, kBytes, Load(const void*), Store(void*, V), Zero(), Ones(), Set8(int),
// Set16(int), Set32(int), And, AndNot (~a & b), Or, MaxU8, MinU8, EqU8, Lo8/Hi8 (bytes widened
// with zero: unpack), Add16, Sub16, Max16 (signed), Mul16Hi (unsigned high half), Srl16<k>,
// PackU16 (signed 16 -> unsigned bytes, saturating), Lo16/Hi16 (interleave two 16-bit vectors),
// Sll16<k>, ReversePixels (the order of the 32-bit lanes turned round), LeftClamped /
// RightClamped (the pixels moved one place right / left, the end pixel repeated), TakeAlpha(mask,
// a, b) (the bytes of a where mask is 0xFF, else those of b), Madd16, RootTrunc32 (trunc of the single-precision root of non-negative 32-bit lanes),
// PackS32, Add8, AddsU8 (unsigned saturating), Srl32<k>. Unpack and pack work within 128-bit halves in both sets; every use below widens and
// narrows with the matching pair, so the bytes come back in their own places.

// ---- the 3 x 3 neighbourhood kernels: nine samples (TL TM TR / ML MM MR / BL BM BR) per byte ----

template <class I>
struct NeighbourLanes {
  using V = typename I::V;
  enum { TL, TM, TR, ML, MM, MR, BL, BM, BR };

  static V Dilate(const V s[9]) {
    V v = s[0];
    for (int k = 1; k < 9; ++k) v = I::MaxU8(v, s[k]);
    return v;
  }
  static V Erode(const V s[9]) {
    V v = s[0];
    for (int k = 1; k < 9; ++k) v = I::MinU8(v, s[k]);
    return v;
  }
  // The five-slot list of Median (t2 never touched) keeps t4 <= t3 <= min(t0, t1) from the
  // start (t0 = TL, the others 0), so the offer of a reduces to a cascade of maxima: t0 takes the
  // larger of t0 and a; a goes on to t1 only if it was not larger than t0, and on to the sorted
  // pair t3 >= t4 only if it was not larger than t1. A value that does not go on is replaced by 0,
  // which changes no slot. This is exactly the branchy definition, offer by offer.
  // The first three offers meet slots still 0 and are written out with those zeros folded
  // away: offer 1 can only fill t1, offer 2 only t3 (t3 = max(0, a2)), offer 3 t4 = min(t3, a2).
  static V Median(const V s[9]) {
    V t0 = s[0], t1, t3, t4;
    {
      const V m0 = I::MaxU8(s[1], t0);
      t1 = I::And(I::EqU8(m0, t0), s[1]);
      t0 = m0;
    }
    {
      const V m0 = I::MaxU8(s[2], t0);
      const V a1 = I::And(I::EqU8(m0, t0), s[2]);
      t0 = m0;
      const V m1 = I::MaxU8(a1, t1);
      t3 = I::And(I::EqU8(m1, t1), a1);
      t1 = m1;
    }
    {
      const V m0 = I::MaxU8(s[3], t0);
      const V a1 = I::And(I::EqU8(m0, t0), s[3]);
      t0 = m0;
      const V m1 = I::MaxU8(a1, t1);
      const V a2 = I::And(I::EqU8(m1, t1), a1);
      t1 = m1;
      t4 = I::MinU8(t3, a2);
      t3 = I::MaxU8(t3, a2);
    }
    for (int k = 4; k < 9; ++k) {
      const V m0 = I::MaxU8(s[k], t0);
      const V a1 = I::And(I::EqU8(m0, t0), s[k]);
      t0 = m0;
      const V m1 = I::MaxU8(a1, t1);
      const V a2 = I::And(I::EqU8(m1, t1), a1);
      t1 = m1;
      t4 = I::MaxU8(t4, I::MinU8(t3, a2));
      t3 = I::MaxU8(t3, a2);
    }
    return t4;
  }
  // min(2|TL + 2TM + TR - BL - 2BM - BR|, 255) on 16-bit lanes (|v| <= 1020).
  template <bool High>
  static V EdgeHalf(const V s[9]) {
    auto w = [&](int k) { return High ? I::Hi8(s[k]) : I::Lo8(s[k]); };
    const V top = I::Add16(I::Add16(w(TL), w(TR)), I::Add16(w(TM), w(TM)));
    const V bottom = I::Add16(I::Add16(w(BL), w(BR)), I::Add16(w(BM), w(BM)));
    const V d = I::Sub16(top, bottom);
    const V a = I::Max16(d, I::Sub16(I::Zero(), d));
    return I::Add16(a, a);
  }
  static V Edge(const V s[9]) { return I::PackU16(EdgeHalf<false>(s), EdgeHalf<true>(s)); }
  // (5MM >> 1) - ((TM + BM + ML + MR) >> 2) - ((TL + TR + BL + BR) >> 3), clamped to 0..255 by
  // the saturating pack; every partial sum is non-negative and below 2^11.
  template <bool High>
  static V SharpenHalf(const V s[9]) {
    auto w = [&](int k) { return High ? I::Hi8(s[k]) : I::Lo8(s[k]); };
    const V mm = w(MM);
    const V five = I::Add16(I::Add16(I::Add16(mm, mm), I::Add16(mm, mm)), mm);
    const V cross = I::Add16(I::Add16(w(TM), w(BM)), I::Add16(w(ML), w(MR)));
    const V corner = I::Add16(I::Add16(w(TL), w(TR)), I::Add16(w(BL), w(BR)));
    return I::Sub16(I::Sub16(I::template Srl16<1>(five), I::template Srl16<2>(cross)),
                    I::template Srl16<3>(corner));
  }
  static V Sharpen(const V s[9]) { return I::PackU16(SharpenHalf<false>(s), SharpenHalf<true>(s)); }
  // gx = TR + MR + BR - BL - ML - TL + 128, gy = BL + BM + BR - TR - TM - TL + 128 on 16-bit
  // lanes, gx² + gy² by madd, the root in single precision. The sums are below 2^21, exact in a
  // float; sqrtf is correctly rounded and no root of a non-square below 2^16 lies within a float
  // step of the next integer, so its truncation is the integer root (checked for every sum the
  // filter can form); larger sums pack to 255.
  template <bool High>
  static V EmbossHalf(const V s[9]) {
    auto w = [&](int k) { return High ? I::Hi8(s[k]) : I::Lo8(s[k]); };
    const V bias = I::Set16(128);
    const V gx = I::Add16(I::Sub16(I::Add16(I::Add16(w(TR), w(MR)), w(BR)), I::Add16(I::Add16(w(BL), w(ML)), w(TL))), bias);
    const V gy = I::Add16(I::Sub16(I::Add16(I::Add16(w(BL), w(BM)), w(BR)), I::Add16(I::Add16(w(TR), w(TM)), w(TL))), bias);
    const V lo = I::Lo16(gx, gy), hi = I::Hi16(gx, gy);
    return I::PackS32(I::RootTrunc32(I::Madd16(lo, lo)), I::RootTrunc32(I::Madd16(hi, hi)));
  }
  static V Emboss(const V s[9]) { return I::PackU16(EmbossHalf<false>(s), EmbossHalf<true>(s)); }

  // One whole row, borders included: u, m, d are the rows above, at and below (each byte's
  // neighbours 4 bytes either side), o the output row, bytes begin..end - 1 the inner pixels
  // (begin = 4, end a multiple of 4, the last pixel at end). The first and the last vector take
  // their outer neighbours from the row's own end pixel (LeftClamped/RightClamped), as the
  // clamped borders do; the inner vectors follow, the last placed to end at `end`, overlapping
  // the one before it: overlaps write the same bytes again. Alpha is put back from the row's own
  // pixels. Returns false, having done nothing, when the inner pixels are fewer than a vector.
  // A kernel that ignores ML and MR (Sides false) gets MM in their places, not loaded.
  template <V (*Kernel)(const V*), bool Sides = true>
  static bool Row(const unsigned char* u, const unsigned char* m, const unsigned char* d,
                  unsigned char* o, long long begin, long long end) {
    if (end - begin < I::kBytes) return false;
    const V alpha = I::Set32(static_cast<int>(0xFF000000u));
    auto put = [&](long long i, V v[9]) {
#if defined(__GNUC__)
      // Each sample held in a register: left to itself the compiler folds a load into every
      // instruction that uses the sample, loading most of them twice (the low and the high
      // halves), and the loads are what these loops wait for.
      for (int k = 0; k < 9; ++k) asm("" : "+x"(v[k]));
#endif
      I::Store(o + i, I::TakeAlpha(alpha, v[4], Kernel(v)));
    };
    auto one = [&](long long i) {
      const V mc = I::Load(m + i);
      V v[9] = {I::Load(u + i - 4), I::Load(u + i), I::Load(u + i + 4),
                Sides ? I::Load(m + i - 4) : mc, mc, Sides ? I::Load(m + i + 4) : mc,
                I::Load(d + i - 4), I::Load(d + i), I::Load(d + i + 4)};
      put(i, v);
    };
    {
      const long long i = begin - 4;
      const V uc = I::Load(u + i), mc = I::Load(m + i), dc = I::Load(d + i);
      V v[9] = {I::LeftClamped(uc), uc, I::Load(u + i + 4), Sides ? I::LeftClamped(mc) : mc, mc,
                Sides ? I::Load(m + i + 4) : mc, I::LeftClamped(dc), dc, I::Load(d + i + 4)};
      put(i, v);
    }
    long long i = begin + I::kBytes - 4;
    for (; i + I::kBytes <= end; i += I::kBytes) one(i);
    if (i < end) one(end - I::kBytes);
    {
      const long long j = end + 4 - I::kBytes;
      const V uc = I::Load(u + j), mc = I::Load(m + j), dc = I::Load(d + j);
      V v[9] = {I::Load(u + j - 4), uc, I::RightClamped(uc), Sides ? I::Load(m + j - 4) : mc, mc,
                Sides ? I::RightClamped(mc) : mc, I::Load(d + j - 4), dc, I::RightClamped(dc)};
      put(j, v);
    }
    return true;
  }
};

// The neighbourhood filters by number, in the order of this enum, for the row functions above.
enum NeighbourFilter { kNbMedian, kNbDilate, kNbErode, kNbEdge, kNbEmboss, kNbSharpen, kNbCount };

using NeighbourRowFn = bool (*)(const unsigned char*, const unsigned char*, const unsigned char*,
                                unsigned char*, long long, long long);

template <class I>
NeighbourRowFn NeighbourRowFor(NeighbourFilter f) {
  using N = NeighbourLanes<I>;
  switch (f) {
    case kNbMedian: return &N::template Row<&N::Median>;
    case kNbDilate: return &N::template Row<&N::Dilate>;
    case kNbErode: return &N::template Row<&N::Erode>;
    case kNbEdge: return &N::template Row<&N::Edge, false>;
    case kNbEmboss: return &N::template Row<&N::Emboss>;
    case kNbSharpen: return &N::template Row<&N::Sharpen>;
    default: return nullptr;
  }
}

// ---- Mixer: two layers weighted and combined per colour byte ----------------------------------

// A colour byte v widened into the high half of a 16-bit lane is v * 256, and the high half of
// its product with a weight w <= 2048 is exactly (w * v) >> 8: so each weighted term of the mix
// ((w*v) >> 8, >> 7 or >> 6, with w doubled or quadrupled) is one multiplication. The multiply
// mode's (wb*B * q) >> 16, with wb*B up to 17 bits, is formed from its high and low halves. Every
// result fits a 16-bit lane and the saturating pack is the limit at 255. Alpha lanes weigh 0; the
// target's alpha is put back.
template <class I>
struct MixLanes {
  using V = typename I::V;
  template <int Mode>
  static V Half(V a, V b, V bLow, V wa, V wb) {
    if constexpr (Mode == 0) return I::Add16(I::Mul16Hi(a, wa), I::Mul16Hi(b, wb));
    if constexpr (Mode == 1) return I::SubsU16(I::Mul16Hi(a, wa), I::Mul16Hi(b, wb));
    if constexpr (Mode == 2) return I::SubsU16(I::Mul16Hi(b, wb), I::Mul16Hi(a, wa));
    if constexpr (Mode == 3) {
      const V q = I::Mul16Hi(a, wa);  // wa quadrupled: (wa*A) >> 6
      return I::Add16(I::Mul16Lo(I::Mul16Hi(bLow, wb), q), I::Mul16Hi(I::Mul16Lo(bLow, wb), q));
    }
    if constexpr (Mode == 4) return I::Max16(I::Mul16Hi(a, wa), I::Mul16Hi(b, wb));  // doubled
    if constexpr (Mode == 5) return I::Min16(I::Mul16Hi(a, wa), I::Mul16Hi(b, wb));
    return I::Zero();
  }
  // Whole vectors of pixels from 0 on; returns the count done. wa and wb are the weights as the
  // caller has scaled them for the mode (below 2^11).
  template <int Mode>
  static long long Row(const unsigned* A, const unsigned* B, unsigned* L, long long n, unsigned wa,
                       unsigned wb) {
    const V alpha = I::Set32(static_cast<int>(0xFF000000u));
    const V va = I::Set64(static_cast<long long>(wa * 0x0000000100010001ull));
    const V vb = I::Set64(static_cast<long long>(wb * 0x0000000100010001ull));
    constexpr long long step = I::kBytes / 4;
    long long i = 0;
    for (; i + step <= n; i += step) {
      const V pa = I::Load(A + i), pb = I::Load(B + i);
      const V lo = Half<Mode>(I::Up8Lo(pa), I::Up8Lo(pb), I::Lo8(pb), va, vb);
      const V hi = Half<Mode>(I::Up8Hi(pa), I::Up8Hi(pb), I::Hi8(pb), va, vb);
      I::Store(L + i, I::Or(I::And(alpha, I::Load(L + i)), I::AndNot(alpha, I::PackU16(lo, hi))));
    }
    return i;
  }
};

using MixRowFn = long long (*)(const unsigned*, const unsigned*, unsigned*, long long, unsigned, unsigned);

template <class I>
MixRowFn MixRowFor(int mode) {
  using M = MixLanes<I>;
  switch (mode) {
    case 0: return &M::template Row<0>;
    case 1: return &M::template Row<1>;
    case 2: return &M::template Row<2>;
    case 3: return &M::template Row<3>;
    case 4: return &M::template Row<4>;
    case 5: return &M::template Row<5>;
    default: return nullptr;
  }
}

// ---- CrossFade: the pixel pairs of the two edge bands -----------------------------------------

// Every quotient of the fade is k*v/w with a byte v and 0 <= k <= w <= 1024. With g = ceil(k *
// 2^18 / w) (up to 19 bits: split into a high part 0..4 and the low 16 bits), v*g / 2^18 exceeds
// k*v/w by less than 255/2^18 < 1/w, never reaching the next integer: the truncation is the
// exact quotient (checked for every w, k and v), formed in 16-bit lanes as
// (v*hi + (v*lo >> 16)) >> 2. Bytes are split into even and odd 16-bit lanes by mask and shift,
// so lane pairs follow the pixels and the tables hold two lanes per pixel. Results are at most
// 255 (f + k*v/w <= v's weighted mean), so they go back by shift and or; alpha is put back.
template <class I>
struct FadeLanes {
  using V = typename I::V;
  // g[0], g[1]: (w - j)/w high and low; g[2], g[3]: j/w.
  static V Scale(V v, V hi, V lo) { return I::template Srl16<2>(I::Add16(I::Mul16Lo(v, hi), I::Mul16Hi(v, lo))); }
  static void Half(V c, V e, const V g[4], V& nearOut, V& farOut) {
    const V f = Scale(I::template Srl16<1>(I::Add16(c, e)), g[0], g[1]);
    nearOut = I::Add16(f, Scale(c, g[2], g[3]));
    farOut = I::Add16(f, Scale(e, g[2], g[3]));
  }
  static void Pair(V& near, V& far, const V g[4]) {
    const V low = I::Set16(0x00FF);
    const V alpha = I::Set32(static_cast<int>(0xFF000000u));
    V n0, f0, n1, f1;
    Half(I::And(near, low), I::And(far, low), g, n0, f0);
    Half(I::template Srl16<8>(near), I::template Srl16<8>(far), g, n1, f1);
    near = I::Or(I::And(alpha, near), I::AndNot(alpha, I::Or(n0, I::template Sll16<8>(n1))));
    far = I::Or(I::And(alpha, far), I::AndNot(alpha, I::Or(f0, I::template Sll16<8>(f1))));
  }
  // Left and right bands of one row: pixel j with pixel S - 1 - j, for j = 0.. in whole vectors
  // below w (the far side read and written reversed); tab[k] holds the lanes of g[k] for each j.
  // Returns the count of j done.
  static long long Sides(unsigned* row, long long S, long long w, const unsigned short* const tab[4]) {
    constexpr long long n = I::kBytes / 4;
    long long j = 0;
    for (; j + n <= w; j += n) {
      const V g[4] = {I::Load(tab[0] + 2 * j), I::Load(tab[1] + 2 * j), I::Load(tab[2] + 2 * j),
                      I::Load(tab[3] + 2 * j)};
      V near = I::Load(row + j), far = I::ReversePixels(I::Load(row + S - j - n));
      Pair(near, far, g);
      I::Store(row + j, near);
      I::Store(row + S - j - n, I::ReversePixels(far));
    }
    return j;
  }
  // Two whole rows paired column by column, all at one band position (g4: the four parts).
  // Returns the count of columns done.
  static long long Rows(unsigned* near, unsigned* far, long long S, const unsigned short g4[4]) {
    const V g[4] = {I::Set16(g4[0]), I::Set16(g4[1]), I::Set16(g4[2]), I::Set16(g4[3])};
    constexpr long long n = I::kBytes / 4;
    long long x = 0;
    for (; x + n <= S; x += n) {
      V a = I::Load(near + x), b = I::Load(far + x);
      Pair(a, b, g);
      I::Store(near + x, a);
      I::Store(far + x, b);
    }
    return x;
  }
};

using FadeSidesFn = long long (*)(unsigned*, long long, long long, const unsigned short* const*);
using FadeRowsFn = long long (*)(unsigned*, unsigned*, long long, const unsigned short*);

// ---- a blur pass in blocks of I::kBytes / 4 pixels ----------------------------------------------

// A pass of the blur family a block at a time over count pixels, for passes whose backward reads
// all reach a block or more back (the caller checks): each block then reads, as the pairs do,
// only pixels of earlier blocks already written and pixels of its own and later blocks not yet
// written. The bytes are those of the pair loop (filters.cpp): each read shifted and masked, the
// half (at most 127) and the four eighths (at most 31 each) added, which cannot pass 255, and the
// brightness added with saturation (every addend is positive, so saturating once at the end is
// saturating at every step). A read of the pixel itself (offset 0) is loaded once and counted as
// often as it occurs. src: the pixels' own values, then the half's and the four eighths' reads,
// each at the first pixel (any of them may be dst itself, shifted). Returns the pixels done.
template <class I>
struct BlurBlockLanes {
  using V = typename I::V;
  static constexpr int kPixels = I::kBytes / 4;

  template <bool HalfSelf, int SelfEighths>
  static long long Of(unsigned* dst, const unsigned* ps, const unsigned* ph, const unsigned* const* others,
                      long long count, unsigned brightness) {
    const V halfMask = I::Set32(0x007F7F7F), eighthMask = I::Set32(0x001F1F1F);
    const V alphaMask = I::Set32(static_cast<int>(0xFF000000u));
    const V bright = I::Set32(static_cast<int>(brightness * 0x010101u));
    auto eighth = [&](V v) { return I::And(I::template Srl32<3>(v), eighthMask); };
    long long n = 0;
    for (; n + kPixels <= count; n += kPixels) {
      const V self = I::Load(ps + n);
      V v = I::And(I::template Srl32<1>(HalfSelf ? self : I::Load(ph + n)), halfMask);
      if constexpr (SelfEighths > 0) {
        const V e = eighth(self);
        for (int k = 0; k < SelfEighths; ++k) v = I::Add8(v, e);
      }
      for (int k = 0; k < 4 - SelfEighths; ++k) v = I::Add8(v, eighth(I::Load(others[k] + n)));
      v = I::AddsU8(v, bright);
      I::Store(dst + n, I::Or(v, I::And(self, alphaMask)));
    }
    return n;
  }

  template <bool HalfSelf>
  static long long Half(unsigned* dst, const unsigned* ps, const unsigned* ph, const unsigned* const* others,
                        int selfEighths, long long count, unsigned brightness) {
    switch (selfEighths) {
      case 0: return Of<HalfSelf, 0>(dst, ps, ph, others, count, brightness);
      case 1: return Of<HalfSelf, 1>(dst, ps, ph, others, count, brightness);
      case 2: return Of<HalfSelf, 2>(dst, ps, ph, others, count, brightness);
      case 3: return Of<HalfSelf, 3>(dst, ps, ph, others, count, brightness);
      default: return Of<HalfSelf, 4>(dst, ps, ph, others, count, brightness);
    }
  }

  static long long Blocks(unsigned* dst, const unsigned* const* src, long long count, unsigned brightness) {
    const unsigned* others[4];
    int selfEighths = 0, otherCount = 0;
    for (int k = 2; k < 6; ++k) {
      if (src[k] == src[0]) ++selfEighths;
      else others[otherCount++] = src[k];
    }
    return src[1] == src[0] ? Half<true>(dst, src[0], src[1], others, selfEighths, count, brightness)
                            : Half<false>(dst, src[0], src[1], others, selfEighths, count, brightness);
  }
};
