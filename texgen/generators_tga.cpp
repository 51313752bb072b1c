// LoadTGA: a picture from an uncompressed 32-bit TGA file named by the slot name.
//
// The file is looked up beside the texture or pack file the slots were read from, then in the
// program folder: on Linux pictures are kept with the projects that use them, not beside the
// executable. The header is checked before anything is read into the layer, and a file that ends
// inside the picture leaves the layer exactly as it was, so a bad file never gives half a picture.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "texgen/generators.h"

namespace terra {

namespace {

constexpr int kTgaHeaderBytes = 18;
constexpr int kTgaTrueColour = 2;    // uncompressed true-colour image type
constexpr uint8_t kTgaTopFirst = 0x20;  // descriptor bit: rows stored top row first

struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

void Warn(TextureOpContext& c, const std::string& message) {
  if (c.loadTgaWarning.empty()) c.loadTgaWarning = "LoadTGA: " + message;
}

}  // namespace

void LoadTGA(TextureOpContext& c) {
  const std::string name = c.slotName ? c.slotName : "";
  if (name.empty()) {
    Warn(c, "the slot has no name, so there is no picture file to load; the layer is unchanged");
    return;
  }
  std::string tried[2];
  int candidates = 0;
  if (name[0] == '/') {
    tried[candidates++] = name;
  } else {
    if (!c.sourceFolder.empty()) tried[candidates++] = c.sourceFolder + name;
    if (!c.programFolder.empty() && c.programFolder != c.sourceFolder)
      tried[candidates++] = c.programFolder + name;
  }
  FileCloser file{nullptr};
  std::string path;
  // Why each place that was tried gave no picture: a missing file is looked for in the next
  // place; anything else (a folder of that name, no permission) is named in the warning.
  std::string reasons;
  bool onlyMissing = true;
  for (int i = 0; i < candidates && !file.f; ++i) {
    std::string why;
    // Only a regular file is a picture: opening a pipe or a device (a slot named /dev/stdin)
    // would wait for input that never comes, or read without end.
    struct stat st {};
    if (::stat(tried[i].c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      onlyMissing = false;
      why = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file (a device or a pipe); not read";
    } else if (!(file.f = std::fopen(tried[i].c_str(), "rb"))) {
      onlyMissing = onlyMissing && errno == ENOENT;
      why = std::strerror(errno);
    } else if (std::fgetc(file.f) == EOF && std::ferror(file.f)) {
      // A folder opens like a file; only reading it fails.
      onlyMissing = false;
      const int err = errno;
      why = err == EISDIR ? "is a directory" : std::string("cannot read: ") + std::strerror(err);
      std::fclose(file.f);
      file.f = nullptr;
    } else {
      std::rewind(file.f);
      path = tried[i];
    }
    if (!why.empty()) reasons += (reasons.empty() ? "" : "; ") + tried[i] + ": " + why;
  }
  if (!file.f) {
    if (onlyMissing) {
      std::string where;
      for (int i = 0; i < candidates; ++i) where += (i ? " or " : "") + tried[i];
      Warn(c, name + ": no such picture file (looked for " + (where.empty() ? name : where) +
                  "); the layer is unchanged");
    } else {
      Warn(c, name + ": cannot read the picture file (" + reasons + "); the layer is unchanged");
    }
    return;
  }

  uint8_t h[kTgaHeaderBytes];
  if (std::fread(h, 1, sizeof h, file.f) != sizeof h) {
    if (std::ferror(file.f))
      Warn(c, path + ": cannot read: " + std::strerror(errno) + "; the layer is unchanged");
    else
      Warn(c, path + ": too short for a TGA header; the layer is unchanged");
    return;
  }
  const int idLength = h[0], colourMapType = h[1], imageType = h[2];
  const int64_t width = h[12] | (h[13] << 8), height = h[14] | (h[15] << 8);
  const int bitsPerPixel = h[16];
  const bool topFirst = (h[17] & kTgaTopFirst) != 0;
  const int64_t S = c.size;
  if (colourMapType != 0 || imageType != kTgaTrueColour || bitsPerPixel != 32) {
    Warn(c, path + ": not an uncompressed 32-bit true-colour TGA picture; the layer is unchanged");
    return;
  }
  if (width < S || height < S) {
    Warn(c, path + ": the picture is " + std::to_string(width) + "x" + std::to_string(height) +
                ", smaller than the " + std::to_string(S) + "x" + std::to_string(S) +
                " texture; the layer is unchanged");
    return;
  }

  // Layer row 0 is the picture's bottom row, as the texture view shows row 0 at the bottom. A
  // larger picture gives its bottom-left S x S corner. Pixels are taken as stored: blue, green,
  // red, alpha, the layer's own byte order.
  const int64_t dataStart = kTgaHeaderBytes + idLength;
  const int64_t stride = width * 4;
  uint32_t* L = c.target;
  for (int64_t y = 0; y < S; ++y) {
    const int64_t fileRow = topFirst ? height - 1 - y : y;
    bool ok = fseeko(file.f, static_cast<off_t>(dataStart + fileRow * stride), SEEK_SET) == 0;
    ok = ok && std::fread(L + y * S, 4, static_cast<size_t>(S), file.f) == static_cast<size_t>(S);
    if (!ok) {
      const int readError = errno;
      std::memcpy(L, c.previous, static_cast<size_t>(S * S) * 4);  // the layer as it was
      if (std::ferror(file.f))
        Warn(c, path + ": cannot read: " + std::strerror(readError) + "; the layer is unchanged");
      else
        Warn(c, path + ": the file ends inside the picture; the layer is unchanged");
      return;
    }
  }
}

}  // namespace terra
