#include "texgen/generators.h"

#include <algorithm>

#include "platform/worker_pool.h"

namespace terra {

// The target already is a copy of the previous layer, so there is nothing left to do.
void Empty(TextureOpContext&) {}

void ForRowBands(int size, const std::function<void(int, int)>& band) {
  // Small layers are done before a worker would have woken.
  constexpr int kRowsPerChunk = 8;
  constexpr int kRowsForThreads = 128;
  if (size < kRowsForThreads || ThreadBudget() <= 1) {
    band(0, size);
    return;
  }
  // Rows cost very different amounts (a fractal's inside against its outside), so the threads
  // take small chunks of rows as they come free rather than one fixed band each.
  const int chunks = (size + kRowsPerChunk - 1) / kRowsPerChunk;
  ParallelFor(chunks, 0, [&](int c) { band(c * kRowsPerChunk, std::min(size, (c + 1) * kRowsPerChunk)); });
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
