/*
 * Gives 16-byte register operations uniform names as stateless static functions, so they can be
 * called in any order and share nothing but the registers passed in. Bytes are widened to 16-bit
 * lanes with Lo8 and Hi8, worked on there, and narrowed again by PackU16; passing the low half
 * first restores the byte order.
 */
#pragma once
// The SSE2 instruction set for the byte-lane loops of filters_lanes.h. Like that header, include
// it inside an unnamed namespace only (after the SSE2 intrinsics header).
#if defined(__SSE2__)
struct Sse2 {
  using V = __m128i;
  static constexpr int kBytes = 16;
  static V Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static void Store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  static V Zero() { return _mm_setzero_si128(); }
  static V Ones() { return _mm_set1_epi8(-1); }
  static V Set8(int v) { return _mm_set1_epi8(static_cast<char>(v)); }
  static V Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
  static V Set32(int v) { return _mm_set1_epi32(v); }
  static V Set64(long long v) { return _mm_set1_epi64x(v); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  // The first operand is the inverted one: the result is ~a & b.
  static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V MaxU8(V a, V b) { return _mm_max_epu8(a, b); }
  static V MinU8(V a, V b) { return _mm_min_epu8(a, b); }
  static V EqU8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  static V Lo8(V a) { return _mm_unpacklo_epi8(a, _mm_setzero_si128()); }
  static V Hi8(V a) { return _mm_unpackhi_epi8(a, _mm_setzero_si128()); }
  // Puts each byte in the high half of its 16-bit lane, so 0x12 becomes 0x1200, where Lo8 gives
  // 0x0012.
  static V Up8Lo(V a) { return _mm_unpacklo_epi8(_mm_setzero_si128(), a); }
  static V Up8Hi(V a) { return _mm_unpackhi_epi8(_mm_setzero_si128(), a); }
  static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
  static V Max16(V a, V b) { return _mm_max_epi16(a, b); }
  static V Min16(V a, V b) { return _mm_min_epi16(a, b); }
  static V SubsU16(V a, V b) { return _mm_subs_epu16(a, b); }
  static V Mul16Lo(V a, V b) { return _mm_mullo_epi16(a, b); }
  static V Mul16Hi(V a, V b) { return _mm_mulhi_epu16(a, b); }
  template <int k>
  static V Srl16(V a) { return _mm_srli_epi16(a, k); }
  template <int k>
  static V Sll16(V a) { return _mm_slli_epi16(a, k); }
  // 0x1B picks lanes 3, 2, 1, 0, so p0 p1 p2 p3 becomes p3 p2 p1 p0.
  static V ReversePixels(V a) { return _mm_shuffle_epi32(a, 0x1B); }
  static V LeftClamped(V a) { return _mm_shuffle_epi32(a, 0x90); }   // p0 p0 p1 p2
  static V RightClamped(V a) { return _mm_shuffle_epi32(a, 0xF9); }  // p1 p2 p3 p3
  static V TakeAlpha(V mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
  // Lanes are read as signed: 300 packs to 255, but 0x8000 and above count as negative and pack to
  // 0.
  static V PackU16(V a, V b) { return _mm_packus_epi16(a, b); }
  static V Lo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
  static V Hi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
  static V Madd16(V a, V b) { return _mm_madd_epi16(a, b); }
  // The input is signed and must not be negative. Above 2^24 the conversion to float may round
  // before the root is taken; 15 gives 3.
  static V RootTrunc32(V a) { return _mm_cvttps_epi32(_mm_sqrt_ps(_mm_cvtepi32_ps(a))); }
  static V PackS32(V a, V b) { return _mm_packs_epi32(a, b); }
  // Wraps modulo 256, so 200 + 100 gives 44, where AddsU8 stops at 255.
  static V Add8(V a, V b) { return _mm_add_epi8(a, b); }
  static V AddsU8(V a, V b) { return _mm_adds_epu8(a, b); }
  template <int k>
  static V Srl32(V a) { return _mm_srli_epi32(a, k); }
};
#endif
