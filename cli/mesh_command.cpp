// terramolder-cli mesh: the meshes of a scene as the renderer builds them, as a Wavefront OBJ
// with normals and texture coordinates, for other 3D tools.
//
// The builder works in camera space. It is run with a camera at the origin looking along -z,
// whose rotation is the identity, so the built points are the world points with y and z
// exchanged (the device's order x', z', y'); the writer exchanges them back. Positions are in
// object units (1/64 of the stored values). Texture coordinates are written as built: v = 0 is
// the texture's first row, which is the bottom row of the pictures `texture` writes, as OBJ
// expects.
//
// Without --object, every object with a mesh is written except the light markers (sun, lamp),
// the screen-space "prostprocessor" and sprites, which only mean something through a camera.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/pack_loading.h"
#include "geometry/clones.h"
#include "geometry/mesh_builder.h"
#include "persist/scene_layer.h"
#include "platform/file_io.h"
#include "platform/worker_pool.h"

namespace terra::cli {

namespace {

// The OBJ numbers as printf's %.6g and %ld write them (std::to_chars is defined to give the same
// text), several times faster: a scene of full grids is hundreds of millions of numbers.
void AppendReal(std::string& out, double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  out.append(buf, r.ptr);
}
void AppendWhole(std::string& out, long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}
void AppendVertex(std::string& out, const MeshVertex& v) {
  const double position[3] = {v.x, v.z, v.y}, normal[3] = {v.nx, v.nz, v.ny};
  out += "v";
  for (double c : position) out += ' ', AppendReal(out, c);
  out += "\nvt ";
  AppendReal(out, v.u);
  out += ' ';
  AppendReal(out, v.v);
  out += "\nvn";
  for (double c : normal) out += ' ', AppendReal(out, c);
  out += '\n';
}
void AppendFace(std::string& out, long a) {
  out += 'f';
  for (long k = a; k < a + 3; ++k) {
    out += ' ';
    for (int i = 0; i < 3; ++i) {
      if (i) out += '/';
      AppendWhole(out, k);
    }
  }
  out += '\n';
}

// About what one vertex costs as OBJ text (its v, vt and vn lines and a third of a face line),
// and the most a mesh may write before the user says it is wanted.
constexpr int64_t kObjBytesPerVertex = 110;
constexpr int64_t kMaxObjBytes = int64_t{4} << 30;

bool WorldMesh(int type) {
  return TypeHasMesh(type) && type != kTypeSun && type != kTypeLamp &&
         type != kTypeProstprocessor && type != kTypeSprite;
}

void Displacement(const void* user, int material, int32_t* slot, int32_t* depth) {
  const MaterialRecord& m = static_cast<const MaterialTable*>(user)->materials[material & 0xFF];
  *slot = m.displaceSlot;
  *depth = m.displaceDepth;
}

}  // namespace

int MeshCommand(const Args& args) {
  const CommandLine form{"mesh", {"--scene", "--object"}, {"--large"}, 1,
                         "name one pack (pack.tsc) or scene layer (scene.tsl)", "out.obj"};
  Options o;
  const std::string* out = nullptr;
  if (!ParseCommandLine(args, form, o, &out)) return 1;
  std::string error;
  const std::string& input = o.positional[0];
  if (!OutputsAreSafe({input}, {*out})) return 1;

  LoadedProject lp;
  Project& e = *lp.app.project;
  const bool layer = input.find(".tsl") != std::string::npos;
  if (layer) {
    // A scene layer holds one scene; it is read as scene 0 of an empty project.
    if (auto refused = ReadSceneLayer(input, 0, e)) return Fail(refused->message);
  } else {
    error = lp.Load(input);
    if (!error.empty()) return Fail(error);
  }

  long scene = 0;
  if (!RangeOption(o, form, "--scene", 0, e.sceneCount - 1, scene)) return 1;
  const int count = e.objectCount[scene];
  long only = -1;
  if (const std::string* s = o.Get("--object")) {
    if (count == 0 || !ParseInt(*s, 0, count - 1, only))
      return Fail("mesh: --object must be 0.." + std::to_string(count - 1) + " (scene " +
                  std::to_string(scene) + " has " + std::to_string(count) + " objects)");
    if (!TypeHasMesh(e.scenes.objects[scene][only].type))
      return Fail("mesh: object " + std::to_string(only) + " is a \"" +
                  ObjectTypeLabel(e.scenes.objects[scene][only].type) + "\", which has no mesh");
  }

  SceneTables& tables = e.scenes;
  ExpandClonesIn(tables, static_cast<int>(scene), count);

  // A small pack can describe a mesh whose text fills a disk (255 full grids are some 60 GB of
  // OBJ): say so at once, before hours of writing, unless the user asks for it.
  int64_t estimate = 0;
  for (int i = 0; i < count; ++i) {
    const ObjectRecord& rec = tables.objects[scene][i];
    if (only >= 0 ? i != only : !WorldMesh(rec.type)) continue;
    estimate += int64_t{rec.gridU} * rec.gridV * (TypeIsSixFace(rec.type) ? 36 : 6);
  }
  const int64_t estimatedBytes = estimate * kObjBytesPerVertex;
  if (estimatedBytes > kMaxObjBytes && !o.Has("--large"))
    return Fail("mesh: scene " + std::to_string(scene) + " makes up to " + std::to_string(estimate) +
                " vertices, about " + std::to_string(estimatedBytes >> 30) +
                " GB of OBJ text; pick objects with --object, or add --large to write it all");
  MeshEnvironment env;
  env.camera[kCamAimZ] = -100;  // along -z: the identity rotation (see above)
  env.rotation = SetupCamera(env.camera);
  env.slots = e.slots;
  env.textures = lp.app.slotTextures.get();
  env.displacement = {&e.materials, Displacement};
  auto builder = std::make_unique<MeshBuilder>();
  builder->SetThreads(ThreadBudget());  // the grid's rows; the bytes are the same for any count

  // The text goes to the file object by object: a scene of full grids is gigabytes of OBJ.
  FileSave save(*out);
  if (!save.error().empty()) return Fail(save.error());
  std::string obj = "# terramolder mesh of " + input + ", scene " + std::to_string(scene) + "\n";
  // Written in pieces of 8 MB: the text of one full grid is hundreds of megabytes.
  const auto writeOnce = [&](size_t atLeast) {
    if (obj.size() < atLeast) return true;
    const bool written = save.Write(obj);
    obj.clear();
    return written;
  };
  constexpr size_t kPiece = 8u << 20;
  long vertices = 0, triangles = 0;
  int objects = 0;
  for (int i = 0; i < count; ++i) {
    const ObjectRecord& rec = tables.objects[scene][i];
    if (only >= 0 ? i != only : !WorldMesh(rec.type)) continue;
    BuildObjectMeshAt(*builder, tables, static_cast<int>(scene), i, env);
    const int n = builder->vertexCount;
    if (n <= 0) continue;
    std::string name = "object" + std::to_string(i) + "_" + ObjectTypeLabel(rec.type);
    for (char& c : name)
      if (c == ' ') c = '_';
    obj += "o " + name + "\n";
    for (int k = 0; k < n; ++k) {
      AppendVertex(obj, builder->vertices[k]);
      if (!writeOnce(kPiece)) return Fail(save.error());
    }
    for (int t = 0; t + 2 < n; t += 3) {
      AppendFace(obj, vertices + t + 1);
      if (!writeOnce(kPiece)) return Fail(save.error());
    }
    vertices += n;
    triangles += n / 3;
    ++objects;
  }
  writeOnce(0);
  error = save.Commit();
  if (!error.empty()) return Fail(error);
  std::printf("%s: scene %ld, %d object(s), %ld vertices, %ld triangles -> %s\n", input.c_str(), scene,
              objects, vertices, triangles, out->c_str());
  return 0;
}

}  // namespace terra::cli
