// The voucher pictures a document sent for sign-off carries: pages encoded
// as GIF (256 colours, chosen for the page) or JPEG, and any of GIF, JPEG
// and PNG read back into pixels for a window that shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostprint {

// Pixels row by row from the top, each 0x00RRGGBB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

enum class PictureKind { Unknown, Gif, Jpeg, Png };

// What the bytes are, by their signature.
PictureKind KindOf(const std::string& bytes);

// The encoded file's bytes; false with `error` set when it cannot be
// encoded. A picture of no pixels is refused.
bool EncodeGif(const Picture& picture, std::string& bytes, std::string& error);
bool EncodeJpeg(const Picture& picture, int quality, std::string& bytes, std::string& error);

// The first image of a GIF, a JPEG or a PNG file; false with `error` set
// for anything else, a damaged file, or one larger than kMaxPicturePixels.
inline constexpr std::int64_t kMaxPicturePixels = 40'000'000;
bool DecodePicture(const std::string& bytes, Picture& picture, std::string& error);

}  // namespace hostprint
