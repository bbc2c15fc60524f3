/*
 * Turns picture files into rows of 0x00RRGGBB pixels and back. Decoding picks GIF, JPEG or PNG by
 * the leading signature bytes and uses giflib, libjpeg and cairo. Encoding writes GIF, reduced to
 * at most 256 colours, or JPEG. Each library reads from or writes to a std::string through small
 * callbacks. GIF and PNG reading share one read cursor, GifSource. JPEG errors leave the library
 * by longjmp through JpegError back to the setjmp in the calling function. Every failure becomes a
 * sentence in `error` and a false return.
 */
#include "host/print/PictureFiles.h"

#include <cairo.h>
#include <gif_lib.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>

namespace hostprint {

namespace {

// A picture can be encoded only if both sides are positive and it holds exactly width times height
// pixels; a 10 x 10 picture with 99 pixels is refused. The product is taken in size_t so it cannot
// overflow int.
bool HasPixels(const Picture& picture, std::string& error) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
    error = "The picture has no pixels to encode.";
    return false;
  }
  return true;
}

// Sizes arrive as int64 so width times height cannot overflow for any 32-bit dimensions. For
// example, 8000 x 6000 is 48,000,000 pixels, which is over kMaxPicturePixels and so is refused. A
// zero or negative side is refused too.
bool TooLarge(std::int64_t width, std::int64_t height, std::string& error) {
  if (width <= 0 || height <= 0 || width * height > kMaxPicturePixels) {
    error = "The picture's size " + std::to_string(width) + " x " + std::to_string(height) + " cannot be shown.";
    return true;
  }
  return false;
}

// --- GIF ---

int AppendGif(GifFileType* gif, const GifByteType* data, int length) {
  // This is giflib's write callback. UserData is the std::string handed to EGifOpen, and returning
  // `length` tells giflib that every byte was taken.
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
  return length;
}

// A read cursor over the encoded bytes. `at` only grows, up to bytes->size(). GIF and PNG reading
// both use it.
struct GifSource {
  const std::string* bytes;
  std::size_t at = 0;
};

int ReadGif(GifFileType* gif, GifByteType* data, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  // Near the end, this returns fewer bytes than asked for, and 0 once the data is used up. A
  // truncated file therefore shows up to giflib as a short read rather than a read past the
  // string.
  const std::size_t left = source->bytes->size() - source->at;
  const std::size_t n = std::min(left, static_cast<std::size_t>(length));
  std::memcpy(data, source->bytes->data() + source->at, n);
  source->at += n;
  return static_cast<int>(n);
}

// --- JPEG: errors leave through longjmp to the call that set it ---

struct JpegError {
  // `manager` must be the first member: libjpeg keeps only a jpeg_error_mgr pointer in info->err,
  // and JpegFailed casts that pointer back to the whole JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX] = {};
};

// Installed as error_exit, so libjpeg calls it on any fatal error. It formats the library's
// message into `message` and then jumps to the setjmp in DecodeJpeg or EncodeJpeg. It never
// returns to libjpeg.
void JpegFailed(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->back, 1);
}

// --- PNG through cairo ---

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* source = static_cast<GifSource*>(closure);
  // cairo's read callback must deliver exactly `length` bytes. A shorter remainder is reported as
  // a read error instead of being partly copied.
  if (source->bytes->size() - source->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, source->bytes->data() + source->at, length);
  source->at += length;
  return CAIRO_STATUS_SUCCESS;
}

bool DecodeGif(const std::string& bytes, Picture& picture, std::string& error) {
  GifSource source{&bytes};
  int code = 0;
  // DGifOpen reads the header through ReadGif right away. `source` must outlive `gif`, because
  // later reads use it too.
  GifFileType* gif = DGifOpen(&source, ReadGif, &code);
  if (!gif) {
    error = std::string("The GIF picture cannot be read: ") + GifErrorString(code) + ".";
    return false;
  }
  // From here on, every return closes the GIF handle, including the error returns.
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> closing(gif, [](GifFileType* g) {
    int ignored = 0;
    DGifCloseFile(g, &ignored);
  });
  // The logical screen size comes from the header, so an oversized screen is refused before
  // DGifSlurp reads any image data.
  if (TooLarge(gif->SWidth, gif->SHeight, error)) return false;
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    error = std::string("The GIF picture is damaged: ") + GifErrorString(gif->Error) + ".";
    return false;
  }
  const SavedImage& image = gif->SavedImages[0];
  // A frame's own colour map takes precedence over the file's global map.
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
  if (!map) {
    error = "The GIF picture has no colours.";
    return false;
  }
  picture.width = gif->SWidth;
  picture.height = gif->SHeight;
  // The result has the size of the logical screen and starts all white. The first frame is drawn
  // at its Left/Top offset. Pixels falling outside the screen are skipped, and uncovered pixels
  // stay white. For example, on a 10-wide screen, a frame at Left 8 with width 4 draws columns 8
  // and 9 only.
  picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 0xFFFFFF);
  const GifImageDesc& d = image.ImageDesc;
  for (int y = 0; y < d.Height; ++y)
    for (int x = 0; x < d.Width; ++x) {
      const int px = d.Left + x, py = d.Top + y;
      if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
      const int index = image.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
      // A palette index beyond the map's colour count is skipped, which leaves that pixel white.
      if (index >= map->ColorCount) continue;
      const GifColorType c = map->Colors[index];
      picture.pixels[static_cast<std::size_t>(py) * picture.width + px] =
          (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue;
    }
  return true;
}

bool DecodeJpeg(const std::string& bytes, Picture& picture, std::string& error) {
  jpeg_decompress_struct info{};
  JpegError failure;
  std::vector<unsigned char> row;  // made before the jump back, freed after it
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = JpegFailed;
  // setjmp returns 0 when first called. It returns nonzero only after JpegFailed jumps back, and
  // then the decompressor is destroyed and the library's message is reported.
  if (setjmp(failure.back)) {
    jpeg_destroy_decompress(&info);
    error = std::string("The JPEG picture cannot be read: ") + failure.message + ".";
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  // A damaged header does not return here: it goes through JpegFailed to the branch above.
  jpeg_read_header(&info, TRUE);
  if (TooLarge(info.image_width, info.image_height, error)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Asking for RGB output makes libjpeg deliver 3 bytes per pixel whatever the file's own colour
  // space is, which the row loop below relies on.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  // The output size is read only after jpeg_start_decompress, which is where libjpeg fills it in.
  picture.width = static_cast<int>(info.output_width);
  picture.height = static_cast<int>(info.output_height);
  picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 0);
  row.resize(static_cast<std::size_t>(picture.width) * 3);
  while (info.output_scanline < info.output_height) {
    // output_scanline is read before jpeg_read_scanlines advances it, so it is the index of the
    // row about to arrive.
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (int x = 0; x < picture.width; ++x)
      picture.pixels[static_cast<std::size_t>(y) * picture.width + x] =
          (std::uint32_t{row[x * 3]} << 16) | (std::uint32_t{row[x * 3 + 1]} << 8) | row[x * 3 + 2];
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool DecodePng(const std::string& bytes, Picture& picture, std::string& error) {
  GifSource source{&bytes};
  // On failure, cairo returns an error surface rather than null, so the status check below is what
  // detects a bad file.
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_image_surface_create_from_png_stream(ReadPng, &source), cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    error = std::string("The PNG picture cannot be read: ") + cairo_status_to_string(cairo_surface_status(surface.get())) + ".";
    return false;
  }
  const int width = cairo_image_surface_get_width(surface.get());
  const int height = cairo_image_surface_get_height(surface.get());
  // The size is known only after cairo has decoded the whole stream, so this limit applies after
  // decoding.
  if (TooLarge(width, height, error)) return false;
  const cairo_format_t format = cairo_image_surface_get_format(surface.get());
  // Only the two 32-bit-per-pixel formats are accepted, because the loop below reads each pixel as
  // one uint32.
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) {
    error = "The PNG picture's pixel format is not one this window shows.";
    return false;
  }
  // Flushing before touching the surface's memory directly ensures that cairo has finished writing
  // to it.
  cairo_surface_flush(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Each row starts `stride` bytes after the previous one, and a stride can exceed width times
    // 4.
    const auto* line = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = line[x];
      if (format == CAIRO_FORMAT_ARGB32) {
        // Premultiplied: shown over white.
        const std::uint32_t a = p >> 24, white = 255 - a;
        // The colour is already scaled by alpha, so adding 255 - a lays it over white. With a =
        // 128, a red value of 100 becomes 227; a fully transparent pixel (a = 0, colour 0) becomes
        // 255, white. The min calls cap any sum above 255.
        const std::uint32_t r = ((p >> 16) & 0xFF) + white, g = ((p >> 8) & 0xFF) + white, b = (p & 0xFF) + white;
        p = (std::min<std::uint32_t>(r, 255) << 16) | (std::min<std::uint32_t>(g, 255) << 8) | std::min<std::uint32_t>(b, 255);
      }
      // The mask drops the top byte, which holds alpha for ARGB32 and is unused in RGB24.
      picture.pixels[static_cast<std::size_t>(y) * width + x] = p & 0xFFFFFF;
    }
  }
  return true;
}

}  // namespace

// rfind(x, 0) == 0 is a starts-with test. A JPEG needs more than three bytes beginning FF D8 FF,
// and a PNG needs the full 8-byte PNG signature.
PictureKind KindOf(const std::string& bytes) {
  if (bytes.rfind("GIF87a", 0) == 0 || bytes.rfind("GIF89a", 0) == 0) return PictureKind::Gif;
  if (bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8 &&
      static_cast<unsigned char>(bytes[2]) == 0xFF)
    return PictureKind::Jpeg;
  if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0) return PictureKind::Png;
  return PictureKind::Unknown;
}

bool EncodeGif(const Picture& picture, std::string& bytes, std::string& error) {
  if (!HasPixels(picture, error)) return false;
  const std::size_t n = picture.pixels.size();
  // GifQuantizeBuffer takes separate red, green and blue planes and writes one palette index per
  // pixel into `indices`.
  std::vector<GifByteType> red(n), green(n), blue(n), indices(n);
  for (std::size_t i = 0; i < n; ++i) {
    red[i] = static_cast<GifByteType>(picture.pixels[i] >> 16);
    green[i] = static_cast<GifByteType>(picture.pixels[i] >> 8);
    blue[i] = static_cast<GifByteType>(picture.pixels[i]);
  }
  std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(256, nullptr), GifFreeMapObject);
  // On input, this is the most colours the map may hold; the quantizer updates it with the number
  // it actually used.
  int colours = 256;
  if (!map || GifQuantizeBuffer(static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height), &colours,
                                red.data(), green.data(), blue.data(), indices.data(), map->Colors) != GIF_OK) {
    error = "The picture's colours cannot be reduced for a GIF file.";
    return false;
  }
  std::string out;
  int code = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &code);
  if (!gif) {
    error = std::string("The GIF file cannot be started: ") + GifErrorString(code) + ".";
    return false;
  }
  // The screen descriptor carries the quantized map as the global map, with colour resolution 8
  // and background index 0. The single full-size image has no local map and is not interlaced.
  // Rows are then written top to bottom from `indices`.
  bool ok = EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map.get()) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < picture.height; ++y)
    ok = EGifPutLine(gif, indices.data() + static_cast<std::size_t>(y) * picture.width, picture.width) == GIF_OK;
  // The message is taken from gif->Error before EGifCloseFile, because closing frees `gif`.
  // Closing still runs after a failure. A close error replaces the message only when everything
  // before it succeeded.
  if (!ok) error = std::string("The GIF file cannot be written: ") + GifErrorString(gif->Error) + ".";
  if (EGifCloseFile(gif, &code) != GIF_OK && ok) {
    error = std::string("The GIF file cannot be finished: ") + GifErrorString(code) + ".";
    ok = false;
  }
  // `bytes` is left untouched unless the whole file was written.
  if (ok) bytes = std::move(out);
  return ok;
}

bool EncodeJpeg(const Picture& picture, int quality, std::string& bytes, std::string& error) {
  if (!HasPixels(picture, error)) return false;
  jpeg_compress_struct info{};
  JpegError failure;
  std::vector<unsigned char> row(static_cast<std::size_t>(picture.width) * 3);
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = JpegFailed;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // After an error jump, both the compressor and the memory buffer from jpeg_mem_dest must be
  // released.
  if (setjmp(failure.back)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    error = std::string("The JPEG file cannot be written: ") + failure.message + ".";
    return false;
  }
  jpeg_create_compress(&info);
  // jpeg_mem_dest allocates `buffer` itself and sets `size` once compression finishes.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width);
  info.image_height = static_cast<JDIMENSION>(picture.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // jpeg_set_defaults bases its choices on in_color_space, so the input description has to be set
  // before it. Quality is forced into 1..100, so 0 becomes 1 and 150 becomes 100.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Each row is unpacked from 0x00RRGGBB into the RGB byte triples that were declared above as 3
    // input components.
    const std::size_t y = info.next_scanline;
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = picture.pixels[y * picture.width + x];
      row[x * 3] = static_cast<unsigned char>(p >> 16);
      row[x * 3 + 1] = static_cast<unsigned char>(p >> 8);
      row[x * 3 + 2] = static_cast<unsigned char>(p);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // The encoded bytes are copied out before the compressor is destroyed and the buffer is freed.
  bytes.assign(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return true;
}

bool DecodePicture(const std::string& bytes, Picture& picture, std::string& error) {
  // The result starts as an empty Picture, so no pixels from an earlier picture survive into this
  // one.
  picture = Picture{};
  switch (KindOf(bytes)) {
    case PictureKind::Gif: return DecodeGif(bytes, picture, error);
    case PictureKind::Jpeg: return DecodeJpeg(bytes, picture, error);
    case PictureKind::Png: return DecodePng(bytes, picture, error);
    case PictureKind::Unknown: break;
  }
  error = "The picture is not a GIF, JPEG or PNG file.";
  return false;
}

}  // namespace hostprint
