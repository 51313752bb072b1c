#include "geometry/mesh_builder.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "platform/worker_pool.h"
#include "texgen/texture_program.h"
#include "texgen/texture_upload.h"

namespace terra {

namespace {

constexpr double kDeg = 0.017453292519943295;  // degrees to radians
constexpr int kDetail = 128;  // the global detail setting; 128 keeps the stored grid counts

inline double SinD(double degrees) { return std::sin(degrees * kDeg); }
inline double CosD(double degrees) { return std::cos(degrees * kDeg); }

// The displacement texture of a height-mapped object, locked for the whole grid: nothing else
// writes it while a mesh is built, so one lock reads the same texels as a lock per point.
struct HeightMap {
  const uint8_t* bits = nullptr;
  int pitch = 0;
  int size = 0;
  int64_t depth = 0;
  DeviceTexture* texture = nullptr;

  // The blue byte of texel (row, column); the last row and column read the first ones so the
  // surface closes, and a grid finer than the texture wraps around it instead of reading past it.
  int64_t At(int row, int column, int rows, int columns) const {
    if (!bits) return 0;
    int r = row < rows ? row : 0;
    int c = column < columns ? column : 0;
    r %= size;
    c %= size;
    return bits[static_cast<int64_t>(r) * pitch + 4 * static_cast<int64_t>(c)];
  }
};

HeightMap OpenHeightMap(const ObjectRecord& o, const MeshEnvironment& env) {
  HeightMap hm;
  if (!TypeIsHeightMapped(o.type)) return hm;
  int32_t slot = -1, depth = 0;
  if (env.displacement.get) env.displacement.get(env.displacement.user, o.material, &slot, &depth);
  hm.depth = depth;
  // A render-target slot, a slot outside the table or one without a device texture reads h = 0.
  if (!env.textures || slot < 0 || slot >= kTextureSlotCount) return hm;
  DeviceTexture* texture = env.textures->texture[slot];
  if ((env.slots && env.slots[slot].type == 1) || !texture || texture->size <= 0) return hm;
  if (env.lockedHeights && env.lockedHeights[slot].bits) {
    const LockedHeightMap& held = env.lockedHeights[slot];
    if (held.size != texture->size || held.pitch < 4 * texture->size) return hm;
    hm.bits = held.bits;
    hm.pitch = held.pitch;
    hm.size = held.size;
    return hm;  // the caller unlocks it
  }
  LockedRect locked;
  if (!texture->LockRect(0, &locked, nullptr, kLockReadOnly)) return hm;
  if (!locked.bits || locked.pitch < 4 * texture->size) {
    texture->UnlockRect(0);
    return hm;
  }
  hm.bits = static_cast<const uint8_t*>(locked.bits);
  hm.pitch = locked.pitch;
  hm.size = texture->size;
  hm.texture = texture;
  return hm;
}

void CloseHeightMap(HeightMap& hm) {
  if (hm.texture) hm.texture->UnlockRect(0);
  hm = HeightMap{};
}

// Grid counts of the object; false when it can build no grid (a count of 0 divides by zero, a
// torus needs two rows for its ring angle).
bool GridSize(const ObjectRecord& o, int& rows, int& columns) {
  columns = o.gridU;
  rows = o.gridV;
  switch (o.type) {
    case kTypeCube:
    case kTypeLandscapeOnCubePlus:
    case kTypeLandscapeOnCubeMinus:
    case kTypeClearZBuffer:
    case kTypeTorus:
    case kTypeTubeWithLoft:
      break;
    default:
      columns = columns * kDetail / 128;
      rows = rows * kDetail / 128;
      break;
  }
  if (rows <= 0 || columns <= 0) return false;
  if ((o.type == kTypeTorus || o.type == kTypeLandscapeOnTorus) && rows < 2) return false;
  return true;
}

struct Point {
  double x = 0, y = 0, z = 0;
};

// Sines and cosines that depend only on the row or only on the column, computed once per grid
// with the same arguments the formulas give them.
struct RowTrig {
  double sinHalf, cosHalf;        // theta / 2
  double sinQuarter, cosQuarter;  // theta / 4
  double sinPsi, cosPsi;          // the torus ring angle
};
struct ColumnTrig {
  double sinPhi, cosPhi;
};

// The loft key a tube-with-loft row reads; beyond the table the key itself stands in.
inline const ModifierRecord& LoftKey(const ModifierStack& s, int index, const ModifierRecord& self) {
  return index >= 0 && index < kMaxModifiers ? s.modifiers[index] : self;
}

// The primitive formula of the object's type at grid point (row, column); results in 1/64 units.
Point Primitive(const ObjectRecord& o, const ModifierStack& stack, int row, int column, int rows,
                int columns, double theta, double phi, int face, const HeightMap& hm,
                const RowTrig& rt, const ColumnTrig& ct, double& loftTilt) {
  const double sx = o.sizeX, sy = o.sizeY, sz = o.sizeZ;
  const int64_t isx = o.sizeX, isy = o.sizeY;
  const int keys = std::min<int>(stack.count, kMaxModifiers);  // loft keys
  Point p;
  switch (o.type) {
    case kTypeSphere:
      p.x = rt.sinHalf * ct.cosPhi * sx;
      p.y = rt.sinHalf * ct.sinPhi * sy;
      p.z = rt.cosHalf * sz;
      break;
    case kTypeHemisphere:
      p.x = rt.sinQuarter * ct.cosPhi * sx;
      p.y = rt.sinQuarter * ct.sinPhi * sy;
      p.z = rt.cosQuarter * sz;
      break;
    case kTypeSun:
    case kTypeLamp:
    case kTypeMarker:
      p.x = rt.sinHalf * ct.cosPhi * 32;
      p.y = rt.sinHalf * ct.sinPhi * 32;
      p.z = rt.cosHalf * 32;
      break;
    case kTypeTube:
    case kTypeCylinder:
    case kTypeTank:
    case kTypeTubeWithLoft:
      p.x = ct.sinPhi * sx;
      p.y = ct.cosPhi * sy;
      p.z = sz * theta / 180 - sz;
      if ((o.type == kTypeCylinder && (row == 0 || row == rows)) ||
          (o.type == kTypeTank && row == rows)) {
        p.x = 0;
        p.y = 0;
      }
      if (o.type == kTypeTubeWithLoft && row < keys) {
        const ModifierRecord& m = stack.modifiers[row];
        p.x = m.p2 * p.x / 256 + m.mx;
        p.y = m.p2 * p.y / 256 + m.my;
        p.z = p.z + m.mz;
      }
      break;
    case kTypeTubeWithLoft2: {
      const double x0 = ct.sinPhi * sx;
      const double y0 = ct.cosPhi * sy;
      if (row >= keys) {
        p.x = x0;
        p.y = y0;
        p.z = 0;
        break;
      }
      const ModifierRecord& m = stack.modifiers[row];
      const double s = m.p2;
      const double x1 = s * x0 / 256;
      const double v = s * y0 / 256;
      double zOffset = 0;
      double yPart = v;
      if (row > 0) {
        if (row < rows) {
          const ModifierRecord& prev = stack.modifiers[row - 1];
          const ModifierRecord& next = LoftKey(stack, row + 1, m);
          loftTilt = (std::atan2(m.my - prev.my, m.mz - prev.mz) +
                      std::atan2(next.my - m.my, next.mz - m.mz)) / 2;
        }
        zOffset = -v * std::sin(loftTilt);
        yPart = v * std::cos(loftTilt);
      }
      p.x = m.mx + x1;
      p.y = yPart + m.my;
      p.z = sz * theta / 180 - sz + zOffset + m.mz;
      break;
    }
    case kTypeFlat:
    case kTypeSprite:
      p.x = sx - 2 * sx * phi / 360;
      p.y = 2 * sy * theta / 360 - sy;
      p.z = 0;
      break;
    case kTypeProstprocessor:
      // sx/2 and sy/2 are integer halves of the stored sizes.
      p.x = (sx * phi / 360 - static_cast<double>(isx / 2)) / 32;
      p.y = (sy * theta / 360 - static_cast<double>(isy / 2)) / 32;
      p.z = 0;
      break;
    case kTypeLandscape: {
      const int64_t h = hm.At(row, column, rows, columns);
      p.x = sx - 2 * sx * phi / 360;
      p.y = static_cast<double>(-(isx * hm.depth * h) / 16384);
      p.z = 2 * sy * theta / 360 - sy;
      break;
    }
    case kTypeLandscapeOnSphere: {
      const double d = static_cast<double>(hm.depth * isx * hm.At(row, column, rows, columns) / 256);
      p.x = rt.sinHalf * ct.cosPhi * (sx + d);
      p.y = rt.sinHalf * ct.sinPhi * (sy + d);
      p.z = rt.cosHalf * (sz + d);
      break;
    }
    case kTypeLandscapeOnTube: {
      const double d = static_cast<double>(hm.depth * isx * hm.At(row, column, rows, columns) / 256);
      p.x = ct.sinPhi * (sx + d);
      p.y = ct.cosPhi * (sy + d);
      p.z = sz * theta / 180 - sz;
      break;
    }
    case kTypeTorus:
    case kTypeLandscapeOnTorus: {
      double d = 0;
      if (o.type == kTypeLandscapeOnTorus)
        d = static_cast<double>(hm.depth * isx * hm.At(row, column, rows, columns) / 16384);
      const double bb = 1 + ct.cosPhi * (sy + d) / 64;
      p.x = -sz * ct.sinPhi * (sx + d) / 64;
      p.y = -sz * bb * rt.cosPsi;
      p.z = sz * bb * rt.sinPsi;
      break;
    }
    case kTypeCube:
    case kTypeLandscapeOnCubePlus:
    case kTypeLandscapeOnCubeMinus: {
      const double pp = phi - 180;
      const double q = theta - 180;
      double b = 180;
      if (o.type != kTypeCube) {
        const int64_t lift = hm.depth * hm.At(row, column, rows, columns) / 4;
        b = static_cast<double>(o.type == kTypeLandscapeOnCubePlus ? 180 + lift : 180 - lift);
      }
      // Face angles: 90 x face for faces 0..3, then 90 and 270.
      static const double kFaceCos[6] = {CosD(0), CosD(90), CosD(180), CosD(270), CosD(90), CosD(270)};
      static const double kFaceSin[6] = {SinD(0), SinD(90), SinD(180), SinD(270), SinD(90), SinD(270)};
      const double ca = kFaceCos[face], sa = kFaceSin[face];
      if (face < 4) {
        p.x = pp * ca - b * sa;
        p.z = pp * sa + b * ca;
        p.y = q;
      } else {
        p.z = b * ca - q * sa;
        p.y = b * sa + q * ca;
        p.x = pp;
      }
      p.x = p.x * sx * (-1.0 / 180);
      p.y = p.y * sy * (-1.0 / 180);
      p.z = p.z * sz * (-1.0 / 180);
      break;
    }
    default:  // actions and layers: no shape, but their stacks still run (kind 63)
      break;
  }
  return p;
}

void ComputeNormals(MeshBuilder& b, int normalMode) {
  const int rows = b.rows, columns = b.columns;
  const int stride = columns + 1;
  GridVertex* g = b.grid.get();
  const int m = normalMode - 1;
  for (int r = 0; r <= rows; ++r) {
    GridVertex* row = g + r * stride;
    for (int c = 0; c < columns; ++c) {
      const GridVertex& q = row[c];
      double d1[3], d2[3];
      const GridVertex& a = r == 0 ? g[(r + 1) * stride + c + 1] : row[c + 1];
      d1[0] = a.px - q.px;
      d1[1] = a.py - q.py;
      d1[2] = a.pz - q.pz;
      if (r == rows) {
        const GridVertex& below = g[(r - 1) * stride + c];
        const GridVertex& diag = g[(r - 1) * stride + c + 1];
        d2[0] = below.px - q.px;
        d2[1] = below.py - q.py;
        d2[2] = below.pz - q.pz;
        d1[0] = -(diag.px - q.px);
        d1[1] = -(diag.py - q.py);
        d1[2] = -(diag.pz - q.pz);
      } else {
        const GridVertex& above = g[(r + 1) * stride + c];
        d2[0] = above.px - q.px;
        d2[1] = above.py - q.py;
        d2[2] = above.pz - q.pz;
      }
      double n1 = d1[1] * d2[2] - d1[2] * d2[1];
      double n2 = d1[2] * d2[0] - d1[0] * d2[2];
      double n3 = d1[0] * d2[1] - d1[1] * d2[0];
      const double len = std::sqrt(n1 * n1 + n2 * n2 + n3 * n3);
      if (len != 0) {
        // The mode's sign, with m = normalMode - 1: modes 0..2 ("nrml: -1", "nrml: 0", "nrml: 1")
        // scale by -m, so 0 keeps the cross product's direction (which faces against the label),
        // 1 makes every normal zero and 2 turns it; mode 4 ("nrml: 1*") turns it too, and modes
        // 3 and 5 ("nrml: -1*", "nrml:unv") keep it.
        double s = 1 / len;
        if (m < 2) s = s * -m;
        if (m == 3) s = -s;
        n1 = n1 * s;
        n2 = n2 * s;
        n3 = n3 * s;
      }
      row[c].nx = n1;
      row[c].ny = n2;
      row[c].nz = n3;
    }
    row[columns].nx = row[0].nx;  // the seam
    row[columns].ny = row[0].ny;
    row[columns].nz = row[0].nz;
  }
}

}  // namespace

MeshBuilder::MeshBuilder(bool withVertexBuffer)
    : grid(new GridVertex[kGridVertices]),
      vertices(withVertexBuffer ? new MeshVertex[kVertexCapacity] : nullptr),
      selection(new uint8_t[kSelectionBytes]) {
  std::memset(selection.get(), 1, kSelectionBytes);
}

int64_t MeshVertexCount(const ObjectRecord& o) {
  int rows, columns;
  if (!GridSize(o, rows, columns)) return 0;
  if (TypeIsSixFace(o.type)) return int64_t{o.gridU} * o.gridV * 36;
  if (!TypeHasMesh(o.type)) return 0;
  return int64_t{rows} * columns * 6;
}

LoftTiltUse LoftTiltUseOf(const ObjectRecord& o, const ModifierStack& own) {
  LoftTiltUse use;
  int rows, columns;
  if (o.type != kTypeTubeWithLoft2 || !GridSize(o, rows, columns)) return use;
  // Primitive(): rows 1 .. rows - 1 below the key count compute the tilt; the last row, when it
  // is below the key count too, takes whatever value stands.
  const int keys = std::min<int>(own.count, kMaxModifiers);
  use.writes = rows >= 2 && keys >= 2;
  use.reads = rows == 1 && keys >= 2;
  return use;
}

MeshEnvironment EnvironmentFor(const double camera[kCameraFields], int32_t viewMode) {
  MeshEnvironment env;
  std::copy(camera, camera + kCameraFields, env.camera);
  env.rotation = SetupCamera(env.camera);
  env.viewMode = viewMode;
  return env;
}

// Everything the point loop of one grid reads; rows of it may run on several threads.
struct GridJob {
  MeshBuilder* b;
  const ObjectRecord* o;
  const ModifierStack* stack;
  int object;
  int rows, columns;
  ModifierContext ctx;
  HeightMap hm;
  double zoom, placeX, placeY, placeZ;
  ViewRotation rot;
  int viewMode;
  RowTrig rowTrig[kMaxGrid + 1];
  ColumnTrig columnTrig[kMaxGrid + 1];

  void Rows(int rowBegin, int rowEnd);
};

void GridJobDeleter::operator()(GridJob* job) const { delete job; }

void GridJob::Rows(int rowBegin, int rowEnd) {
  const int stride = columns + 1;
  for (int r = rowBegin; r < rowEnd; ++r) {
    for (int c = 0; c <= columns; ++c) {
      const double theta = r * 360.0 / rows;
      const double phi = c * 360.0 / columns;
      ModifierPoint mp;
      mp.u = phi * (1.0 / 360);
      mp.v = theta * (1.0 / 360);
      mp.row = r;
      mp.column = c;
      mp.rows = rows;
      mp.columns = columns;
      mp.face = b->face;
      mp.selection = &b->selection[r * 256 + c];
      const Point prim = Primitive(*o, *stack, r, c, rows, columns, theta, phi, b->face, hm,
                                   rowTrig[r], columnTrig[c], b->loftTilt);
      mp.x = prim.x;
      mp.y = prim.y;
      mp.z = prim.z;
      GridVertex& gv = b->grid[r * stride + c];
      if (o->type == kTypeProstprocessor) {
        ApplyModifierStack(ctx, object, false, mp);
        mp.x += o->x / 64.0;
        mp.y += o->y / 64.0;
        gv.px = mp.x;
        gv.py = mp.z;
        gv.pz = mp.y;
      } else {
        double offX = 0, offY = 0, offZ = 0;
        if (o->type == kTypeSprite) {
          offX = mp.x / 64 * zoom;
          offY = mp.y / 64 * zoom;
          offZ = mp.z / 64 * zoom;
          mp.x = mp.y = mp.z = 0;
        }
        mp.x *= 1.0 / 64;
        mp.y *= 1.0 / 64;
        mp.z *= 1.0 / 64;
        ApplyControlChain(ctx, mp);
        mp.x += placeX;
        mp.y += placeY;
        mp.z += placeZ;
        mp.x *= zoom;
        mp.y *= zoom;
        mp.z *= zoom;
        CameraPoint cp = RotateToCamera(rot, mp.x, mp.y, mp.z);
        if (o->type == kTypeSprite) {
          cp.x += offX;
          cp.y += offY;
          cp.z += offZ;
        }
        if (viewMode == 1) {
          const double y = cp.y;
          cp.y = -cp.z;
          cp.z = y;
        } else if (viewMode == 2) {
          const double y = cp.y;
          cp.y = cp.z;
          cp.z = -y;
        }
        gv.px = cp.x;
        gv.py = cp.z;
        gv.pz = cp.y;
      }
      gv.u = o->repeatU * mp.u;
      gv.v = o->repeatV * mp.v;
    }
  }
}

namespace {

// Whether any stack the chain of the built object runs holds a time-speed modifier: the last
// point to run one sets the time speed, so such grids keep the sequential point order.
bool ChainSetsTimeSpeed(const SceneTables& tables, int scene, int builtObject) {
  uint8_t chain[kObjectSlots];
  const int n = ChainObjects(tables, scene, builtObject, chain);
  for (int i = 0; i < n; ++i) {
    const ModifierStack& s = tables.stacks[scene][chain[i]];
    const int count = std::min<int>(s.count, kMaxModifiers);
    for (int k = 0; k < count; ++k)
      if (s.modifiers[k].kind == kModTimeSpeed) return true;
  }
  return false;
}

}  // namespace

void MeshBuilder::SetThreads(int count) { threads = std::clamp(count, 1, kMaxThreadBudget); }

int MeshBuilder::Threads() const { return threads; }

void BuildGrid(MeshBuilder& b, const SceneTables& tables, int scene, int object,
               const MeshEnvironment& env) {
  const ObjectRecord& o = tables.objects[scene][object];
  int rows, columns;
  if (!GridSize(o, rows, columns)) {
    b.rows = b.columns = 0;
    return;
  }
  b.rows = rows;
  b.columns = columns;
  std::memset(b.selection.get(), 1, kSelectionBytes);

  if (!b.job) b.job.reset(new GridJob);
  GridJob* job = b.job.get();
  job->b = &b;
  job->o = &o;
  job->stack = &tables.stacks[scene][object];
  job->object = object;
  job->rows = rows;
  job->columns = columns;
  job->ctx.tables = &tables;
  job->ctx.scene = scene;
  job->ctx.builtObject = object;
  job->ctx.animTime = env.animTime;
  job->ctx.timeSpeed = &b.timeSpeed;
  job->hm = OpenHeightMap(o, env);
  const double* cam = env.camera;
  job->zoom = cam[kCamZoom];
  job->placeX = o.x / 64.0 - cam[kCamEyeX] / 64.0;
  job->placeY = o.y / 64.0 - cam[kCamEyeY] / 64.0;
  job->placeZ = o.z / 64.0 - cam[kCamEyeZ] / 64.0;
  job->rot = env.rotation;
  job->viewMode = env.viewMode;
  for (int r = 0; r <= rows; ++r) {
    const double theta = r * 360.0 / rows;
    // The torus ring angle counts an even number of rows, so an odd count overshoots by one row.
    const double psi = rows >= 2 ? 2.0 * r * 180 / (2 * (rows / 2)) : 0;
    job->rowTrig[r] = {SinD(theta / 2), CosD(theta / 2), SinD(theta / 4),
                       CosD(theta / 4), SinD(psi),       CosD(psi)};
  }
  for (int c = 0; c <= columns; ++c) {
    const double phi = c * 360.0 / columns;
    job->columnTrig[c] = {SinD(phi), CosD(phi)};
  }

  // The loft tilt carries from row to row and the time speed from point to point: those grids
  // run in order. Small grids are not worth waking the workers for.
  const bool parallel = b.threads > 1 && o.type != kTypeTubeWithLoft2 &&
                        (rows + 1) * (columns + 1) >= 512 &&
                        !ChainSetsTimeSpeed(tables, scene, object);
  if (parallel) {
    // A few chunks per thread even out rows of unequal cost.
    const int count = rows + 1;
    const int chunk = std::max(1, count / (b.threads * 4));
    ParallelFor((count + chunk - 1) / chunk, b.threads,
                [&](int c) { job->Rows(c * chunk, std::min(count, (c + 1) * chunk)); });
  } else {
    job->Rows(0, rows + 1);
  }
  CloseHeightMap(job->hm);
  ComputeNormals(b, o.normalMode);
}

void Triangulate(MeshBuilder& b, MeshVertex* into, int firstVertex) {
  const int rows = b.rows, columns = b.columns;
  const int stride = columns + 1;
  assert(firstVertex >= 0 && firstVertex + rows * columns * 6 <= kVertexCapacity);
  const GridVertex* g = b.grid.get();
  MeshVertex* out = into + firstVertex;
  auto put = [](MeshVertex& v, const GridVertex& s) {
    v.x = static_cast<float>(s.px);
    v.y = static_cast<float>(s.py);
    v.z = static_cast<float>(s.pz);
    v.nx = static_cast<float>(s.nx);
    v.ny = static_cast<float>(s.ny);
    v.nz = static_cast<float>(s.nz);
    v.diffuse = 0xFFFFFFFFu;
    v.u = static_cast<float>(s.u);
    v.v = static_cast<float>(s.v);
  };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const GridVertex& p00 = g[r * stride + c];
      const GridVertex& p01 = g[r * stride + c + 1];
      const GridVertex& p10 = g[(r + 1) * stride + c];
      const GridVertex& p11 = g[(r + 1) * stride + c + 1];
      put(out[0], p00);
      put(out[1], p01);
      put(out[2], p10);
      put(out[3], p01);
      put(out[4], p11);
      put(out[5], p10);
      out += 6;
    }
  }
}

void BuildObjectMeshAt(MeshBuilder& b, const SceneTables& tables, int scene, int object,
                       const MeshEnvironment& env) {
  assert(b.vertices);
  BuildObjectMeshInto(b, tables, scene, object, env, b.vertices.get());
}

void BuildObjectMeshInto(MeshBuilder& b, const SceneTables& tables, int scene, int object,
                         const MeshEnvironment& env, MeshVertex* out) {
  const ObjectRecord& o = tables.objects[scene][object];
  b.timeSpeed = 256;
  b.vertexCount = 0;
  b.triangleCount = 0;
  if (TypeIsSixFace(o.type)) {
    for (int face = 0; face < 6; ++face) {
      b.face = face;
      BuildGrid(b, tables, scene, object, env);
      if (b.rows == 0) return;
      Triangulate(b, out, face * 2 * b.rows * b.columns * 3);
    }
    b.vertexCount = o.gridU * o.gridV * 36;
    b.triangleCount = o.gridU * o.gridV * 12;
    return;
  }
  b.face = 0;
  BuildGrid(b, tables, scene, object, env);
  if (b.rows == 0 || !TypeHasMesh(o.type)) return;
  Triangulate(b, out, 0);
  b.vertexCount = b.rows * b.columns * 6;
  b.triangleCount = b.rows * b.columns * 2;
}

}  // namespace terra
