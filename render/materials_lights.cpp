/*
 * Feeds the device's fixed-function pipeline from the project tables. SetupMaterialStages works
 * per object: it binds the object's texture to stage 0 and lets the material's two stage types
 * choose what stages 1 and 2 do. SetupLights works per scene: it switches the light slots off,
 * then walks the object list and refills them from the front. It reads the session camera and
 * settings.rotation, so SetupCamera has to run first, and it keeps the light values in r.lights.
 */
#include "render/materials_lights.h"

#include "geometry/modifiers.h"

namespace terra {

void SetupMaterialStages(FrameRenderer& r, int scene, int object) {
  Device& d = *r.device;
  const ObjectRecord& o = r.project->scenes.objects[scene][object];
  const MaterialRecord& m = r.project->materials.materials[o.material];
  d.SetTexture(0, SlotTexture(r, o.textureSlot));
  // Stage 1's texture shifts the coordinates with which stage 2 samples. Both stages read
  // coordinate set 0, which also undoes a generated reflection or sphere coordinate left by an
  // earlier object.
  if (m.stage1Type == kStageBumpEnvironment) {
    d.SetTexture(1, SlotTexture(r, m.stage1Slot));
    d.SetTexture(2, SlotTexture(r, m.stage2Slot));
    d.SetTextureStageState(0, TextureStageState::ColorOp, kTopModulate);
    d.SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    d.SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
    d.SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
    d.SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
    d.SetTextureStageState(1, TextureStageState::TexCoordIndex, 0);
    d.SetTextureStageState(1, TextureStageState::ColorOp, kTopBumpEnvMap);
    d.SetTextureStageState(1, TextureStageState::ColorArg1, kTaTexture);
    d.SetTextureStageState(1, TextureStageState::ColorArg2, kTaCurrent);
    d.SetTextureStageState(2, TextureStageState::TexCoordIndex, 0);
    d.SetTextureStageState(2, TextureStageState::ColorOp, kTopModulate);
    d.SetTextureStageState(2, TextureStageState::ColorArg1, kTaTexture);
    d.SetTextureStageState(2, TextureStageState::ColorArg2, kTaDiffuse);
    // An identity matrix: the offsets read from the bump texture reach stage 2 unscaled and
    // unmixed, u' = u + du and v' = v + dv.
    d.SetTextureStageState(1, TextureStageState::BumpEnvMat00, FloatState(1.0f));
    d.SetTextureStageState(1, TextureStageState::BumpEnvMat01, FloatState(0.0f));
    d.SetTextureStageState(1, TextureStageState::BumpEnvMat10, FloatState(0.0f));
    d.SetTextureStageState(1, TextureStageState::BumpEnvMat11, FloatState(1.0f));
  }
  if (m.stage1Type == kStageDisplacementSampler)
    d.SetSamplerState(kDisplacementSampler, SamplerState::DmapOffset, 111);
  // Types above the UV group are finished here, so stage2Type counts only when stage 1 is disabled
  // or has a combination type.
  if (m.stage1Type > kStageModulateUv) return;

  const uint8_t types[2] = {m.stage1Type, m.stage2Type};
  const uint8_t slots[2] = {m.stage1Slot, m.stage2Slot};
  for (uint32_t s = 1; s <= 2; ++s) {
    const int type = types[s - 1];
    // The device stops at the first disabled stage, so with stage 1 disabled the states set for
    // stage 2 have no effect.
    if (type == kStageDisabled) {
      d.SetTextureStageState(s, TextureStageState::ColorOp, kTopDisable);
      continue;
    }
    if (type > kStageModulateUv) continue;  // the stage-1-only types do nothing on stage 2
    d.SetTexture(s, SlotTexture(r, slots[s - 1]));
    static constexpr uint32_t kOps[3] = {kTopAdd, kTopSubtract, kTopModulate};
    // The operation repeats every three type values: type 5 gives (5 - 1) % 3 = 1, subtract, and
    // so does type 8.
    d.SetTextureStageState(s, TextureStageState::ColorOp, kOps[(type - 1) % 3]);
    d.SetTextureStageState(s, TextureStageState::TextureTransformFlags, kTtffCount2);
    // The upper bound of each group selects the coordinate source, lowest group first; the last
    // case, 0, takes the mesh's own first coordinate set.
    const uint32_t coordinates = type <= kStageModulateReflection ? uint32_t{kTciCameraSpaceReflectionVector}
                                 : type <= kStageModulateSphereMap ? uint32_t{kTciSphereMap}
                                                                   : 0u;
    d.SetTextureStageState(s, TextureStageState::TexCoordIndex, coordinates);
  }
}

void SetupLights(FrameRenderer& r, int scene) {
  Device& d = *r.device;
  const Project& p = *r.project;
  d.SetRenderState(RenderState::Lighting, 1);
  d.SetRenderState(RenderState::SpecularEnable, 1);
  d.SetRenderState(RenderState::Ambient, 0xFFFFFF);
  d.SetRenderState(RenderState::SpecularMaterialSource, kMcsMaterial);
  d.SetRenderState(RenderState::DiffuseMaterialSource, kMcsMaterial);
  d.SetRenderState(RenderState::NormalizeNormals, 1);
  // Slots filled by an earlier layer would otherwise keep shining when this scene has fewer
  // lights.
  for (uint32_t i = 0; i < kMaxLights; ++i) d.LightEnable(i, false);
  // The selection bytes start all set; a lone point's stack run has its own selected byte.

  const double* cam = r.session.camera;
  const double zoom = cam[kCamZoom];
  const int count = p.objectCount[scene] < kMaxObjects ? p.objectCount[scene] : kMaxObjects;
  int j = 0;
  for (int i = 0; i < count; ++i) {
    const ObjectRecord& o = p.scenes.objects[scene][i];
    // j advances only after a sun or lamp, so another object's sizes written here are replaced by
    // the next light that takes the slot.
    DeviceLight& light = r.lights[j];
    light.attenuation0 = 0;
    light.attenuation1 = static_cast<float>(o.sizeY / 64.0);
    light.attenuation2 = static_cast<float>(o.sizeZ / 64.0);
    light.falloff = 1;
    if (o.type == kTypeSun || o.type == kTypeLamp) {
      const DeviceMaterial& m = p.materials.materials[o.material].material;
      light.diffuse = {m.diffuse.r, m.diffuse.g, m.diffuse.b, 0};
      light.ambient = {m.ambient.r, m.ambient.g, m.ambient.b, 0};
      light.specular = {m.specular.r, m.specular.g, m.specular.b, 0};
      ModifierContext ctx;
      ctx.tables = &p.scenes;
      ctx.scene = scene;
      ctx.builtObject = i;
      ctx.animTime = r.settings.animTime;
      ModifierPoint point;
      ApplyModifierStack(ctx, i, false, point);
      const ViewRotation& rot = r.settings.rotation;
      if (o.type == kTypeSun) {
        light.type = LightType::Directional;
        // A sun's eye position plays no part, only rotation and zoom. If the stack leaves the
        // point at 0, a sun at x = 128 gets -2 before rotation, so it shines from its place
        // towards the origin.
        const CameraPoint c =
            RotateToCamera(rot, point.x - o.x / 64.0, point.y - o.y / 64.0, point.z - o.z / 64.0);
        light.direction = {static_cast<float>(c.x * zoom), static_cast<float>(c.z * zoom),
                           static_cast<float>(c.y * zoom)};
      } else {
        light.type = LightType::Point;
        const CameraPoint c = RotateToCamera(rot, point.x + (o.x - cam[kCamEyeX]) / 64,
                                             point.y + (o.y - cam[kCamEyeY]) / 64,
                                             point.z + (o.z - cam[kCamEyeZ]) / 64);
        light.position = {static_cast<float>(c.x * zoom), static_cast<float>(c.z * zoom),
                          static_cast<float>(c.y * zoom)};
        // Scaled by zoom like the position, so reach and distance stay in proportion: sizeX 100 at
        // zoom 1 gives a range of 1.
        light.range = static_cast<float>(o.sizeX * zoom * 0.64 / 64);
      }
      d.LightEnable(static_cast<uint32_t>(j), true);
      d.SetLight(static_cast<uint32_t>(j), light);
      ++j;
    }
    // Has to stop before the next pass, which would take a reference past the last light slot.
    if (j == kMaxLights) break;
  }
}

}  // namespace terra
