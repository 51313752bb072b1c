// The back end of drawing: per tile, the queued clears, triangles and lines in submission order,
// with depth test, texture stages, specular, fog, alpha test and blending.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "device/soft_device/soft_core.h"
#include "device/soft_device/spans.h"
#include "platform/cpu.h"

// The 8-lane span code is only ever inlined into its AVX2 function; the note on passing AVX
// vectors between functions compiled without AVX does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace terra {
namespace soft {
namespace {

// Holds i/255 for each byte value, so reading a texel or target pixel costs a lookup instead of a
// division. ToByte undoes it: 128 becomes about 0.502, and 0.502 * 255 + 0.5 truncates back to
// 128.
struct ByteTable {
  float v[256];
  ByteTable() {
    for (int i = 0; i < 256; ++i) v[i] = static_cast<float>(i) / 255.0f;
  }
};
const ByteTable kByte;

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Colours become bytes by rounding, so that i/255 comes back as exactly i.
inline uint32_t ToByte(float v) { return static_cast<uint32_t>(Clamp01(v) * 255.0f + 0.5f); }

// Expects a positive size. The mask also handles negative indices, as -1 & 255 is 255; the
// remainder keeps the sign of i and needs the correction, as -1 % 6 is -1 and becomes 5.
inline int Wrap(int i, int size) {
  if ((size & (size - 1)) == 0) return i & (size - 1);
  int m = i % size;
  return m < 0 ? m + size : m;
}

// Takes alpha from the top byte, then red, green and blue, and writes them as r, g, b, a. The
// shading and blending code counts on alpha being at index 3.
inline void Unpack(uint32_t p, float* out) {
  out[0] = kByte.v[(p >> 16) & 0xFF];
  out[1] = kByte.v[(p >> 8) & 0xFF];
  out[2] = kByte.v[p & 0xFF];
  out[3] = kByte.v[p >> 24];
}

// Converting a float that does not fit an int is undefined, so huge coordinates become 0 before
// FloorInt sees them. NaN fails the comparison and becomes 0 too.
inline float SafeCoord(float v) { return std::fabs(v) < 1e7f ? v : 0.0f; }

// floor() for the bounded coordinates above, without a library call.
inline int FloorInt(float v) {
  // The cast truncates towards zero, so -0.25 gives 0 and has to step down to -1, while -2.0 gives
  // -2 and stays.
  int i = static_cast<int>(v);
  return v < static_cast<float>(i) ? i - 1 : i;
}

// Wrap addressing; point or bilinear sampling of level 0 (anisotropic filters as bilinear).
void Sample(const StageRaster& st, uint32_t filter, float u, float v, float* out) {
  const int size = st.size;
  const float s = static_cast<float>(size);
  if (filter == kFilterLinear || filter == kFilterAnisotropic) {
    // The half-texel shift puts texel centres on whole numbers. With size 4, u = 0.5 gives 1.5, an
    // even mix of texels 1 and 2; u = 0 gives -0.5, an even mix of texels 3 and 0 across the wrap.
    float fu = SafeCoord(u * s - 0.5f), fv = SafeCoord(v * s - 0.5f);
    int x0 = FloorInt(fu), y0 = FloorInt(fv);
    // The weights need the unwrapped x0 and y0; taken after Wrap, they would leave 0..1 at the
    // texture's border.
    float wx = fu - static_cast<float>(x0), wy = fv - static_cast<float>(y0);
    int x1 = Wrap(x0 + 1, size), y1 = Wrap(y0 + 1, size);
    x0 = Wrap(x0, size);
    y0 = Wrap(y0, size);
    const uint32_t* r0 = st.texels + static_cast<size_t>(y0) * size;
    const uint32_t* r1 = st.texels + static_cast<size_t>(y1) * size;
    float t00[4], t10[4], t01[4], t11[4];
    Unpack(r0[x0], t00);
    Unpack(r0[x1], t10);
    Unpack(r1[x0], t01);
    Unpack(r1[x1], t11);
    for (int c = 0; c < 4; ++c) {
      float top = t00[c] + wx * (t10[c] - t00[c]);
      float bottom = t01[c] + wx * (t11[c] - t01[c]);
      out[c] = top + wy * (bottom - top);
    }
    return;
  }
  const int x = Wrap(FloorInt(SafeCoord(u * s)), size), y = Wrap(FloorInt(SafeCoord(v * s)), size);
  Unpack(st.texels[static_cast<size_t>(y) * size + x], out);
}

// Returns a pointer to the chosen colour itself and copies into scratch only when a modifier bit
// is set. Two arguments in use at once therefore need separate scratch arrays, and a result may
// alias current.
inline const float* Argument(uint32_t arg, const float* diffuse, const float* current, const float* texture,
                             const float* specular, float* scratch) {
  static const float kWhite[4] = {1, 1, 1, 1};
  static const float kZero[4] = {0, 0, 0, 0};
  const float* src;
  switch (arg & 0xF) {
    case kTaDiffuse: src = diffuse; break;
    case kTaCurrent: src = current; break;
    case kTaTexture: src = texture; break;
    case 3: src = kWhite; break;  // texture factor, never set: white
    case 4: src = specular; break;
    default: src = kZero; break;
  }
  if ((arg & 0x30) == 0) return src;
  for (int c = 0; c < 4; ++c) scratch[c] = src[c];
  // Replicate runs before complement, so with both bits set every channel becomes 1 - alpha: an
  // alpha of 0.25 gives 0.75 throughout.
  if (arg & 0x20)  // alpha replicate
    scratch[0] = scratch[1] = scratch[2] = scratch[3];
  if (arg & 0x10)  // complement
    for (int c = 0; c < 4; ++c) scratch[c] = 1 - scratch[c];
  return scratch;
}

// Works on one channel with inputs in 0..1. Only the operations that can leave that range clamp:
// MODULATE2X of 0.75 and 0.75 is 1.125 and becomes 1, while a plain product stays inside.
inline float Operate(uint32_t op, float a, float b) {
  switch (op) {
    case kTopSelectArg1: return a;
    case kTopSelectArg2: return b;
    case kTopModulate2x: return Clamp01(2 * a * b);
    case kTopModulate4x: return Clamp01(4 * a * b);
    case kTopAdd: return Clamp01(a + b);
    case kTopAddSigned: return Clamp01(a + b - 0.5f);
    case kTopSubtract: return Clamp01(a - b);
    default: return a * b;  // MODULATE, and the operations nobody sets
  }
}

// The colour of one fragment after the texture stages, specular and fog; false when the alpha
// test rejects it.
inline bool ShadeFragment(const RasterState& rs, const uint8_t* filters, const float* a,
                          float* out) {
  // Interpolated values can round slightly past 0 or 1. Clamping them here lets the stages below
  // rely on inputs in range.
  float diffuse[4] = {Clamp01(a[kR]), Clamp01(a[kG]), Clamp01(a[kB]), Clamp01(a[kA])};
  float specular[4] = {Clamp01(a[kSR]), Clamp01(a[kSG]), Clamp01(a[kSB]), 0};
  float current[4] = {diffuse[0], diffuse[1], diffuse[2], diffuse[3]};
  float du = 0, dv = 0;
  const float* bump = nullptr;
  for (int s = 0; s < rs.activeStages; ++s) {
    const StageRaster& st = rs.stages[s];
    float texture[4] = {1, 1, 1, 1};
    if (st.texels != nullptr && st.readsTexture) {
      // Each stage's pair sits right after the previous one in Attr, so stage 2 reads kU2 and kV2,
      // at kU0 + 4 and kV0 + 4.
      float u = a[kU0 + 2 * s], v = a[kV0 + 2 * s];
      // The offsets and the matrix both come from the stage before. With the default matrix 1, 0,
      // 0, 1, a du of 0.5 moves u by 0.5 and leaves v alone.
      if (bump != nullptr) {
        u += bump[0] * du + bump[2] * dv;
        v += bump[1] * du + bump[3] * dv;
      }
      Sample(st, filters[s], u, v, texture);
    }
    // Cleared on every stage, whether or not it read a texture, so a bump stage shifts only the
    // lookup of the stage directly after it.
    bump = nullptr;
    float s1[4], s2[4];
    // Alpha goes first and is stored at once, so a colour argument that replicates the alpha of
    // CURRENT sees this stage's new alpha. A bump stage runs its alpha operation too, before it
    // skips the colour part.
    if (st.alphaOp != kTopDisable) {
      const float* a1 = Argument(st.alphaArg1, diffuse, current, texture, specular, s1);
      const float* a2 = Argument(st.alphaArg2, diffuse, current, texture, specular, s2);
      current[3] = Operate(st.alphaOp, a1[3], a2[3]);
    }
    if (st.colorOp == kTopBumpEnvMap) {
      // The texture is read as unsigned offsets: red is du, green dv. The colour passes on.
      du = texture[0];
      dv = texture[1];
      bump = st.bump;
      continue;
    }
    const float* a1 = Argument(st.colorArg1, diffuse, current, texture, specular, s1);
    const float* a2 = Argument(st.colorArg2, diffuse, current, texture, specular, s2);
    float result[3];
    // The two explicit cases give the same values as Operate and only spare its switch on each
    // channel.
    switch (st.colorOp) {
      case kTopModulate:
        for (int c = 0; c < 3; ++c) result[c] = a1[c] * a2[c];
        break;
      case kTopSelectArg1:
        for (int c = 0; c < 3; ++c) result[c] = a1[c];
        break;
      default:
        for (int c = 0; c < 3; ++c) result[c] = Operate(st.colorOp, a1[c], a2[c]);
        break;
    }
    for (int c = 0; c < 3; ++c) current[c] = result[c];
  }
  // Specular is added after all stages and before fog, so highlights fade with distance fog like
  // the rest. Neither step touches alpha.
  if (rs.specular)
    for (int c = 0; c < 3; ++c) current[c] = Clamp01(current[c] + specular[c]);
  if (rs.fog) {
    // The factor weighs the fragment, not the fog: 0.25 leaves a quarter of the fragment's colour
    // and three quarters of the fog colour.
    float f = Clamp01(a[kFog]);
    for (int c = 0; c < 3; ++c) current[c] = f * current[c] + (1 - f) * rs.fogColor[c];
  }
  for (int c = 0; c < 4; ++c) out[c] = current[c];
  // The test compares whole bytes, with alpha rounded as the target would store it: 0.5 becomes
  // 128 and passes GREATEREQUAL against 128.
  if (rs.alphaTest) {
    uint32_t alpha = ToByte(current[3]);
    bool pass;
    switch (rs.alphaFunc) {
      case kCmpNever: pass = false; break;
      case kCmpLess: pass = alpha < rs.alphaRef; break;
      case kCmpEqual: pass = alpha == rs.alphaRef; break;
      case kCmpLessEqual: pass = alpha <= rs.alphaRef; break;
      case kCmpGreater: pass = alpha > rs.alphaRef; break;
      case kCmpNotEqual: pass = alpha != rs.alphaRef; break;
      case kCmpGreaterEqual: pass = alpha >= rs.alphaRef; break;
      default: pass = true; break;
    }
    if (!pass) return false;
  }
  return true;
}

// Reads as "z func stored", with the new fragment on the left. EQUAL compares floats exactly, so a
// second pass over the same geometry matches only if its depth comes out bit for bit the same.
inline bool DepthPass(uint32_t func, float z, float stored) {
  switch (func) {
    case kCmpNever: return false;
    case kCmpLess: return z < stored;
    case kCmpEqual: return z == stored;
    case kCmpLessEqual: return z <= stored;
    case kCmpGreater: return z > stored;
    case kCmpNotEqual: return z != stored;
    case kCmpGreaterEqual: return z >= stored;
    default: return true;
  }
}

// Fills one factor per channel, alpha included; with the colour factors, the alpha channel is
// weighed by alpha itself.
inline void Factors(uint32_t f, const float* src, const float* dst, float* out) {
  switch (f) {
    case kBlendZero: out[0] = out[1] = out[2] = out[3] = 0; return;
    case kBlendSrcColor: for (int c = 0; c < 4; ++c) out[c] = src[c]; return;
    case kBlendInvSrcColor: for (int c = 0; c < 4; ++c) out[c] = 1 - src[c]; return;
    case kBlendSrcAlpha: out[0] = out[1] = out[2] = out[3] = src[3]; return;
    case kBlendInvSrcAlpha: out[0] = out[1] = out[2] = out[3] = 1 - src[3]; return;
    case kBlendDestAlpha: out[0] = out[1] = out[2] = out[3] = dst[3]; return;
    case kBlendInvDestAlpha: out[0] = out[1] = out[2] = out[3] = 1 - dst[3]; return;
    case kBlendDestColor: for (int c = 0; c < 4; ++c) out[c] = dst[c]; return;
    case kBlendInvDestColor: for (int c = 0; c < 4; ++c) out[c] = 1 - dst[c]; return;
    default: out[0] = out[1] = out[2] = out[3] = 1; return;  // ONE
  }
}

// Blending starts from the fragment already rounded to bytes, not from the full float colour.
// White with alpha 128 over zero, using SRCALPHA and INVSRCALPHA, gives 128 in the colours and 64
// in alpha, since alpha is weighed by itself. Without blending, old is ignored.
inline uint32_t Combine(const RasterState& rs, const float* colour, uint32_t old) {
  uint32_t b[4];
  for (int c = 0; c < 4; ++c) b[c] = ToByte(colour[c]);  // the fragment as the target stores it
  if (rs.blend) {
    const float src[4] = {kByte.v[b[0]], kByte.v[b[1]], kByte.v[b[2]], kByte.v[b[3]]};
    const float dst[4] = {kByte.v[(old >> 16) & 0xFF], kByte.v[(old >> 8) & 0xFF], kByte.v[old & 0xFF],
                          kByte.v[old >> 24]};
    float r[4], sf[4], df[4];
    // Factors do not apply to MIN and MAX; every other operation weighs both sides.
    if (rs.blendOp != kBlendOpMin && rs.blendOp != kBlendOpMax) {
      Factors(rs.srcBlend, src, dst, sf);
      Factors(rs.destBlend, src, dst, df);
    }
    switch (rs.blendOp) {
      case kBlendOpMin:
        for (int c = 0; c < 4; ++c) r[c] = std::min(src[c], dst[c]);
        break;
      case kBlendOpMax:
        for (int c = 0; c < 4; ++c) r[c] = std::max(src[c], dst[c]);
        break;
      case kBlendOpSubtract:
        for (int c = 0; c < 4; ++c) r[c] = src[c] * sf[c] - dst[c] * df[c];
        break;
      case kBlendOpRevSubtract:
        for (int c = 0; c < 4; ++c) r[c] = dst[c] * df[c] - src[c] * sf[c];
        break;
      default:
        for (int c = 0; c < 4; ++c) r[c] = src[c] * sf[c] + dst[c] * df[c];
        break;
    }
    // Sums above 1 and differences below 0 are legal up to here; ToByte clamps them.
    for (int c = 0; c < 4; ++c) b[c] = ToByte(r[c]);
  }
  return (b[3] << 24) | (b[0] << 16) | (b[1] << 8) | b[2];
}

// The depth test comes first so hidden fragments are never shaded. Depth is written only after the
// alpha test, or the cut-out parts of a texture would still hide what is drawn behind them later.
// With zEnable off, zWrite has no effect.
inline void Fragment(const RasterState& rs, const TileTarget& t, int px, int py, float z,
                     const uint8_t* filters, const float* attrs) {
  const size_t at = static_cast<size_t>(py) * t.pitch + px;
  if (rs.zEnable && !DepthPass(rs.zFunc, z, t.depth[at])) return;
  float colour[4];
  if (!ShadeFragment(rs, filters, attrs, colour)) return;
  if (rs.zEnable && rs.zWrite) t.depth[at] = z;
  t.colour[at] = Combine(rs, colour, t.colour[at]);
}

// The general path: walks the triangle's bounding box cut to the tile and tests each pixel centre
// against three edge functions. The triangle's maxima are inclusive while the tile's ends are
// exclusive, hence the - 1.
void DrawTriangle(const RasterState& rs, const SetupTri& tri, const TileTarget& t) {
  const int x0 = std::max(tri.minX, t.x0), x1 = std::min(tri.maxX, t.x1 - 1);
  const int y0 = std::max(tri.minY, t.y0), y1 = std::min(tri.maxY, t.y1 - 1);
  if (x0 > x1 || y0 > y1) return;
  int64_t ex[3], ey[3], row[3];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int64_t dx = tri.x[j] - tri.x[i], dy = tri.y[j] - tri.y[i];
    // One pixel is 256 sub-pixel units, so a step changes the edge function by 256 times the
    // edge's extent. The products need 64 bits: an edge 2048 pixels long is 524288 units, and its
    // square is about 2.7e11.
    ex[i] = -dy * 256;  // change per pixel to the right
    ey[i] = dx * 256;   // change per row down
    // A cross product that is zero on the edge and positive inside. The bias turns an exact zero
    // into -1 on edges that are neither top nor left, so a pixel centre on an edge shared by two
    // triangles is drawn once. All integers, so stepping never drifts.
    row[i] = dx * (static_cast<int64_t>(y0) * 256 - tri.y[i]) - dy * (static_cast<int64_t>(x0) * 256 - tri.x[i]) +
             tri.bias[i];
  }
  float attrs[kAttrCount];
  // Attributes named in attrList are overwritten at every pixel below; only the others keep the
  // first vertex's values.
  if (rs.flat) std::memcpy(attrs, tri.flat, sizeof attrs);
  for (int py = y0; py <= y1; ++py) {
    int64_t e0 = row[0], e1 = row[1], e2 = row[2];
    const float fy = static_cast<float>(py) - tri.fy0;
    for (int px = x0; px <= x1; ++px, e0 += ex[0], e1 += ex[1], e2 += ex[2]) {
      // The OR has its sign bit set if any of the three is negative, so one test covers all edges.
      if ((e0 | e1 | e2) < 0) continue;
      const float fx = static_cast<float>(px) - tri.fx0;
      const float z = tri.z[0] + tri.z[1] * fx + tri.z[2] * fy;
      // Attribute/w and 1/w are linear on screen, the attribute itself is not. Halfway between
      // ends with 1/w of 1 and 0.25 and values 0 and 1, the result is 0.125 / 0.625 = 0.2, not
      // 0.5. Depth is linear on screen and skips the division.
      const float w = 1.0f / (tri.iw[0] + tri.iw[1] * fx + tri.iw[2] * fy);
      for (int k = 0; k < rs.attrCount; ++k) {
        const float* p = tri.plane[rs.attrList[k]];
        attrs[rs.attrList[k]] = (p[0] + p[1] * fx + p[2] * fy) * w;
      }
      Fragment(rs, t, px, py, z, tri.filter, attrs);
    }
    for (int i = 0; i < 3; ++i) row[i] += ey[i];
  }
}

// Lines step along their major axis one pixel centre at a time and leave out the last pixel.
void DrawLine(const RasterState& rs, const SetupLine& l, const TileTarget& t) {
  const float dx = l.x1 - l.x0, dy = l.y1 - l.y0;
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  // m is the coordinate along the major axis, n the one across it.
  const float m0 = xMajor ? l.x0 : l.y0, m1 = xMajor ? l.x1 : l.y1;
  const float n0 = xMajor ? l.y0 : l.x0, dn = xMajor ? dy : dx, dm = m1 - m0;
  int a = static_cast<int>(std::floor(m0 + 0.5f)), b = static_cast<int>(std::floor(m1 + 0.5f));
  int first, last;  // inclusive
  // The range leaves out the end pixel whichever way the line runs: 2 to 5 draws 2, 3, 4, and 5 to
  // 2 draws 5, 4, 3. Connected lines thus do not draw their joint twice. Ends that round to the
  // same pixel draw nothing, which also keeps dm from being zero below.
  if (b > a) {
    first = a;
    last = b - 1;
  } else if (b < a) {
    first = b + 1;
    last = a;
  } else {
    return;
  }
  const int lo = xMajor ? std::max(t.x0, l.minX) : std::max(t.y0, l.minY);
  const int hi = xMajor ? std::min(t.x1 - 1, l.maxX) : std::min(t.y1 - 1, l.maxY);
  first = std::max(first, lo);
  last = std::min(last, hi);
  float attrs[kAttrCount];
  if (rs.flat) std::memcpy(attrs, l.flat, sizeof attrs);
  for (int m = first; m <= last; ++m) {
    // Measured from the line's own start, not from the clipped first pixel, so every tile computes
    // the same pixels for a line crossing it. The clamp is for ends rounded outwards: a start at
    // 2.4 has its first pixel at 2, where s would be negative.
    float s = Clamp01((static_cast<float>(m) - m0) / dm);
    int n = static_cast<int>(std::floor(n0 + s * dn + 0.5f));
    int px = xMajor ? m : n, py = xMajor ? n : m;
    // The loop bounds limit only the major axis; the minor coordinate has to be checked against
    // tile and clip rectangle at each pixel.
    if (px < t.x0 || px >= t.x1 || py < t.y0 || py >= t.y1) continue;
    if (px < l.minX || px > l.maxX || py < l.minY || py > l.maxY) continue;
    const float z = l.z0 + s * (l.z1 - l.z0);
    const float w = 1.0f / (l.iw0 + s * (l.iw1 - l.iw0));
    for (int k = 0; k < rs.attrCount; ++k) {
      const int at = rs.attrList[k];
      attrs[at] = (l.a0[at] + s * (l.a1[at] - l.a0[at])) * w;
    }
    Fragment(rs, t, px, py, z, l.filter, attrs);
  }
}

void TriangleSpans4(const RasterState& rs, const SetupTri& tri, const TileTarget& t) {
  spans::DrawTriangleSpans<4>(rs, tri, t);
}



using TriangleSpansFn = void (*)(const RasterState&, const SetupTri&, const TileTarget&);
// Atomic because SetSpanWidth can replace it while tiles read it. TriangleSpans8 is stored here
// only after CpuHasAvx2 said yes. Null means no span path.
std::atomic<TriangleSpansFn> triangleSpans{CpuHasAvx2() ? TriangleSpans8 : TriangleSpans4};

// Which texture arguments the span path knows, as its sources: 0 diffuse (CURRENT is the diffuse
// colour in the first stage), 1 texture, 2 white (the texture factor, never set); -1 otherwise.
int SpanSource(uint32_t arg) {
  if (arg & 0x30) return -1;  // complement and alpha replicate
  switch (arg & 0xF) {
    case kTaDiffuse:
    case kTaCurrent: return 0;
    case kTaTexture: return 1;
    case 3: return 2;
    default: return -1;
  }
}

// The operations the single-stage span code handles; a stage with any other may still run as a
// cascade.
bool SpanOp(uint32_t op) { return op == kTopSelectArg1 || op == kTopSelectArg2 || op == kTopModulate; }

}  // namespace

// A request that cannot be met, such as 8 without AVX2 or an unknown width, changes nothing, and
// the return value tells the width still in use.
int SetSpanWidth(int lanes) {
  if (lanes == 8 && CpuHasAvx2())
    triangleSpans = TriangleSpans8;
  else if (lanes == 4)
    triangleSpans = TriangleSpans4;
  else if (lanes == 0)
    triangleSpans = nullptr;
  const TriangleSpansFn f = triangleSpans.load();
  return f == TriangleSpans8 ? 8 : f == TriangleSpans4 ? 4 : 0;
}

// A cascade the span path runs stage by stage: no argument modifiers (the complement and alpha
// replicate), no specular argument, and every texture read of a power-of-two size.
bool PlanCascade(const RasterState& rs, SpanPlan& p) {
  // Needs a fresh plan, since the shifts only count up from zero: size 256 ends at 8. Arguments
  // are checked even where the operation ignores them, so this is stricter than the single-stage
  // plan.
  for (int s = 0; s < rs.activeStages; ++s) {
    const StageRaster& st = rs.stages[s];
    // The specular argument reads an attribute that is interpolated only with specular on.
    for (uint32_t arg : {st.colorArg1, st.colorArg2, st.alphaArg1, st.alphaArg2})
      if ((arg & 0x30) != 0 || (arg & 0xF) == 4) return false;
    if (st.texels != nullptr && st.readsTexture) {
      if (st.size <= 0 || (st.size & (st.size - 1)) != 0) return false;
      while ((1 << p.stageShift[s]) < st.size) ++p.stageShift[s];
    }
  }
  return true;
}

// Reads the stages, so they must be filled in first. A single simple stage gets the compact plan;
// several stages, or one the compact plan cannot express, are tried as a cascade; failing both,
// usable stays false and RasterTile falls back to DrawTriangle.
void PlanSpans(RasterState& rs) {
  SpanPlan& p = rs.span;
  p = SpanPlan{};
  if (rs.activeStages > 1) {
    p.cascade = p.usable = PlanCascade(rs, p);
    return;
  }
  if (rs.activeStages == 1) {
    const StageRaster& st = rs.stages[0];
    if (!SpanOp(st.colorOp) || (st.alphaOp != kTopDisable && !SpanOp(st.alphaOp))) {
      p.cascade = p.usable = PlanCascade(rs, p);
      return;
    }
    p.colorOp = st.colorOp;
    p.alphaOp = st.alphaOp;
    const uint32_t args[4] = {st.colorArg1, st.colorArg2, st.alphaArg1, st.alphaArg2};
    // Only arguments the operation reads have to be known: SELECTARG1 of the texture qualifies
    // whatever its second argument is. The order matches args above and src below.
    const bool used[4] = {st.colorOp != kTopSelectArg2, st.colorOp != kTopSelectArg1,
                          st.alphaOp != kTopDisable && st.alphaOp != kTopSelectArg2,
                          st.alphaOp != kTopDisable && st.alphaOp != kTopSelectArg1};
    uint8_t* src[4] = {&p.colorSrc[0], &p.colorSrc[1], &p.alphaSrc[0], &p.alphaSrc[1]};
    for (int i = 0; i < 4; ++i) {
      if (!used[i]) continue;
      const int s = SpanSource(args[i]);
      if (s < 0) {
        // Drops the half-filled plan before trying the cascade, which still accepts some arguments
        // SpanSource does not know.
        p = SpanPlan{};
        p.cascade = p.usable = PlanCascade(rs, p);
        return;
      }
      *src[i] = static_cast<uint8_t>(s);
    }
    p.sample = st.texels != nullptr && st.readsTexture;
    if (p.sample) {
      // Returning here leaves usable false; a cascade would refuse the same size.
      if (st.size <= 0 || (st.size & (st.size - 1)) != 0) return;
      while ((1 << p.sizeShift) < st.size) ++p.sizeShift;
    }
  }
  // Also reached with no active stage, where the plan's defaults pass the diffuse colour through.
  p.usable = true;
}

}  // namespace soft

void SoftDeviceCore::RasterTile(int tile) {
  using namespace soft;
  // Tiles go out column by column: threads taking consecutive jobs then work on tiles one above
  // the other, which share no cache line, rather than side by side, where a row's end and the next
  // tile's start may share one unless the buffers happen to be aligned to a line.
  const int tx = tile / tilesY, ty = tile % tilesY;
  // Loaded once, so a whole tile is drawn at one width. Relaxed order is enough, as the pointer
  // leads to code and no other data is published with it.
  const TriangleSpansFn spanTriangle = triangleSpans.load(std::memory_order_relaxed);
  // Tiles on the right and bottom borders are cut to the target: at width 100, the fourth column
  // covers pixels 96 to 99.
  TileTarget t{colour.get(), depth.get(), width, tx * kTileSize, ty * kTileSize,
               std::min(width, (tx + 1) * kTileSize), std::min(height, (ty + 1) * kTileSize)};
  for (int c = 0; c < chunkCount; ++c) {
    const Chunk& k = *chunks[c];
    // The rectangle is inclusive, and the default of -1 for tx1 and ty1 makes a chunk match no
    // tile. The check must come before the bin index, which is valid only inside the rectangle.
    if (tx < k.tx0 || tx > k.tx1 || ty < k.ty0 || ty > k.ty1) continue;
    // Clears are queued like draws, so one issued between two draws takes effect between them in
    // every tile.
    if (k.kind == Chunk::kClear) {
      const int x0 = std::max(t.x0, k.cx0), x1 = std::min(t.x1, k.cx1);
      const int y0 = std::max(t.y0, k.cy0), y1 = std::min(t.y1, k.cy1);
      for (int y = y0; y < y1; ++y) {
        if (k.clearFlags & kClearTarget) std::fill(t.colour + y * width + x0, t.colour + y * width + x1, k.clearColor);
        if (k.clearFlags & kClearZBuffer) std::fill(t.depth + y * width + x0, t.depth + y * width + x1, k.clearZ);
      }
      continue;
    }
    const RasterState& rs = states[k.state];
    // Bins run row by row within the chunk's rectangle: for columns 2 to 4 and rows 1 to 3, tile
    // (3, 2) is bin 1 * 3 + 1 = 4. binOffsets holds one entry more than there are bins, so bin + 1
    // is valid for the last.
    const int bin = (ty - k.ty0) * (k.tx1 - k.tx0 + 1) + (tx - k.tx0);
    for (uint32_t i = k.binOffsets[bin]; i < k.binOffsets[bin + 1]; ++i) {
      // Lines have no span version and go through the general code whatever the plan says.
      if (k.kind == Chunk::kTris && rs.span.usable && spanTriangle)
        spanTriangle(rs, k.tris[k.binItems[i]], t);
      else if (k.kind == Chunk::kTris)
        DrawTriangle(rs, k.tris[k.binItems[i]], t);
      else
        DrawLine(rs, k.lines[k.binItems[i]], t);
    }
  }
}

}  // namespace terra
