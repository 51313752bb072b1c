// The texture operation table. Its order is the operation numbering that the header export writes
// and the intro player reads, so entries are only ever appended, never moved (README, "Texture
// operation numbers"). Stored texture texts refer to operations by keyword and do not care.
//
// Slider ranges: most parameters are bytes 0..255. Wider ranges where a role needs them: the
// Mixer weights reach 512 (256 = full weight, so two layers can be added with saturation), the
// fractal window parameters are signed so the whole set can be framed, and the animation tables
// are signed. Layer references start at 1.
//
// Each entry names the function that runs it, so the numbering, the keyword and the code cannot
// drift apart: a new operation is one row here and one declaration in its group's header.
#include "texgen/operations.h"

#include "texgen/animation.h"
#include "texgen/colour.h"
#include "texgen/filters.h"
#include "texgen/generators.h"
#include "texgen/scene_capture.h"

namespace terra {

namespace {

constexpr int32_t B = 255;  // byte range maximum

#define NO_P {}, {}, {}, {}
// A row of N byte parameters: minimum 0, maximum 255.
#define BYTES {0, 0, 0, 0, 0, 0, 0}, {B, B, B, B, B, B, B}

const TextureOperation kTable[kTextureOperationCount + 1] = {
    {"::Generators", 0, NO_P, false, nullptr},
    {"Cells", 4, {"seed", "spread", "sharpness", "cells x8"}, {1, 100, 32, 64}, BYTES, false,
     Cells},
    {"Plasm", 4, {"x freq", "x phase", "y freq", "y phase"}, {128, 0, 128, 0}, BYTES, false, Plasm},
    {"ChessField", 2, {"cell width", "cell height"}, {31, 31}, BYTES, false, ChessField},
    {"Mandelbrot", 4, {"left", "width", "bottom", "height"}, {0, 100, 540, 100},
     {-2048, 1, -2048, 1}, {2048, 2048, 2048, 2048}, false, Mandelbrot},
    {"Julia", 2, {"real", "imaginary"}, {320, -62}, {-1024, -1024}, {1024, 1024}, false, Julia},
    {"List", 7, {"transform", "points x1000", "coef a", "coef b", "coef c", "coef d", "coef e"},
     {3, 20, 128, 128, 128, 128, 128}, BYTES, false, List},
    {"Clouds", 3, {"scale", "seed", "detail"}, {40, 7, 64}, BYTES, false, Clouds},
    {"LGradient", 6, {"end red", "end green", "end blue", "start red", "start green", "start blue"},
     {255, 255, 255, 0, 0, 0}, BYTES, false, LGradient},
    {"RenderScene", 2, {"scene", "camera slot"}, {0, 0}, BYTES, false, RenderScene},
    {"Box", 7, {"centre x", "centre y", "width", "height", "red", "green", "blue"},
     {128, 128, 128, 128, 255, 255, 255}, BYTES, false, Box},
    {"Circle", 6, {"centre x", "centre y", "radius", "red", "green", "blue"},
     {128, 128, 64, 255, 255, 255}, BYTES, false, Circle},
    {"AddParticle", 7, {"centre x", "centre y", "red", "green", "blue", "radius", "strength"},
     {128, 128, 255, 255, 255, 64, 255}, BYTES, false, AddParticle},
    {"AddSprite", 5, {"x", "y", "layer", "zoom", "angle"}, {128, 128, 1, 64, 0},
     {0, 0, 1, 0, 0}, {B, B, kMaxTextureCommands, B, B}, true, AddSprite},
    {"DrwTxt", 3, {"x", "y", "advance"}, {10, 20, 16}, BYTES, false, DrwTxt},
    {"SolidFill", 6, {"x", "y", "red", "green", "blue", "tolerance"}, {128, 128, 255, 0, 0, 16},
     BYTES, false, SolidFill},
    {"AddNoise", 1, {"strength"}, {64}, BYTES, false, AddNoise},
    {"AddStars", 2, {"count", "brightness"}, {100, 255}, BYTES, false, AddStars},
    {"LoadTGA", 0, NO_P, false, LoadTGA},
    {"Empty", 0, NO_P, false, Empty},

    {"::Geometry", 0, NO_P, false, nullptr},
    {"SinDistort", 4, {"x amplitude", "x frequency", "y amplitude", "y frequency"}, {16, 32, 16, 32},
     BYTES, false, SinDistort},
    {"Twirl", 5, {"centre x", "centre y", "angle", "twist", "radius"}, {128, 128, 128, 192, 128},
     BYTES, false, Twirl},
    {"Lenz", 4, {"centre x", "centre y", "strength", "radius"}, {128, 128, 192, 96}, BYTES, false,
     Lenz},
    {"RotorZoom", 6, {"x offset", "y offset", "angle", "zoom", "x stretch", "y stretch"},
     {128, 128, 0, 64, 64, 64}, BYTES, false, RotorZoom},
    {"Roll", 3, {"x shift", "y shift", "mirror"}, {63, 63, 0}, {0, 0, 0}, {B, B, 3}, false, Roll},
    {"Tiling", 4, {"x shift", "y shift", "angle step", "mode"}, {255, 127, 64, 1}, {0, 0, 0, 0},
     {B, B, B, 1}, true, Tiling},
    {"Mozaic", 1, {"repeat - 1"}, {1}, BYTES, false, Mozaic},
    {"Map2dPShift", 3, {"map layer", "x strength", "y strength"}, {1, 32, 32},
     {1, 0, 0}, {kMaxTextureCommands, B, B}, false, Map2dPShift},
    {"Map2dPShift2", 5, {"map layer", "x strength", "x offset", "y strength", "y offset"},
     {1, 32, 0, 32, 0}, {1, 0, 0, 0, 0}, {kMaxTextureCommands, B, B, B, B}, false, Map2dPShift2},

    {"::Filters", 0, NO_P, false, nullptr},
    {"Blur", 2, {"passes", "brightness"}, {3, 0}, BYTES, true, Blur},
    {"MotionBlur", 2, {"passes", "brightness"}, {3, 0}, BYTES, true, MotionBlur},
    {"RadialBlur", 2, {"passes", "strength"}, {4, 16}, BYTES, true, RadialBlur},
    {"Sharpen", 0, NO_P, false, Sharpen},
    {"PShift", 4, {"blue shift", "green shift", "red shift", "saturation"}, {16, 16, 16, 128},
     BYTES, false, PShift},
    {"RadialPShift", 4, {"blue zoom", "green zoom", "red zoom", "saturation"}, {16, 16, 16, 128},
     BYTES, false, RadialPShift},
    {"Median", 0, NO_P, false, Median},
    {"Dilate", 0, NO_P, false, Dilate},
    {"Erode", 0, NO_P, false, Erode},
    {"Edge", 0, NO_P, false, Edge},
    {"Emboss", 0, NO_P, false, Emboss},

    {"::Color", 0, NO_P, false, nullptr},
    {"Mixer", 5, {"layer A", "layer B", "weight A", "weight B", "mode"}, {1, 2, 128, 128, 0},
     {1, 1, 0, 0, 0}, {kMaxTextureCommands, kMaxTextureCommands, 512, 512, 5}, false, Mixer},
    {"CrossFade", 2, {"width", "direction"}, {64, 0}, {0, 0}, {B, 1}, false, CrossFade},
    {"Clear", 0, NO_P, false, Clear},
    {"ClearRGB", 0, NO_P, false, ClearRGB},
    {"CopyBlueToAlfa", 0, NO_P, false, CopyBlueToAlfa},
    {"ClearAlfa", 0, NO_P, false, ClearAlfa},
    {"InvertAlfa", 0, NO_P, false, InvertAlfa},
    {"Invert", 0, NO_P, false, Invert},
    {"ScaleColor", 3, {"red scale", "green scale", "blue scale"}, {128, 128, 128}, BYTES, false,
     ScaleColor},
    {"AdjustColor", 3, {"hue", "brightness", "contrast"}, {0, 128, 64}, BYTES, false, AdjustColor},
    {"SinColor", 4, {"red freq", "green freq", "blue freq", "common freq"}, {64, 64, 64, 64}, BYTES,
     false, SinColor},
#define ANIM_ROW(keyword, what, fn)                                                      \
  {keyword, 7, {what " p1", what " p2", what " p3", what " p4", what " p5", what " p6", what " p7"}, \
   {0, 0, 0, 0, 0, 0, 0}, {-1024, -1024, -1024, -1024, -1024, -1024, -1024},                \
   {1024, 1024, 1024, 1024, 1024, 1024, 1024}, false, fn}
    ANIM_ROW("SetTxBase", "base", SetTxBase),
    ANIM_ROW("SetTxAmp", "amplitude", SetTxAmp),
    ANIM_ROW("SetTxSpd", "speed", SetTxSpd),
    ANIM_ROW("SetTxFz", "phase", SetTxFz),
#undef ANIM_ROW
    {"SinAnimP", 1, {"command"}, {1}, {1}, {kMaxTextureCommands}, false, SinAnimP},
    {"AbsSinAnimP", 1, {"command"}, {1}, {1}, {kMaxTextureCommands}, false, AbsSinAnimP},
    {"CycleAnimP", 1, {"command"}, {1}, {1}, {kMaxTextureCommands}, false, CycleAnimP},

    {"end", 0, NO_P, false, nullptr},  // terminator: only the texture text reader looks at it
};

#undef NO_P
#undef BYTES

}  // namespace

const TextureOperation* TextureOperations() { return kTable; }

TextureOpFn OperationFunction(int op) {
  if (op < 0 || op >= kTextureOperationCount) return nullptr;
  return kTable[op].run;
}

bool IsHeading(int op) {
  return op >= 0 && op < kTextureOperationCount && kTable[op].name[0] == ':';
}

}  // namespace terra
