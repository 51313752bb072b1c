// Scene layer reader, then the writer over whatever it read.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_project.h"
#include "persist/scene_layer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  terra::Project& p = terra::fuzz::Shared();
  // The first byte picks the scene the layer goes into.
  const int scene = size ? data[0] % terra::kMaxScenes : 0;
  if (size) ++data, --size;
  const auto r = terra::ReadSceneLayerText(std::string_view(reinterpret_cast<const char*>(data), size),
                                           "fuzz.tsl", scene, p);
  if (!r) (void)terra::SceneLayerText(p, scene);
  return 0;
}
