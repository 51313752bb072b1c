#pragma once
// Texture programs as the project holds them: 254 slots, each an ordered list of up to 254
// commands naming an operation of the texture operation table (texgen/operations.h) with up to
// seven parameters. What running a program makes (layers, device textures) is not project data
// and lives with the interpreter and the device.
#include <cstdint>

namespace terra {

constexpr int kTextureSlotCount = 254;
constexpr int kMaxTextureCommands = 254;

struct TextureCommand {
  int32_t operation = 0;
  int32_t p[7] = {};  // p1..p7
  char text[32] = {};  // DrwTxt only; NUL-terminated, at most 31 characters
  bool operator==(const TextureCommand&) const = default;
};

struct TextureSlot {
  TextureCommand program[kMaxTextureCommands + 1];  // record 0 is never used
  int32_t commandEnd = 1;                           // number of commands + 1
  char name[100] = {};
  int32_t type = 0;  // 0 ordinary, 1 render target
  int32_t size = 32;
  bool operator==(const TextureSlot&) const = default;
};

}  // namespace terra
