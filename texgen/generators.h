#pragma once
// Generators: operations that create picture content in the target layer. Each receives the
// target layer (a copy of the previous layer on entry) and writes blue, green and red, leaving
// alpha as it stands unless it says otherwise.
#include <cstdint>
#include <functional>

#include "texgen/operations.h"

namespace terra {

// Procedural patterns.
void Cells(TextureOpContext& c);       // p1 seed, p2 spread, p3 sharpness, p4 cell count x8
void Plasm(TextureOpContext& c);       // p1 x frequency, p2 x phase, p3 y frequency, p4 y phase
void ChessField(TextureOpContext& c);  // p1 cell width, p2 cell height
void Mandelbrot(TextureOpContext& c);  // p1 left, p2 width, p3 bottom, p4 height
void Julia(TextureOpContext& c);       // p1 real, p2 imaginary constant
void List(TextureOpContext& c);        // p1 transform, p2 thousands of points, p3..p7 coefficients
void Clouds(TextureOpContext& c);      // p1 scale, p2 seed, p3 detail
void LGradient(TextureOpContext& c);   // p1..p3 end colour, p4..p6 start colour (red, green, blue)

// Shapes, noise and pictures from elsewhere.
void Box(TextureOpContext& c);          // p1, p2 centre, p3 width, p4 height, p5..p7 colour
void Circle(TextureOpContext& c);       // p1, p2 centre, p3 radius, p4..p6 colour
void AddParticle(TextureOpContext& c);  // p1, p2 centre, p3..p5 colour, p6 radius, p7 strength
void AddSprite(TextureOpContext& c);    // p1, p2 position, p3 layer, p4 zoom, p5 angle
void DrwTxt(TextureOpContext& c);       // p1, p2 pen, p3 advance; the command's text
void SolidFill(TextureOpContext& c);    // p1, p2 seed, p3..p5 colour, p6 tolerance
void AddNoise(TextureOpContext& c);     // p1 strength
void AddStars(TextureOpContext& c);     // p1 count, p2 brightness
void LoadTGA(TextureOpContext& c);      // the slot name names the file
void Empty(TextureOpContext& c);

// The Mandelbrot escape count of c (0..255; 255 also for points that never escape).
uint32_t MandelbrotCount(float cr, float ci);
// Julia's shade of one start point z for the constant c (all single precision): 255 for a point
// that does not escape in 120 steps, darker the sooner it escapes.
uint32_t JuliaShade(float zr, float zi, float cr, float ci);

// Sets blue, green and red of count pixels from px on to rgb, keeping their alpha.
void FillRgbRun(uint32_t* px, int64_t count, uint32_t rgb);

// Splits rows 0..size-1 into bands and runs band(firstRow, endRow) for each, on worker threads
// and the calling thread. Bands must write only their own rows and read nothing another band
// writes, so the picture is the same as a sequential run.
void ForRowBands(int size, const std::function<void(int firstRow, int endRow)>& band);

}  // namespace terra
