// The pack reader's way to the device: slot textures created for their size and type, and every
// non-empty program's result uploaded into an ordinary slot's texture.
#include <gtest/gtest.h>

#include "persist/pack.h"
#include "persist/project_fixture.h"
#include "platform/ui.h"
#include "texgen/texture_upload.h"

namespace terra {
namespace {

using test::ProjectFixture;

TEST(TextureUpload, PackLoadCreatesSlotTexturesAndUploadsEveryProgram) {
  ProjectFixture f;
  f.SetSlot(0, 64, "white", {{kOpInvert, {}}});              // 0 -> 0x00FFFFFF
  f.SetSlot(1, 128, "target", {{kOpInvert, {}}}, 1);         // a render target is never written
  f.SetSlot(2, 32, "empty", {});
  Application& p = f.View();
  const std::string text = PackText(p);

  DeviceOptions options;
  options.width = options.height = 16;
  options.threads = 1;
  DevicePtr device(CreateDevice(options));
  ASSERT_TRUE(device);
  ProjectFixture g;
  g.app.slotTextures->device = device.get();
  HeadlessUi ui;
  Application& q = g.View();
  ASSERT_FALSE(ReadPackText(text, "t.tsc", true, q, ui));
  EXPECT_EQ(device->LiveTextureCount(), kTextureSlotCount);

  struct Case {
    int slot, size;
    uint32_t usage;
    uint32_t firstTexel;
  };
  const Case cases[] = {{0, 64, 0, 0x00FFFFFFu}, {1, 128, kUsageRenderTarget, 0}, {2, 32, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    DeviceTexture* t = g.app.slotTextures->texture[c.slot];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->size, c.size);
    EXPECT_EQ(t->usage, c.usage);
    LockedRect locked;
    ASSERT_TRUE(t->LockRect(0, &locked, nullptr, 0));
    const auto* texels = static_cast<const uint32_t*>(locked.bits);
    EXPECT_EQ(texels[0], c.firstTexel);
    EXPECT_EQ(texels[(c.size - 1) * locked.pitch / 4 + c.size - 1], c.firstTexel);
    t->UnlockRect(0);
  }

  // Loading again replaces the textures instead of leaking them.
  ASSERT_FALSE(ReadPackText(text, "t.tsc", true, q, ui));
  EXPECT_EQ(device->LiveTextureCount(), kTextureSlotCount);
  ReleaseSlotTextures(*g.app.slotTextures);
  EXPECT_EQ(device->LiveTextureCount(), 0);
}

}  // namespace
}  // namespace terra
