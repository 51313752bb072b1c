#include "texgen/generators.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace terra {

// The target already is a copy of the previous layer, so there is nothing left to do.
void Empty(TextureOpContext&) {}

void ForRowBands(int size, const std::function<void(int, int)>& band) {
  // Small layers are done before a thread would have started.
  constexpr int kRowsPerBandAtLeast = 32;
  const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int bands = std::clamp(size / kRowsPerBandAtLeast, 1, std::min(hardware, 32));
  if (bands <= 1) {
    band(0, size);
    return;
  }
  std::vector<std::thread> workers;
  workers.reserve(bands - 1);
  for (int b = 1; b < bands; ++b) {
    const int first = static_cast<int>(int64_t{size} * b / bands);
    const int end = static_cast<int>(int64_t{size} * (b + 1) / bands);
    workers.emplace_back([&band, first, end] { band(first, end); });
  }
  band(0, static_cast<int>(int64_t{size} / bands));
  for (std::thread& t : workers) t.join();
}

namespace {
const TextureOpBinding kBindings[] = {
    {"Cells", Cells},         {"Plasm", Plasm},       {"ChessField", ChessField},
    {"Mandelbrot", Mandelbrot}, {"Julia", Julia},     {"List", List},
    {"Clouds", Clouds},       {"LGradient", LGradient}, {"Box", Box},
    {"Circle", Circle},       {"AddParticle", AddParticle}, {"AddSprite", AddSprite},
    {"DrwTxt", DrwTxt},       {"SolidFill", SolidFill}, {"AddNoise", AddNoise},
    {"AddStars", AddStars},   {"LoadTGA", LoadTGA},   {"Empty", Empty},
};
}  // namespace

TextureOpBindings GeneratorBindings() { return {kBindings, sizeof kBindings / sizeof kBindings[0]}; }

}  // namespace terra
