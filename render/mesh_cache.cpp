/*
 * Decides whether a mesh built earlier can be drawn again, and owns the memory of the kept ones.
 * ObserveScene gives changed objects new version numbers; StillValid compares those and the other
 * recorded inputs with the present ones. For a rebuild, Reserve provides room, RecordInputs notes
 * what the mesh depends on, and RecordResult marks it usable. A scene has to be observed before
 * RecordInputs, which reads its copy unchecked.
 */
#include "render/mesh_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "geometry/modifiers.h"
#include "texgen/texture_program.h"
#include "texgen/texture_upload.h"

namespace terra {

namespace {

// Bit for bit: -0 and 0 turn out different bytes through the rotation, NaN equals itself.
bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

bool Animates(const ModifierStack& s) {
  const int count = std::min<int>(s.count, kMaxModifiers);
  for (int k = 0; k < count; ++k) {
    const uint8_t kind = s.modifiers[k].kind;
    if (kind >= kModAnimaSpeed && kind <= kModAnimaCycle) return true;
  }
  return false;
}

// Includes the texture's version, so a texture that changes in place is noticed though slot and
// pointer stay the same. An out-of-range slot leaves the texture fields at their defaults.
HeightInput HeightInputOf(const ObjectRecord& o, const MeshEnvironment& env) {
  HeightInput h;
  if (env.displacement.get) env.displacement.get(env.displacement.user, o.material, &h.slot, &h.depth);
  if (h.slot >= 0 && h.slot < kTextureSlotCount) {
    if (env.slots) h.slotType = env.slots[h.slot].type;
    if (env.textures) h.texture = env.textures->texture[h.slot];
    if (h.texture) h.version = h.texture->version;
  }
  return h;
}

}  // namespace

// Packs the place into separate bit fields: object 5, scene 2, layer 1, with view and nesting 0,
// gives 0x010205. Nesting deeper than 255 shares one value.
uint64_t MeshPlace::Key() const {
  return (uint64_t(std::min(nesting, 255)) << 40) | (uint64_t(view & 0xFF) << 32) |
         (uint64_t(layer & 0xFF) << 16) | (uint64_t(scene & 0xFF) << 8) | uint64_t(object & 0xFF);
}

// Versions come from one counter shared by the scenes, so a number is not handed out twice. An
// object changed and then changed back between calls still gets two new versions.
void ObserveScene(MeshCache& c, const SceneTables& tables, int scene) {
  std::unique_ptr<SceneCopy>& copy = c.scenes[scene];
  if (!copy) {
    copy = std::make_unique<SceneCopy>();
    for (int o = 0; o < kObjectSlots; ++o) {
      copy->objects[o] = tables.objects[scene][o];
      copy->stacks[o] = tables.stacks[scene][o];
      copy->version[o] = ++c.nextVersion;
    }
    return;
  }
  for (int o = 0; o < kObjectSlots; ++o) {
    const ObjectRecord& rec = tables.objects[scene][o];
    const ModifierStack& st = tables.stacks[scene][o];
    if (copy->objects[o] == rec && copy->stacks[o] == st) continue;
    copy->objects[o] = rec;
    copy->stacks[o] = st;
    copy->version[o] = ++c.nextVersion;
  }
}

// The frame stamp protects the entry from eviction in Reserve for the rest of this frame.
CachedMesh& EntryAt(MeshCache& c, const MeshPlace& place) {
  std::unique_ptr<CachedMesh>& m = c.entries[place.Key()];
  if (!m) m = std::make_unique<CachedMesh>();
  m->lastUsed = c.frame;
  return *m;
}

bool StillValid(const MeshCache& c, const CachedMesh& m, const SceneTables& tables, int scene,
                int object, const MeshEnvironment& env, double loftTilt) {
  if (!m.valid || !c.scenes[scene]) return false;
  const SceneCopy& copy = *c.scenes[scene];
  for (size_t i = 0; i < m.chain.size(); ++i)
    if (copy.version[m.chain[i]] != m.chainVersion[i]) return false;
  if (!SameBits(m.camera, env.camera, sizeof m.camera) || !SameBits(&m.rotation, &env.rotation, sizeof m.rotation) ||
      m.viewMode != env.viewMode)
    return false;
  // A mesh without animated modifiers in its chain stays valid while the clock runs.
  if (m.timeDependent && !SameBits(&m.animTime, &env.animTime, sizeof m.animTime)) return false;
  if (m.tilt.reads && !SameBits(&m.tiltIn, &loftTilt, sizeof loftTilt)) return false;
  if (m.heightMapped) {
    if (HeightInputOf(tables.objects[scene][object], env) != m.height)
      return false;
  }
  return true;
}

// Grows the entry's block within the byte budget; a false return leaves its old block and validity
// as they were. With a budget of 100, 90 in use and a block growing from 20 to 40, the total would
// be 110, so eviction starts.
bool Reserve(MeshCache& c, CachedMesh& m, int64_t vertices) {
  if (vertices <= m.capacity) return true;
  const size_t need = static_cast<size_t>(vertices) * sizeof(MeshVertex);
  const size_t have = static_cast<size_t>(m.capacity) * sizeof(MeshVertex);
  if (c.bytes - have + need > c.budgetBytes) {
    // Entries no place of this view has asked for go first.
    for (auto it = c.entries.begin(); it != c.entries.end();) {
      // The entry being grown is spared whatever its stamp, since erasing it would leave m
      // dangling.
      CachedMesh& e = *it->second;
      if (e.lastUsed != c.frame && &e != &m) {
        c.bytes -= static_cast<size_t>(e.capacity) * sizeof(MeshVertex);
        it = c.entries.erase(it);
      } else {
        ++it;
      }
    }
    if (c.bytes - have + need > c.budgetBytes) return false;
  }
  MeshVertex* block = new (std::nothrow) MeshVertex[static_cast<size_t>(vertices)];
  if (!block) return false;  // built where it is drawn, as without the cache
  m.vertices.reset(block);
  // Counted only after the allocation succeeded. The old vertices are gone by now, hence valid is
  // cleared below.
  c.bytes = c.bytes - have + need;
  m.capacity = vertices;
  m.valid = false;
  return true;
}

// Call it with the same tables, environment and tilt the build uses; otherwise StillValid compares
// against inputs the mesh was not made from.
void RecordInputs(const MeshCache& c, CachedMesh& m, const SceneTables& tables, int scene,
                  int object, const MeshEnvironment& env, double loftTilt) {
  const ObjectRecord& o = tables.objects[scene][object];
  uint8_t chain[kObjectSlots];
  const int n = ChainObjects(tables, scene, object, chain);
  m.chain.assign(chain, chain + n);
  m.chainVersion.resize(static_cast<size_t>(n));
  m.timeDependent = false;
  for (int i = 0; i < n; ++i) {
    m.chainVersion[static_cast<size_t>(i)] = c.scenes[scene]->version[chain[i]];
    // One animated stack anywhere in the chain ties the mesh to animTime.
    m.timeDependent = m.timeDependent || Animates(tables.stacks[scene][chain[i]]);
  }
  // A "prostprocessor" runs only its own stack, which the chain begins with.
  std::memcpy(m.camera, env.camera, sizeof m.camera);
  m.rotation = env.rotation;
  m.viewMode = env.viewMode;
  m.animTime = env.animTime;
  m.heightMapped = TypeIsHeightMapped(o.type);
  if (m.heightMapped) m.height = HeightInputOf(o, env);
  m.tilt = LoftTiltUseOf(o, tables.stacks[scene][object]);
  m.tiltIn = loftTilt;
}

// Keeps the time speed and loft tilt the build left behind, since drawing the kept mesh does not
// run the builder that would set them.
void RecordResult(CachedMesh& m, const MeshBuilder& b) {
  m.triangleCount = b.triangleCount;
  m.timeSpeed = b.timeSpeed;
  m.tiltOut = b.loftTilt;
  m.valid = true;
}

// Scene copies and the version counter stay, so later versions cannot repeat earlier ones.
void ClearMeshes(MeshCache& c) {
  c.entries.clear();
  c.bytes = 0;
}

}  // namespace terra
