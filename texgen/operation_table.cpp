// The texture operation table. Its order is the operation numbering that the header export writes
// and the intro player reads, so entries are only ever appended, never moved (README, "Texture
// operation numbers"). Stored texture texts refer to operations by keyword and do not care.
//
// Slider ranges: most parameters are bytes 0..255. Wider ranges where a role needs them: the
// Mixer weights reach 512 (256 = full weight, so two layers can be added with saturation), the
// fractal window parameters are signed so the whole set can be framed, and the animation tables
// are signed. Layer references start at 1.
#include "texgen/texture_program.h"

namespace terra {

namespace {

constexpr int32_t B = 255;  // byte range maximum

#define NO_P {}, {}, {}, {}
// A row of N byte parameters: minimum 0, maximum 255.
#define BYTES {0, 0, 0, 0, 0, 0, 0}, {B, B, B, B, B, B, B}

const TextureOperation kTable[kTextureOperationCount + 1] = {
    {"::Generators", 0, NO_P, false},
    {"Cells", 4, {"seed", "spread", "sharpness", "cells x8"}, {1, 100, 32, 64}, BYTES, false},
    {"Plasm", 4, {"x freq", "x phase", "y freq", "y phase"}, {128, 0, 128, 0}, BYTES, false},
    {"ChessField", 2, {"cell width", "cell height"}, {31, 31}, BYTES, false},
    {"Mandelbrot", 4, {"left", "width", "bottom", "height"}, {0, 100, 540, 100},
     {-2048, 1, -2048, 1}, {2048, 2048, 2048, 2048}, false},
    {"Julia", 2, {"real", "imaginary"}, {320, -62}, {-1024, -1024}, {1024, 1024}, false},
    {"List", 7, {"transform", "points x1000", "coef a", "coef b", "coef c", "coef d", "coef e"},
     {3, 20, 128, 128, 128, 128, 128}, BYTES, false},
    {"Clouds", 3, {"scale", "seed", "detail"}, {40, 7, 64}, BYTES, false},
    {"LGradient", 6, {"end red", "end green", "end blue", "start red", "start green", "start blue"},
     {255, 255, 255, 0, 0, 0}, BYTES, false},
    {"RenderScene", 2, {"scene", "camera slot"}, {0, 0}, BYTES, false},
    {"Box", 7, {"centre x", "centre y", "width", "height", "red", "green", "blue"},
     {128, 128, 128, 128, 255, 255, 255}, BYTES, false},
    {"Circle", 6, {"centre x", "centre y", "radius", "red", "green", "blue"},
     {128, 128, 64, 255, 255, 255}, BYTES, false},
    {"AddParticle", 7, {"centre x", "centre y", "red", "green", "blue", "radius", "strength"},
     {128, 128, 255, 255, 255, 64, 255}, BYTES, false},
    {"AddSprite", 5, {"x", "y", "layer", "zoom", "angle"}, {128, 128, 1, 64, 0},
     {0, 0, 1, 0, 0}, {B, B, kMaxTextureCommands, B, B}, true},
    {"DrwTxt", 3, {"x", "y", "advance"}, {10, 20, 16}, BYTES, false},
    {"SolidFill", 6, {"x", "y", "red", "green", "blue", "tolerance"}, {128, 128, 255, 0, 0, 16},
     BYTES, false},
    {"AddNoise", 1, {"strength"}, {64}, BYTES, false},
    {"AddStars", 2, {"count", "brightness"}, {100, 255}, BYTES, false},
    {"LoadTGA", 0, NO_P, false},
    {"Empty", 0, NO_P, false},

    {"::Geometry", 0, NO_P, false},
    {"SinDistort", 4, {"x amplitude", "x frequency", "y amplitude", "y frequency"}, {16, 32, 16, 32},
     BYTES, false},
    {"Twirl", 5, {"centre x", "centre y", "angle", "twist", "radius"}, {128, 128, 128, 192, 128},
     BYTES, false},
    {"Lenz", 4, {"centre x", "centre y", "strength", "radius"}, {128, 128, 192, 96}, BYTES, false},
    {"RotorZoom", 6, {"x offset", "y offset", "angle", "zoom", "x stretch", "y stretch"},
     {128, 128, 0, 64, 64, 64}, BYTES, false},
    {"Roll", 3, {"x shift", "y shift", "mirror"}, {63, 63, 0}, {0, 0, 0}, {B, B, 3}, false},
    {"Tiling", 4, {"x shift", "y shift", "angle step", "mode"}, {255, 127, 64, 1}, {0, 0, 0, 0},
     {B, B, B, 1}, true},
    {"Mozaic", 1, {"repeat - 1"}, {1}, BYTES, false},
    {"Map2dPShift", 3, {"map layer", "x strength", "y strength"}, {1, 32, 32},
     {1, 0, 0}, {kMaxTextureCommands, B, B}, false},
    {"Map2dPShift2", 5, {"map layer", "x strength", "x offset", "y strength", "y offset"},
     {1, 32, 0, 32, 0}, {1, 0, 0, 0, 0}, {kMaxTextureCommands, B, B, B, B}, false},

    {"::Filters", 0, NO_P, false},
    {"Blur", 2, {"passes", "brightness"}, {3, 0}, BYTES, true},
    {"MotionBlur", 2, {"passes", "brightness"}, {3, 0}, BYTES, true},
    {"RadialBlur", 2, {"passes", "strength"}, {4, 16}, BYTES, true},
    {"Sharpen", 0, NO_P, false},
    {"PShift", 4, {"blue shift", "green shift", "red shift", "saturation"}, {16, 16, 16, 128},
     BYTES, false},
    {"RadialPShift", 4, {"blue zoom", "green zoom", "red zoom", "saturation"}, {16, 16, 16, 128},
     BYTES, false},
    {"Median", 0, NO_P, false},
    {"Dilate", 0, NO_P, false},
    {"Erode", 0, NO_P, false},
    {"Edge", 0, NO_P, false},
    {"Emboss", 0, NO_P, false},

    {"::Color", 0, NO_P, false},
    {"Mixer", 5, {"layer A", "layer B", "weight A", "weight B", "mode"}, {1, 2, 128, 128, 0},
     {1, 1, 0, 0, 0}, {kMaxTextureCommands, kMaxTextureCommands, 512, 512, 5}, false},
    {"CrossFade", 2, {"width", "direction"}, {64, 0}, {0, 0}, {B, 1}, false},
    {"Clear", 0, NO_P, false},
    {"ClearRGB", 0, NO_P, false},
    {"CopyBlueToAlfa", 0, NO_P, false},
    {"ClearAlfa", 0, NO_P, false},
    {"InvertAlfa", 0, NO_P, false},
    {"Invert", 0, NO_P, false},
    {"ScaleColor", 3, {"red scale", "green scale", "blue scale"}, {128, 128, 128}, BYTES, false},
    {"AdjustColor", 3, {"hue", "brightness", "contrast"}, {0, 128, 64}, BYTES, false},
    {"SinColor", 4, {"red freq", "green freq", "blue freq", "common freq"}, {64, 64, 64, 64}, BYTES,
     false},
#define ANIM_ROW(keyword, what)                                                          \
  {keyword, 7, {what " p1", what " p2", what " p3", what " p4", what " p5", what " p6", what " p7"}, \
   {0, 0, 0, 0, 0, 0, 0}, {-1024, -1024, -1024, -1024, -1024, -1024, -1024},                \
   {1024, 1024, 1024, 1024, 1024, 1024, 1024}, false}
    ANIM_ROW("SetTxBase", "base"),
    ANIM_ROW("SetTxAmp", "amplitude"),
    ANIM_ROW("SetTxSpd", "speed"),
    ANIM_ROW("SetTxFz", "phase"),
#undef ANIM_ROW
    {"SinAnimP", 1, {"command"}, {1}, {1}, {kMaxTextureCommands}, false},
    {"AbsSinAnimP", 1, {"command"}, {1}, {1}, {kMaxTextureCommands}, false},
    {"CycleAnimP", 1, {"command"}, {1}, {1}, {kMaxTextureCommands}, false},

    {"end", 0, NO_P, false},  // terminator: only the texture text reader looks at it
};

#undef NO_P
#undef BYTES

}  // namespace

const TextureOperation* TextureOperations() { return kTable; }

bool IsHeading(int op) {
  return op >= 0 && op < kTextureOperationCount && kTable[op].name[0] == ':';
}

}  // namespace terra
