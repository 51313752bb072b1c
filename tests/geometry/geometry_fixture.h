#pragma once
// A fresh scene table, a mesh builder and a camera whose rotation is the identity (eye at the
// origin looking down from +z: yaw 0, pitch 0, roll 0), so camera space equals world space and
// a grid vertex stores (x, z, y) of the placed point.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/mesh_builder.h"
#include "model/scene.h"

namespace terra::test {

class GeometryTest : public ::testing::Test {
 protected:
  GeometryTest() {
    env.camera[kCamAimZ] = -100;
    env.rotation = SetupCamera(env.camera);
  }

  ObjectRecord& Obj(int slot, int scene = 0) { return tables->objects[scene][slot]; }
  ModifierStack& Stack(int slot, int scene = 0) { return tables->stacks[scene][slot]; }
  void AddModifier(int slot, uint8_t kind, int16_t mx, int16_t my, int16_t mz, int16_t p2,
                   int16_t p1, int scene = 0) {
    ModifierStack& s = Stack(slot, scene);
    s.modifiers[s.count++] = ModifierRecord{mx, my, mz, p2, p1, kind};
  }
  void Build(int slot, int scene = 0) { BuildObjectMeshAt(builder, *tables, scene, slot, env); }
  const GridVertex& G(int row, int column) const {
    return builder.grid[row * (builder.columns + 1) + column];
  }
  bool AllFinite() const {
    for (int i = 0; i < builder.vertexCount; ++i) {
      const MeshVertex& v = builder.vertices[i];
      for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v})
        if (!std::isfinite(f)) return false;
    }
    return true;
  }

  std::unique_ptr<SceneTables> tables = std::make_unique<SceneTables>();
  MeshBuilder builder;
  MeshEnvironment env;
};

}  // namespace terra::test
