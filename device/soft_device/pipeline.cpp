// The front end of drawing: vertex transform and lighting, texture coordinate generation, fog,
// clipping, culling, triangle and line set-up, and binning into screen tiles.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "platform/worker_pool.h"
#include "device/soft_device/soft_core.h"

namespace terra {
namespace soft {
namespace {

constexpr uint32_t kChunkPrimitives = 1024;   // at most, per chunk
constexpr uint32_t kMinChunkPrimitives = 32;  // at least, when a draw is split for more threads
constexpr size_t kQueueLimit = 1 << 16;  // queued primitives before the tiles are drawn
constexpr float kGuard = 8.0f;           // guard band, in viewport half-sizes

struct LightPrep {
  bool point;
  float px, py, pz;  // point: position; directional: L = -direction, normalised
  float range;
  float a0, a1, a2;
  float dr, dg, db, sr, sg, sb, ar, ag, ab;
};

struct DrawContext {
  Matrix clip;        // world * view * projection
  Matrix worldView;
  bool identityWorldView;
  int posOffset = 0, normalOffset = -1, diffuseOffset = -1, texOffset = -1;
  bool lighting;
  bool localViewer, normalize, specular;
  LightPrep lights[kMaxLights];
  int lightCount = 0;
  float globalAmbient[3];
  ColorValue diffuse, ambient, specularColour, emissive;
  uint32_t diffuseSource, ambientSource, specularSource, emissiveSource;
  float power;
  bool fog;
  uint32_t fogMode;
  float fogStart, fogEnd, fogDensity;
  bool rangeFog;
  bool stageCoords[kTextureStages];
  uint32_t stageGen[kTextureStages];
  // viewport mapping
  float vx, vy, halfW, halfH, minZ, depthScale;
  bool filterByArea;  // some stage picks its filter by the texel density
};

bool IsIdentity(const Matrix& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
  return true;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[r][k] * b.m[k][c];
      out.m[r][c] = s;
    }
  return out;
}

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

inline ColorValue Unpack(uint32_t c) {
  return {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
          static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
}

// Which arguments an operation reads: bit 0 arg1, bit 1 arg2.
inline int ArgsUsed(uint32_t op) {
  switch (op) {
    case kTopDisable: return 0;
    case kTopSelectArg1: return 1;
    case kTopSelectArg2: return 2;
    default: return 3;
  }
}

inline bool IsTextureArg(uint32_t arg) { return (arg & 0xF) == kTaTexture; }

// The clip-space position: all that clipping and culling need, so a vertex is lit only once a
// primitive that uses it is known to be drawn.
inline void TransformVertex(const DrawContext& dc, const uint8_t* v, ClipVertex& out) {
  float p[3];
  std::memcpy(p, v + dc.posOffset, sizeof p);
  const Matrix& m = dc.clip;
  out.x = p[0] * m.m[0][0] + p[1] * m.m[1][0] + p[2] * m.m[2][0] + m.m[3][0];
  out.y = p[0] * m.m[0][1] + p[1] * m.m[1][1] + p[2] * m.m[2][1] + m.m[3][1];
  out.z = p[0] * m.m[0][2] + p[1] * m.m[1][2] + p[2] * m.m[2][2] + m.m[3][2];
  out.w = p[0] * m.m[0][3] + p[1] * m.m[1][3] + p[2] * m.m[2][3] + m.m[3][3];
}

// The attributes: lit colours, fog and texture coordinates, a function of the vertex bytes alone.
void LightVertex(const DrawContext& dc, const uint8_t* v, ClipVertex& out) {
  float p[3], n[3] = {0, 0, 0};
  std::memcpy(p, v + dc.posOffset, sizeof p);
  if (dc.normalOffset >= 0) std::memcpy(n, v + dc.normalOffset, sizeof n);
  uint32_t vdiffuse = 0xFFFFFFFFu;
  if (dc.diffuseOffset >= 0) std::memcpy(&vdiffuse, v + dc.diffuseOffset, 4);
  float uv[2] = {0, 0};
  if (dc.texOffset >= 0) std::memcpy(uv, v + dc.texOffset, sizeof uv);

  // Camera space. The world-view matrix is applied to normals by its upper 3x3, which is right
  // for rotations and uniform scales (the renderer's view is a fixed quarter turn).
  float cp[3] = {p[0], p[1], p[2]}, cn[3] = {n[0], n[1], n[2]};
  if (!dc.identityWorldView) {
    const Matrix& w = dc.worldView;
    for (int i = 0; i < 3; ++i) {
      cp[i] = p[0] * w.m[0][i] + p[1] * w.m[1][i] + p[2] * w.m[2][i] + w.m[3][i];
      cn[i] = n[0] * w.m[0][i] + n[1] * w.m[1][i] + n[2] * w.m[2][i];
    }
  }
  if (dc.normalize) {
    float len = std::sqrt(cn[0] * cn[0] + cn[1] * cn[1] + cn[2] * cn[2]);
    if (len > 0) {
      cn[0] /= len;
      cn[1] /= len;
      cn[2] /= len;
    }
  }

  const ColorValue vc = Unpack(vdiffuse);
  if (!dc.lighting) {
    out.a[kR] = vc.r;
    out.a[kG] = vc.g;
    out.a[kB] = vc.b;
    out.a[kA] = vc.a;
    out.a[kSR] = out.a[kSG] = out.a[kSB] = 0;
  } else {
    // A colour source naming a vertex colour the format lacks falls back to the material.
    const bool haveColour1 = dc.diffuseOffset >= 0;
    auto pick = [&](uint32_t source, const ColorValue& mat) -> ColorValue {
      return source == kMcsColor1 && haveColour1 ? vc : mat;
    };
    const ColorValue cd = pick(dc.diffuseSource, dc.diffuse);
    const ColorValue ca = pick(dc.ambientSource, dc.ambient);
    const ColorValue cs = pick(dc.specularSource, dc.specularColour);
    const ColorValue ce = pick(dc.emissiveSource, dc.emissive);
    float amb[3] = {dc.globalAmbient[0], dc.globalAmbient[1], dc.globalAmbient[2]};
    float dif[3] = {0, 0, 0}, spe[3] = {0, 0, 0};
    float view[3] = {0, 0, 1};
    if (dc.localViewer) {
      float len = std::sqrt(cp[0] * cp[0] + cp[1] * cp[1] + cp[2] * cp[2]);
      if (len > 0) {
        view[0] = cp[0] / len;
        view[1] = cp[1] / len;
        view[2] = cp[2] / len;
      }
    }
    for (int i = 0; i < dc.lightCount; ++i) {
      const LightPrep& l = dc.lights[i];
      float L[3], att = 1;
      if (l.point) {
        float d[3] = {l.px - cp[0], l.py - cp[1], l.pz - cp[2]};
        float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (dist > l.range) continue;  // beyond the range a light gives nothing, not even ambient
        if (dist > 0) {
          L[0] = d[0] / dist;
          L[1] = d[1] / dist;
          L[2] = d[2] / dist;
        } else {
          L[0] = L[1] = L[2] = 0;
        }
        float den = l.a0 + l.a1 * dist + l.a2 * dist * dist;
        att = den > 0 ? 1.0f / den : 1.0f;
      } else {
        L[0] = l.px;
        L[1] = l.py;
        L[2] = l.pz;
      }
      amb[0] += l.ar * att;
      amb[1] += l.ag * att;
      amb[2] += l.ab * att;
      float ndl = cn[0] * L[0] + cn[1] * L[1] + cn[2] * L[2];
      if (ndl > 0) {
        float k = ndl * att;
        dif[0] += l.dr * k;
        dif[1] += l.dg * k;
        dif[2] += l.db * k;
        if (dc.specular) {
          float h[3] = {L[0] - view[0], L[1] - view[1], L[2] - view[2]};
          float hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
          float ndh = hl > 0 ? (cn[0] * h[0] + cn[1] * h[1] + cn[2] * h[2]) / hl : 0;
          if (ndh > 0) {
            float s = std::pow(ndh, dc.power) * att;
            spe[0] += l.sr * s;
            spe[1] += l.sg * s;
            spe[2] += l.sb * s;
          }
        }
      }
    }
    out.a[kR] = Clamp01(ce.r + ca.r * amb[0] + cd.r * dif[0]);
    out.a[kG] = Clamp01(ce.g + ca.g * amb[1] + cd.g * dif[1]);
    out.a[kB] = Clamp01(ce.b + ca.b * amb[2] + cd.b * dif[2]);
    out.a[kA] = Clamp01(cd.a);
    out.a[kSR] = Clamp01(cs.r * spe[0]);
    out.a[kSG] = Clamp01(cs.g * spe[1]);
    out.a[kSB] = Clamp01(cs.b * spe[2]);
  }

  float fog = 1;
  if (dc.fog) {
    float d = dc.rangeFog ? std::sqrt(cp[0] * cp[0] + cp[1] * cp[1] + cp[2] * cp[2]) : cp[2];
    if (dc.fogMode == kFogLinear) {
      float span = dc.fogEnd - dc.fogStart;
      fog = span != 0 ? Clamp01((dc.fogEnd - d) / span) : (d <= dc.fogStart ? 1.0f : 0.0f);
    } else if (dc.fogMode == kFogExp) {
      fog = Clamp01(std::exp(-d * dc.fogDensity));
    } else if (dc.fogMode == kFogExp2) {
      float e = d * dc.fogDensity;
      fog = Clamp01(std::exp(-e * e));
    }
  }
  out.a[kFog] = fog;

  for (int s = 0; s < kTextureStages; ++s) {
    float tu = 0, tv = 0;
    if (dc.stageCoords[s]) {
      switch (dc.stageGen[s]) {
        case kTciCameraSpaceNormal: tu = cn[0]; tv = cn[1]; break;
        case kTciCameraSpacePosition: tu = cp[0]; tv = cp[1]; break;
        case kTciCameraSpaceReflectionVector:
        case kTciSphereMap: {
          float e[3] = {cp[0], cp[1], cp[2]};
          float len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
          if (len > 0) {
            e[0] /= len;
            e[1] /= len;
            e[2] /= len;
          }
          float k = 2 * (cn[0] * e[0] + cn[1] * e[1] + cn[2] * e[2]);
          float r[3] = {e[0] - k * cn[0], e[1] - k * cn[1], e[2] - k * cn[2]};
          if (dc.stageGen[s] == kTciCameraSpaceReflectionVector) {
            tu = r[0];
            tv = r[1];
          } else {
            float mlen = 2 * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] + 1) * (r[2] + 1));
            tu = mlen > 0 ? r[0] / mlen + 0.5f : 0.5f;
            tv = mlen > 0 ? r[1] / mlen + 0.5f : 0.5f;
          }
          break;
        }
        default: tu = uv[0]; tv = uv[1]; break;
      }
    }
    out.a[kU0 + 2 * s] = tu;
    out.a[kV0 + 2 * s] = tv;
  }
}

// ---- clipping ------------------------------------------------------------------------------------------

constexpr int kPlaneCount = 7;  // near, far, w > 0, four guard-band planes
constexpr float kMinW = 1e-5f;

inline float PlaneDistance(const ClipVertex& v, int plane) {
  switch (plane) {
    case 0: return v.z;
    case 1: return v.w - v.z;
    case 2: return v.w - kMinW;
    case 3: return kGuard * v.w - v.x;
    case 4: return kGuard * v.w + v.x;
    case 5: return kGuard * v.w - v.y;
    default: return kGuard * v.w + v.y;
  }
}

// The planes' distances four at a time, each lane the same single operation as PlaneDistance,
// and the comparisons gathered by movemask instead of a branch per plane.
inline uint32_t OutCode(const ClipVertex& v) {
  const float gw = kGuard * v.w;
  const __m128 zero = _mm_setzero_ps();
  const __m128 d0 = _mm_sub_ps(_mm_setr_ps(v.z, v.w, v.w, gw), _mm_setr_ps(0, v.z, kMinW, v.x));  // planes 0..3
  const __m128 d1 = _mm_setr_ps(gw + v.x, gw - v.y, gw + v.y, 0);                                 // planes 4..6
  uint32_t code = static_cast<uint32_t>(_mm_movemask_ps(_mm_cmplt_ps(d0, zero))) |
                  static_cast<uint32_t>(_mm_movemask_ps(_mm_cmplt_ps(d1, zero))) << 4;
  // Outside the view volume sideways (x > w, x < -w, y > w, y < -w): only used to drop
  // primitives wholly off screen.
  const __m128 lhs = _mm_setr_ps(v.x, -v.w, v.y, -v.w), rhs = _mm_setr_ps(v.w, v.x, v.w, v.y);
  return code | static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(lhs, rhs))) << 7;
}

inline void Lerp(const ClipVertex& a, const ClipVertex& b, float t, ClipVertex& out) {
  out.x = a.x + t * (b.x - a.x);
  out.y = a.y + t * (b.y - a.y);
  out.z = a.z + t * (b.z - a.z);
  out.w = a.w + t * (b.w - a.w);
  for (int i = 0; i < kAttrCount; ++i) out.a[i] = a.a[i] + t * (b.a[i] - a.a[i]);
}

// Clips a convex polygon against the planes in `mask`; returns the new vertex count.
int ClipPolygon(ClipVertex* poly, int n, uint32_t mask, ClipVertex* scratch) {
  for (int p = 0; p < kPlaneCount && n > 0; ++p) {
    if (!(mask & (1u << p))) continue;
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const ClipVertex& a = poly[i];
      const ClipVertex& b = poly[(i + 1) % n];
      float da = PlaneDistance(a, p), db = PlaneDistance(b, p);
      if (da >= 0) scratch[m++] = a;
      if ((da >= 0) != (db >= 0)) Lerp(a, b, da / (da - db), scratch[m++]);
    }
    std::copy(scratch, scratch + m, poly);
    n = m;
  }
  return n;
}

// ---- set-up ----------------------------------------------------------------------------------------------

struct ScreenVertex {
  float x, y, z, iw;
  const float* a;
  int32_t X, Y;  // snapped x, y (triangles only)
};

inline ScreenVertex Project(const DrawContext& dc, const ClipVertex& v) {
  float iw = 1.0f / v.w;
  return {dc.vx + (1.0f + v.x * iw) * dc.halfW, dc.vy + (1.0f - v.y * iw) * dc.halfH,
          dc.minZ + v.z * iw * dc.depthScale, iw, v.a, 0, 0};
}

// floor() without a library call where the value is well inside the integer range (always, after
// guard-band clipping); the same integer as static_cast<int32_t>(std::floor(f)).
inline int32_t ToFixed(float v) {
  const float f = v * 256.0f + 0.5f;
  if (!(std::fabs(f) < 1073741824.0f)) return static_cast<int32_t>(std::floor(f));
  const int32_t i = static_cast<int32_t>(f);
  return f < static_cast<float>(i) ? i - 1 : i;
}
inline int32_t FloorDiv256(int32_t v) { return v >> 8; }           // arithmetic shift floors
inline int32_t CeilDiv256(int32_t v) { return (v + 255) >> 8; }

// Onto the 8-bit sub-pixel grid.
inline ScreenVertex Snap(ScreenVertex s) {
  s.X = ToFixed(s.x);
  s.Y = ToFixed(s.y);
  return s;
}

constexpr uint32_t kClipPlanes = (1u << kPlaneCount) - 1;

// What culling reads of a vertex: kept beside the cache key, so that a triangle facing away
// touches nothing else.
struct VertexHead {
  uint32_t code;   // OutCode
  int32_t fx, fy;  // snapped screen position where no clip plane cuts the vertex
};

// The rest of a vertex, lit on demand.
struct CachedVertex {
  ClipVertex v;  // the position always; the attributes once `lit`
  bool lit;
  float sx, sy, sz, iw;  // Project(v)
};

inline void PlaceVertex(const DrawContext& dc, const uint8_t* v, VertexHead& h, CachedVertex& c) {
  TransformVertex(dc, v, c.v);
  h.code = OutCode(c.v);
  c.lit = false;
  const ScreenVertex s = Project(dc, c.v);
  c.sx = s.x;
  c.sy = s.y;
  c.sz = s.z;
  c.iw = s.iw;
  if (!(h.code & kClipPlanes)) {
    h.fx = ToFixed(s.x);
    h.fy = ToFixed(s.y);
  }
}

inline void EnsureLit(const DrawContext& dc, const uint8_t* v, CachedVertex& c) {
  if (c.lit) return;
  LightVertex(dc, v, c.v);
  c.lit = true;
}

inline ScreenVertex Screen(const VertexHead& h, const CachedVertex& c) {
  return {c.sx, c.sy, c.sz, c.iw, c.v.a, h.fx, h.fy};
}

// Remembers recently seen vertices of the current draw: triangle lists repeat each grid point up
// to six times, and the same bytes always light, clip-code and project to the same result, so the
// cache changes which work is done, never its result. One cache lives on each thread and carries
// over from chunk to chunk of a draw; entries stamped with an older draw are empty.
template <int Words>  // vertex size in 32-bit words; 0: any size up to kWords
struct VertexCache {
  static constexpr int kBits = 9;
  static constexpr int kEntries = 1 << kBits;
  static constexpr int kWords = 10;  // vertices are at most 40 bytes
  struct alignas(64) Slot {
    uint32_t key[kWords];
    VertexHead head;
    uint64_t stamp = 0;  // the draw the entry belongs to
  };
  Slot slot[kEntries];
  CachedVertex value[kEntries];
  uint64_t draw = 0;
  int words = Words;

  void Begin(uint64_t drawId, int vertexSize) {
    draw = drawId;
    words = Words > 0 ? Words : vertexSize / 4;
  }

  // Where vertex `v` would be: the top bits of a sum of the words times odd constants, each word
  // read straight from the vertex (no copy through the stack), all products independent.
  int Index(const uint8_t* v) const {
    static constexpr uint32_t kMul[kWords] = {0x9E3779B1u, 0x85EBCA77u, 0xC2B2AE3Du, 0x27D4EB2Fu, 0x165667B1u,
                                              0xD3A2646Du, 0xFD7046C5u, 0xB55A4F09u, 0x8CB92BA7u, 0x4CF5AD43u};
    const int n = Words > 0 ? Words : words;
    uint32_t h = 0;
#pragma GCC unroll 10
    for (int i = 0; i < n; ++i) {
      uint32_t w;
      std::memcpy(&w, v + 4 * i, 4);
      h += w * kMul[i];
    }
    return static_cast<int>(h >> (32 - kBits));
  }

  bool Holds(int e, const uint8_t* v) const {
    const Slot& s = slot[e];
    if constexpr (Words == 9) {
      // One branch on the whole comparison: two 16-byte compares and the last word.
      const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.key)));
      const __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 16)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.key + 4)));
      uint32_t last;
      std::memcpy(&last, v + 32, 4);
      return (_mm_movemask_epi8(_mm_and_si128(a, b)) == 0xFFFF) & (last == s.key[8]) & (s.stamp == draw);
    } else {
      return s.stamp == draw && std::memcmp(s.key, v, static_cast<size_t>(words) * 4) == 0;
    }
  }

  // The entry of vertex `v` at index `e`; true when it was placed just now (taking the entry over).
  bool Take(const DrawContext& dc, int e, const uint8_t* v) {
    if (Holds(e, v)) return false;
    Slot& s = slot[e];
    std::memcpy(s.key, v, static_cast<size_t>(Words > 0 ? Words : words) * 4);
    s.stamp = draw;
    PlaceVertex(dc, v, s.head, value[e]);
    return true;
  }
};

template <int Words>
VertexCache<Words>& ThreadCache() {
  thread_local std::unique_ptr<VertexCache<Words>> cache;
  if (!cache) cache = std::make_unique<VertexCache<Words>>();
  return *cache;
}

std::atomic<uint64_t> drawIds{0};  // every draw of every device gets its own

void ChooseFilters(const RasterState& rs, const float* uvArea, float screenArea, uint8_t* out) {
  for (int s = 0; s < kTextureStages; ++s) {
    const StageRaster& st = rs.stages[s];
    uint32_t f = st.magFilter;
    // Without mipmaps the minification filter matters only when it differs from magnification;
    // then a triangle whose texels are denser than its pixels is minified as a whole.
    if (st.minFilter != st.magFilter && st.texels != nullptr &&
        uvArea[s] * static_cast<float>(st.size) * static_cast<float>(st.size) > screenArea)
      f = st.minFilter;
    out[s] = static_cast<uint8_t>(f);
  }
}

// Whether ChooseFilters reads the texture-coordinate areas at all.
bool FiltersByArea(const RasterState& rs) {
  for (const StageRaster& st : rs.stages)
    if (st.minFilter != st.magFilter && st.texels != nullptr) return true;
  return false;
}

// What a triangle covers: its signed area in snapped units and its pixel box on the viewport.
struct Coverage {
  int64_t area;
  int32_t minX, minY, maxX, maxY;
};

// False where the triangle draws nothing: degenerate, culled, or between the pixel centres or off
// the viewport. Needs only the snapped positions, so it runs before the vertices are lit.
inline bool Cover(const RasterState& rs, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  uint32_t cull, Coverage& cv) {
  const int64_t area = static_cast<int64_t>(x1 - x0) * (y2 - y0) - static_cast<int64_t>(x2 - x0) * (y1 - y0);
  if (area == 0) return false;
  // Positive area is clockwise on screen (y down): the front face.
  if ((cull == kCullCcw && area < 0) || (cull == kCullCw && area > 0)) return false;
  cv.area = area;
  cv.minX = std::max(CeilDiv256(std::min({x0, x1, x2})), rs.clipX0);
  cv.maxX = std::min(FloorDiv256(std::max({x0, x1, x2})), rs.clipX1 - 1);
  cv.minY = std::max(CeilDiv256(std::min({y0, y1, y2})), rs.clipY0);
  cv.maxY = std::min(FloorDiv256(std::max({y0, y1, y2})), rs.clipY1 - 1);
  return cv.minX <= cv.maxX && cv.minY <= cv.maxY;
}

// Sets up a triangle Cover accepted; its vertices must be lit.
void SetupTriangle(const DrawContext& dc, const RasterState& rs, const ScreenVertex& p0, const ScreenVertex& p1,
                   const ScreenVertex& p2, const float* flat, const Coverage& cv, std::vector<SetupTri>& out) {
  // By reference: vertices passed by value were stored piecewise by the caller and read back
  // whole here, which stalls on store forwarding.
  const ScreenVertex& v0 = p0;
  const ScreenVertex& v1 = cv.area < 0 ? p2 : p1;
  const ScreenVertex& v2 = cv.area < 0 ? p1 : p2;
  const int32_t X[3] = {v0.X, v1.X, v2.X};
  const int32_t Y[3] = {v0.Y, v1.Y, v2.Y};
  const int32_t minX = cv.minX, maxX = cv.maxX, minY = cv.minY, maxY = cv.maxY;

  SetupTri& t = out.emplace_back();
  for (int i = 0; i < 3; ++i) {
    t.x[i] = X[i];
    t.y[i] = Y[i];
    int32_t dx = X[(i + 1) % 3] - X[i], dy = Y[(i + 1) % 3] - Y[i];
    bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    t.bias[i] = topLeft ? 0 : -1;
  }
  t.minX = minX;
  t.maxX = maxX;
  t.minY = minY;
  t.maxY = maxY;

  // Planes over the snapped positions, in pixels relative to vertex 0.
  const double x0 = X[0] / 256.0, y0 = Y[0] / 256.0;
  const double ex1 = X[1] / 256.0 - x0, ey1 = Y[1] / 256.0 - y0;
  const double ex2 = X[2] / 256.0 - x0, ey2 = Y[2] / 256.0 - y0;
  const double det = ex1 * ey2 - ex2 * ey1;
  t.fx0 = static_cast<float>(x0);
  t.fy0 = static_cast<float>(y0);
  const double inv = 1.0 / det;
  auto plane = [&](double f0, double f1, double f2, float* p) {
    p[0] = static_cast<float>(f0);
    p[1] = static_cast<float>(((f1 - f0) * ey2 - (f2 - f0) * ey1) * inv);
    p[2] = static_cast<float>(((f2 - f0) * ex1 - (f1 - f0) * ex2) * inv);
  };
  // Two planes at a time, one per double lane: the same operations as `plane`, rounded the same.
  const __m128d vey1 = _mm_set1_pd(ey1), vey2 = _mm_set1_pd(ey2), vex1 = _mm_set1_pd(ex1),
                vex2 = _mm_set1_pd(ex2), vinv = _mm_set1_pd(inv);
  auto plane2 = [&](__m128d f0, __m128d f1, __m128d f2, float* p, float* q) {
    const __m128d d1 = _mm_sub_pd(f1, f0), d2 = _mm_sub_pd(f2, f0);
    const __m128d dx = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d1, vey2), _mm_mul_pd(d2, vey1)), vinv);
    const __m128d dy = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d2, vex1), _mm_mul_pd(d1, vex2)), vinv);
    const __m128 c0dx = _mm_unpacklo_ps(_mm_cvtpd_ps(f0), _mm_cvtpd_ps(dx));  // p0 p1 q0 q1
    const __m128 cdy = _mm_cvtpd_ps(dy);
    _mm_storel_pi(reinterpret_cast<__m64*>(p), c0dx);
    _mm_storeh_pi(reinterpret_cast<__m64*>(q), c0dx);
    _mm_store_ss(p + 2, cdy);
    _mm_store_ss(q + 2, _mm_shuffle_ps(cdy, cdy, 1));
  };
  auto pair = [](float a, float b) { return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b))); };
  plane2(pair(v0.z, v0.iw), pair(v1.z, v1.iw), pair(v2.z, v2.iw), t.z, t.iw);
  const __m128d iw0 = _mm_set1_pd(v0.iw), iw1 = _mm_set1_pd(v1.iw), iw2 = _mm_set1_pd(v2.iw);
  int k = 0;
  for (; k + 1 < rs.attrCount; k += 2) {
    const int a = rs.attrList[k], b = rs.attrList[k + 1];
    plane2(_mm_mul_pd(pair(v0.a[a], v0.a[b]), iw0), _mm_mul_pd(pair(v1.a[a], v1.a[b]), iw1),
           _mm_mul_pd(pair(v2.a[a], v2.a[b]), iw2), t.plane[a], t.plane[b]);
  }
  if (k < rs.attrCount) {
    const int a = rs.attrList[k];
    plane(static_cast<double>(v0.a[a]) * v0.iw, static_cast<double>(v1.a[a]) * v1.iw,
          static_cast<double>(v2.a[a]) * v2.iw, t.plane[a]);
  }
  if (rs.flat) std::memcpy(t.flat, flat, sizeof t.flat);
  float uvArea[kTextureStages] = {0, 0, 0};
  if (dc.filterByArea)
    for (int s = 0; s < kTextureStages; ++s) {
      const int u = kU0 + 2 * s, v = kV0 + 2 * s;
      uvArea[s] = std::fabs((v1.a[u] - v0.a[u]) * (v2.a[v] - v0.a[v]) -
                            (v2.a[u] - v0.a[u]) * (v1.a[v] - v0.a[v]));
    }
  ChooseFilters(rs, uvArea, static_cast<float>(det), t.filter);
}

void SetupLineSegment(const RasterState& rs, const ScreenVertex& a, const ScreenVertex& b, const float* flat,
               std::vector<SetupLine>& out) {
  SetupLine l;
  l.x0 = a.x;
  l.y0 = a.y;
  l.x1 = b.x;
  l.y1 = b.y;
  l.z0 = a.z;
  l.z1 = b.z;
  l.iw0 = a.iw;
  l.iw1 = b.iw;
  for (int i = 0; i < kAttrCount; ++i) {
    l.a0[i] = a.a[i] * a.iw;
    l.a1[i] = b.a[i] * b.iw;
  }
  if (rs.flat) std::memcpy(l.flat, flat, sizeof l.flat);
  float uvArea[kTextureStages] = {0, 0, 0};
  ChooseFilters(rs, uvArea, 1.0f, l.filter);
  l.minX = std::max(static_cast<int32_t>(std::floor(std::min(a.x, b.x) - 1)), rs.clipX0);
  l.maxX = std::min(static_cast<int32_t>(std::floor(std::max(a.x, b.x) + 1)), rs.clipX1 - 1);
  l.minY = std::max(static_cast<int32_t>(std::floor(std::min(a.y, b.y) - 1)), rs.clipY0);
  l.maxY = std::min(static_cast<int32_t>(std::floor(std::max(a.y, b.y) + 1)), rs.clipY1 - 1);
  if (l.minX > l.maxX || l.minY > l.maxY) return;
  if (a.x == b.x && a.y == b.y) return;
  out.push_back(l);
}

template <typename Prim>
void Bin(Chunk& k, const std::vector<Prim>& prims) {
  if (prims.empty()) {
    k.tx1 = k.tx0 - 1;
    return;
  }
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (const Prim& p : prims) {
    x0 = std::min(x0, p.minX / kTileSize);
    y0 = std::min(y0, p.minY / kTileSize);
    x1 = std::max(x1, p.maxX / kTileSize);
    y1 = std::max(y1, p.maxY / kTileSize);
  }
  k.tx0 = x0;
  k.ty0 = y0;
  k.tx1 = x1;
  k.ty1 = y1;
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  k.binOffsets.assign(static_cast<size_t>(w) * h + 1, 0);
  for (const Prim& p : prims)
    for (int ty = p.minY / kTileSize; ty <= p.maxY / kTileSize; ++ty)
      for (int tx = p.minX / kTileSize; tx <= p.maxX / kTileSize; ++tx)
        ++k.binOffsets[(ty - y0) * w + (tx - x0) + 1];
  for (size_t i = 1; i < k.binOffsets.size(); ++i) k.binOffsets[i] += k.binOffsets[i - 1];
  k.binItems.resize(k.binOffsets.back());
  k.scratch.assign(k.binOffsets.begin(), k.binOffsets.end() - 1);
  for (uint32_t i = 0; i < prims.size(); ++i) {
    const Prim& p = prims[i];
    for (int ty = p.minY / kTileSize; ty <= p.maxY / kTileSize; ++ty)
      for (int tx = p.minX / kTileSize; tx <= p.maxX / kTileSize; ++tx)
        k.binItems[k.scratch[(ty - y0) * w + (tx - x0)]++] = i;
  }
}

void BuildDrawContext(const SoftDeviceCore& c, const RasterState& rs, DrawContext& dc) {
  dc.identityWorldView = IsIdentity(c.world) && IsIdentity(c.view);
  dc.worldView = Multiply(c.world, c.view);
  dc.clip = dc.identityWorldView ? c.projection : Multiply(dc.worldView, c.projection);
  auto rsv = [&](RenderState s) { return c.renderState[static_cast<uint32_t>(s)]; };
  auto rsf = [&](RenderState s) {
    float f;
    uint32_t b = rsv(s);
    std::memcpy(&f, &b, 4);
    return f;
  };
  int off = 12;
  if (c.fvf & kFvfNormal) {
    dc.normalOffset = off;
    off += 12;
  }
  if (c.fvf & kFvfDiffuse) {
    dc.diffuseOffset = off;
    off += 4;
  }
  if ((c.fvf & 0xF00) >= kFvfTex1) dc.texOffset = off;
  dc.lighting = rsv(RenderState::Lighting) != 0;
  dc.localViewer = rsv(RenderState::LocalViewer) != 0;
  dc.normalize = rsv(RenderState::NormalizeNormals) != 0;
  dc.specular = rsv(RenderState::SpecularEnable) != 0;
  ColorValue ga = Unpack(rsv(RenderState::Ambient));
  dc.globalAmbient[0] = ga.r;
  dc.globalAmbient[1] = ga.g;
  dc.globalAmbient[2] = ga.b;
  dc.diffuse = c.material.diffuse;
  dc.ambient = c.material.ambient;
  dc.specularColour = c.material.specular;
  dc.emissive = c.material.emissive;
  dc.power = c.material.power;
  const bool colourVertex = rsv(RenderState::ColorVertex) != 0;
  dc.diffuseSource = colourVertex ? rsv(RenderState::DiffuseMaterialSource) : kMcsMaterial;
  dc.ambientSource = colourVertex ? rsv(RenderState::AmbientMaterialSource) : kMcsMaterial;
  dc.specularSource = colourVertex ? rsv(RenderState::SpecularMaterialSource) : kMcsMaterial;
  dc.emissiveSource = colourVertex ? rsv(RenderState::EmissiveMaterialSource) : kMcsMaterial;
  dc.lightCount = 0;
  // Lights are given in world space and lit in camera space, so the view transform (not the
  // world transform) carries them there: positions whole, directions by the rotation part.
  const bool identityView = IsIdentity(c.view);
  const Matrix& vm = c.view;
  auto toCamera = [&](const Vector3& a, bool point) {
    if (identityView) return a;
    const float t = point ? 1.0f : 0.0f;
    return Vector3{a.x * vm.m[0][0] + a.y * vm.m[1][0] + a.z * vm.m[2][0] + t * vm.m[3][0],
                   a.x * vm.m[0][1] + a.y * vm.m[1][1] + a.z * vm.m[2][1] + t * vm.m[3][1],
                   a.x * vm.m[0][2] + a.y * vm.m[1][2] + a.z * vm.m[2][2] + t * vm.m[3][2]};
  };
  for (int i = 0; i < kMaxLights; ++i) {
    if (!c.lightEnabled[i]) continue;
    const DeviceLight& l = c.lights[i];
    LightPrep& p = dc.lights[dc.lightCount++];
    p.point = l.type != LightType::Directional;  // spot lights are lit as point lights
    if (p.point) {
      const Vector3 at = toCamera(l.position, true);
      p.px = at.x;
      p.py = at.y;
      p.pz = at.z;
    } else {
      const Vector3 d = toCamera(l.direction, false);
      float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      float k = len > 0 ? -1.0f / len : 0.0f;
      p.px = d.x * k;
      p.py = d.y * k;
      p.pz = d.z * k;
    }
    p.range = l.range;
    p.a0 = l.attenuation0;
    p.a1 = l.attenuation1;
    p.a2 = l.attenuation2;
    p.dr = l.diffuse.r;
    p.dg = l.diffuse.g;
    p.db = l.diffuse.b;
    p.sr = l.specular.r;
    p.sg = l.specular.g;
    p.sb = l.specular.b;
    p.ar = l.ambient.r;
    p.ag = l.ambient.g;
    p.ab = l.ambient.b;
  }
  dc.fog = rs.fog;
  uint32_t table = rsv(RenderState::FogTableMode);
  dc.fogMode = table != kFogNone ? table : rsv(RenderState::FogVertexMode);
  dc.fogStart = rsf(RenderState::FogStart);
  dc.fogEnd = rsf(RenderState::FogEnd);
  dc.fogDensity = rsf(RenderState::FogDensity);
  dc.rangeFog = rsv(RenderState::RangeFogEnable) != 0;
  for (int s = 0; s < kTextureStages; ++s) {
    // Only one coordinate set exists in the vertex formats used, so every stage reads set 0.
    dc.stageGen[s] = c.stageState[s][static_cast<uint32_t>(TextureStageState::TexCoordIndex)] & 0xFFFF0000u;
    bool bumpBefore = s > 0 && s - 1 < rs.activeStages && rs.stages[s - 1].colorOp == kTopBumpEnvMap;
    dc.stageCoords[s] = s < rs.activeStages && rs.stages[s].texels != nullptr &&
                        (rs.stages[s].readsTexture || bumpBefore);
  }
  const Viewport& v = c.viewport;
  dc.vx = static_cast<float>(v.x);
  dc.vy = static_cast<float>(v.y);
  dc.halfW = static_cast<float>(v.width) * 0.5f;
  dc.halfH = static_cast<float>(v.height) * 0.5f;
  dc.minZ = v.minZ;
  dc.depthScale = v.maxZ - v.minZ;
  dc.filterByArea = FiltersByArea(rs);
}

}  // namespace
}  // namespace soft

// ---- the device's queue ------------------------------------------------------------------------------

soft::Chunk& SoftDeviceCore::NewChunk() {
  if (chunkCount == static_cast<int>(chunks.size())) chunks.push_back(std::make_unique<soft::Chunk>());
  soft::Chunk& k = *chunks[chunkCount++];
  k.tris.clear();
  k.lines.clear();
  k.binItems.clear();
  k.tx0 = 0;
  k.tx1 = -1;
  return k;
}

int SoftDeviceCore::CurrentRasterState() {
  using namespace soft;
  RasterState rs;
  auto rsv = [&](RenderState s) { return renderState[static_cast<uint32_t>(s)]; };
  rs.zEnable = rsv(RenderState::ZEnable) != 0;
  rs.zWrite = rsv(RenderState::ZWriteEnable) != 0;
  rs.zFunc = rsv(RenderState::ZFunc);
  rs.alphaTest = rsv(RenderState::AlphaTestEnable) != 0;
  rs.alphaRef = rsv(RenderState::AlphaRef) & 0xFF;
  rs.alphaFunc = rsv(RenderState::AlphaFunc);
  rs.blend = rsv(RenderState::AlphaBlendEnable) != 0;
  rs.srcBlend = rsv(RenderState::SrcBlend);
  rs.destBlend = rsv(RenderState::DestBlend);
  rs.blendOp = rsv(RenderState::BlendOp);
  rs.specular = rsv(RenderState::SpecularEnable) != 0;
  uint32_t fogMode = rsv(RenderState::FogTableMode) != kFogNone ? rsv(RenderState::FogTableMode)
                                                                 : rsv(RenderState::FogVertexMode);
  rs.fog = rsv(RenderState::FogEnable) != 0 && fogMode != kFogNone;
  uint32_t fc = rsv(RenderState::FogColor);
  rs.fogColor[0] = static_cast<float>((fc >> 16) & 0xFF) / 255.0f;
  rs.fogColor[1] = static_cast<float>((fc >> 8) & 0xFF) / 255.0f;
  rs.fogColor[2] = static_cast<float>(fc & 0xFF) / 255.0f;
  rs.flat = rsv(RenderState::ShadeMode) == kShadeFlat;
  rs.clipX0 = static_cast<int>(viewport.x);
  rs.clipY0 = static_cast<int>(viewport.y);
  rs.clipX1 = static_cast<int>(viewport.x + viewport.width);
  rs.clipY1 = static_cast<int>(viewport.y + viewport.height);
  rs.activeStages = 0;
  for (int s = 0; s < kTextureStages; ++s) {
    StageRaster& st = rs.stages[s];
    const uint32_t* ss = stageState[s];
    st.colorOp = ss[static_cast<uint32_t>(TextureStageState::ColorOp)];
    if (st.colorOp == kTopDisable) break;  // a disabled stage ends the cascade
    st.colorArg1 = ss[static_cast<uint32_t>(TextureStageState::ColorArg1)];
    st.colorArg2 = ss[static_cast<uint32_t>(TextureStageState::ColorArg2)];
    st.alphaOp = ss[static_cast<uint32_t>(TextureStageState::AlphaOp)];
    st.alphaArg1 = ss[static_cast<uint32_t>(TextureStageState::AlphaArg1)];
    st.alphaArg2 = ss[static_cast<uint32_t>(TextureStageState::AlphaArg2)];
    for (int i = 0; i < 4; ++i) {
      uint32_t b = ss[static_cast<uint32_t>(TextureStageState::BumpEnvMat00) + i];
      std::memcpy(&st.bump[i], &b, 4);
    }
    if (textures[s] != nullptr) {
      st.texels = textures[s]->storage.get();
      st.size = textures[s]->size;
    }
    st.magFilter = samplerState[s][static_cast<uint32_t>(SamplerState::MagFilter)];
    st.minFilter = samplerState[s][static_cast<uint32_t>(SamplerState::MinFilter)];
    int cu = ArgsUsed(st.colorOp), au = ArgsUsed(st.alphaOp);
    st.readsTexture = st.colorOp == kTopBumpEnvMap || ((cu & 1) && IsTextureArg(st.colorArg1)) ||
                      ((cu & 2) && IsTextureArg(st.colorArg2)) ||
                      ((au & 1) && IsTextureArg(st.alphaArg1)) || ((au & 2) && IsTextureArg(st.alphaArg2));
    rs.activeStages = s + 1;
  }
  rs.attrCount = 0;
  if (!rs.flat) {
    for (int a = kR; a <= kA; ++a) rs.attrList[rs.attrCount++] = a;
    if (rs.specular)
      for (int a = kSR; a <= kSB; ++a) rs.attrList[rs.attrCount++] = a;
  }
  if (rs.fog) rs.attrList[rs.attrCount++] = kFog;
  for (int s = 0; s < rs.activeStages; ++s) {
    bool bumpBefore = s > 0 && rs.stages[s - 1].colorOp == kTopBumpEnvMap;
    if (rs.stages[s].texels != nullptr && (rs.stages[s].readsTexture || bumpBefore)) {
      rs.attrList[rs.attrCount++] = kU0 + 2 * s;
      rs.attrList[rs.attrCount++] = kV0 + 2 * s;
    }
  }
  PlanSpans(rs);
  states.push_back(rs);
  return static_cast<int>(states.size()) - 1;
}

bool SoftDeviceCore::Draw(PrimitiveType type, uint32_t count, const uint8_t* data, uint32_t stride) {
  using namespace soft;
  const bool lines = type == PrimitiveType::LineList;
  if (!lines && type != PrimitiveType::TriangleList) return false;
  int vertexSize = 12 + ((fvf & kFvfNormal) ? 12 : 0) + ((fvf & kFvfDiffuse) ? 4 : 0) +
                   (((fvf & 0xF00) >= kFvfTex1) ? 8 : 0);
  if (!(fvf & kFvfXyz) || stride < static_cast<uint32_t>(vertexSize) || vertexSize > 40) return false;
  if (count == 0 || drawNothing) return true;
  if (viewport.width == 0 || viewport.height == 0) return true;

  const int stateIndex = CurrentRasterState();
  const RasterState& rs = states[stateIndex];
  DrawContext dc;
  BuildDrawContext(*this, rs, dc);
  const uint32_t cull = renderState[static_cast<uint32_t>(RenderState::CullMode)];
  const bool wire = !lines && renderState[static_cast<uint32_t>(RenderState::FillMode)] != kFillSolid;
  const int perPrim = lines ? 2 : 3;

  const int chunkCount0 = chunkCount;
  // Enough chunks for every thread to take two, where the draw is large enough: where a draw is
  // cut changes only which thread sets up which primitives, never the order they are drawn in.
  const uint32_t perChunk = std::clamp<uint32_t>(count / (2 * static_cast<uint32_t>(threads)),
                                                 kMinChunkPrimitives, kChunkPrimitives);
  const int jobs = static_cast<int>((count + perChunk - 1) / perChunk);
  for (int j = 0; j < jobs; ++j) {
    Chunk& k = NewChunk();
    k.kind = (lines || wire) ? Chunk::kLines : Chunk::kTris;
    k.state = stateIndex;
  }
  const uint64_t drawId = drawIds.fetch_add(1, std::memory_order_relaxed) + 1;
  auto work = [&](int j, auto& cache) {
    Chunk& k = *chunks[chunkCount0 + j];
    ClipVertex poly[16], scratch[16];
    ScreenVertex sv[16];
    VertexHead ownHead[3];
    CachedVertex own[3];
    const uint32_t first = static_cast<uint32_t>(j) * perChunk;
    const uint32_t last = std::min<uint32_t>(count, first + perChunk);
    for (uint32_t p = first; p < last; ++p) {
      const uint8_t* base = data + static_cast<size_t>(p) * perPrim * stride;
      const uint8_t* bytes[3];
      int e[3];
      bool taken = false;  // a vertex took over the entry of an earlier one of this primitive
      // The indices first, so that the three hashes overlap, then the probes in order.
      for (int i = 0; i < perPrim; ++i) {
        bytes[i] = base + static_cast<size_t>(i) * stride;
        e[i] = cache.Index(bytes[i]);
      }
      for (int i = 0; i < perPrim; ++i)
        if (cache.Take(dc, e[i], bytes[i]))
          for (int q = 0; q < i; ++q) taken |= e[q] == e[i];
      const VertexHead* h[3];
      CachedVertex* c[3];
      uint32_t codeAnd = ~0u, codeOr = 0;
      for (int i = 0; i < perPrim; ++i) {
        if (taken) {
          PlaceVertex(dc, bytes[i], ownHead[i], own[i]);
          h[i] = &ownHead[i];
          c[i] = &own[i];
        } else {
          h[i] = &cache.slot[e[i]].head;
          c[i] = &cache.value[e[i]];
        }
        codeAnd &= h[i]->code;
        codeOr |= h[i]->code;
      }
      if (codeAnd != 0) continue;
      const uint32_t clipMask = codeOr & kClipPlanes;
      if (!lines && !wire && !clipMask) {
        // The common case: nothing to clip, so the triangle is culled before any vertex is lit.
        Coverage cv;
        if (!Cover(rs, h[0]->fx, h[0]->fy, h[1]->fx, h[1]->fy, h[2]->fx, h[2]->fy, cull, cv)) continue;
        for (int i = 0; i < 3; ++i) {
          EnsureLit(dc, bytes[i], *c[i]);
          sv[i] = Screen(*h[i], *c[i]);
        }
        SetupTriangle(dc, rs, sv[0], sv[1], sv[2], c[0]->v.a, cv, k.tris);
        continue;
      }
      for (int i = 0; i < perPrim; ++i) EnsureLit(dc, bytes[i], *c[i]);
      const float* flat = c[0]->v.a;  // flat shading takes the first vertex
      int n = perPrim;
      if (clipMask) {
        for (int i = 0; i < perPrim; ++i) poly[i] = c[i]->v;
        // A segment is a degenerate polygon: clip it as one and keep its two ends.
        n = ClipPolygon(poly, perPrim, clipMask, scratch);
        if (n < perPrim) continue;
        for (int i = 0; i < n; ++i) sv[i] = Project(dc, poly[i]);
      } else {
        for (int i = 0; i < n; ++i) sv[i] = Screen(*h[i], *c[i]);
      }
      if (lines) {
        SetupLineSegment(rs, sv[0], sv[1], flat, k.lines);
        continue;
      }
      if (wire) {
        double area = 0;
        for (int i = 0; i < n; ++i) {
          const ScreenVertex& a = sv[i];
          const ScreenVertex& b = sv[(i + 1) % n];
          area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        if (area == 0 || (cull == kCullCcw && area < 0) || (cull == kCullCw && area > 0)) continue;
        for (int i = 0; i < n; ++i) SetupLineSegment(rs, sv[i], sv[(i + 1) % n], flat, k.lines);
        continue;
      }
      for (int i = 0; i < n; ++i) sv[i] = Snap(sv[i]);
      for (int i = 1; i + 1 < n; ++i) {
        Coverage cv;
        if (Cover(rs, sv[0].X, sv[0].Y, sv[i].X, sv[i].Y, sv[i + 1].X, sv[i + 1].Y, cull, cv))
          SetupTriangle(dc, rs, sv[0], sv[i], sv[i + 1], flat, cv, k.tris);
      }
    }
    if (k.kind == Chunk::kLines)
      Bin(k, k.lines);
    else
      Bin(k, k.tris);
  };
  ParallelFor(jobs, threads, [&](int j) {
    if (vertexSize == static_cast<int>(sizeof(MeshVertex))) {
      VertexCache<sizeof(MeshVertex) / 4>& cache = ThreadCache<sizeof(MeshVertex) / 4>();
      cache.Begin(drawId, vertexSize);
      work(j, cache);
    } else {
      VertexCache<0>& cache = ThreadCache<0>();
      cache.Begin(drawId, vertexSize);
      work(j, cache);
    }
  });
  for (int j = 0; j < jobs; ++j) {
    const Chunk& k = *chunks[chunkCount0 + j];
    queuedPrimitives += k.kind == Chunk::kLines ? k.lines.size() : k.tris.size();
  }
  if (queuedPrimitives >= kQueueLimit) Flush();
  return true;
}

void SoftDeviceCore::Flush() {
  if (chunkCount == 0) {
    states.clear();
    return;
  }
  ParallelFor(tilesX * tilesY, threads, [this](int tile) { RasterTile(tile); });
  chunkCount = 0;
  queuedPrimitives = 0;
  states.clear();
}

}  // namespace terra
