#include "platform/image_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/file_io.h"

namespace terra {

namespace {

// libpng reports through a callback that must not return: the message is kept and the
// encoding jumps back to its setjmp.
struct PngOut {
  std::string bytes;
  std::string error;
};

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<PngOut*>(png_get_io_ptr(png));
  try {
    out->bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    out->error = "out of memory";
    png_longjmp(png, 1);
  }
}
void NoFlush(png_structp) {}
void PngError(png_structp png, png_const_charp message) {
  auto* out = static_cast<PngOut*>(png_get_error_ptr(png));
  if (out->error.empty()) out->error = message;
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

}  // namespace

std::string WritePng(const std::string& path, int width, int height, const uint8_t* rgba,
                     int channels, int compression) {
  // The picture is encoded in memory first, so that only a whole picture is ever saved, through
  // the same save as every other file (a temporary of its own beside the target).
  PngOut out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return path + ": cannot encode the picture: out of memory";
  }
  std::vector<uint8_t> row(static_cast<size_t>(width) * channels);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return path + ": cannot encode the picture: " + out.error;
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  if (compression >= 0) {
    png_set_compression_level(png, compression > 9 ? 9 : compression);
    // At the fast levels the filter search costs more than it saves: one filter for every row.
    if (compression <= kFastPng) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  }
  png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rgba + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) row[static_cast<size_t>(x) * channels + c] = src[x * 4 + c];
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return WriteFileAtomic(path, out.bytes);
}

std::string ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return path + ": not a PNG picture";
  image.format = PNG_FORMAT_RGBA;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return path + ": cannot read the picture";
  }
  return {};
}

}  // namespace terra
