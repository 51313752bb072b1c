#pragma once
// How two pictures of the same calls are judged alike: the share of pixels within 3 levels in
// every channel, and whether the rest lie on edges. Shared by the device's and the frames'
// comparisons with llvmpipe, so that both hold the same tolerance.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/image_file.h"

namespace terra::test {

inline int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s = 0; s < 32; s += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)));
  return worst;
}

// A pixel lies on an edge when its neighbourhood holds a step in either picture: a primitive's
// border (also between flat-shaded faces), a line, a texel border, or the alpha-test cut. Smooth
// shading changes by less from one pixel to the next.
inline bool OnEdge(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int w, int h, int x, int y) {
  for (const std::vector<uint32_t>* img : {&a, &b}) {
    uint32_t centre = (*img)[y * w + x];
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        if (ChannelDistance((*img)[ny * w + nx], centre) > 4) return true;
      }
  }
  return false;
}

struct PictureAgreement {
  int close = 0;    // within 3 levels (colour channels)
  int offEdge = 0;  // further apart and away from every edge
  int drawn = 0;    // not the background in one of them
  int all = 0;
  int maxDifference = 0;
  double meanDifference = 0;  // over all pixels, the largest channel's
  double share = 0;           // close / all
  // The device tests' tolerance.
  bool Agrees() const { return share >= 0.995 && offEdge <= (all - close) / 20; }
};

inline PictureAgreement Compare(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& theirs, int w, int h,
                                uint32_t background) {
  PictureAgreement r;
  r.all = w * h;
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = ours[y * w + x] & 0xFFFFFF, b = theirs[y * w + x] & 0xFFFFFF;
      if (a != background || b != background) ++r.drawn;
      const int d = ChannelDistance(a, b);
      sum += d;
      r.maxDifference = std::max(r.maxDifference, d);
      if (d <= 3) {
        ++r.close;
      } else if (!OnEdge(ours, theirs, w, h, x, y)) {
        ++r.offEdge;
      }
    }
  r.share = static_cast<double>(r.close) / (static_cast<double>(w) * h);
  r.meanDifference = sum / (static_cast<double>(w) * h);
  return r;
}

inline void SavePicture(const std::string& path, const std::vector<uint32_t>& px, int w, int h) {
  std::vector<uint8_t> rgb(px.size() * 4);
  for (size_t i = 0; i < px.size(); ++i) {
    rgb[4 * i] = (px[i] >> 16) & 0xFF;
    rgb[4 * i + 1] = (px[i] >> 8) & 0xFF;
    rgb[4 * i + 2] = px[i] & 0xFF;
    rgb[4 * i + 3] = 255;
  }
  WritePng(path, w, h, rgb.data(), 3);
}

}  // namespace terra::test
