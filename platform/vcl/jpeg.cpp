#include "platform/vcl/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>
#include <libexif/exif-data.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return; it jumps back to
// the decoder's frame instead of unwinding through libjpeg's C frames.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void JumpOnError(j_common_ptr info) {
  auto *manager = reinterpret_cast<ErrorManager *>(info->err);
  std::longjmp(manager->jump, 1);
}

// Warnings (a picture cut short is padded and still shown) are not reported.
void IgnoreMessage(j_common_ptr) {}

// A picture this large in its header is a damaged file, not one to allocate for.
constexpr std::size_t kMaxPixels = std::size_t(1) << 28;
constexpr JDIMENSION kMaxSide = MaxJPEGSide;
// What libjpeg may allocate for one picture (a progressive one keeps all its coefficients); a
// picture that needs more is refused rather than given the memory.
constexpr long kMaxDecoderMemory = 512L << 20;
// Every scan of a progressive picture is another pass over all its coefficients, and a scan can
// be a few bytes, so a small file could hold the decoder for minutes. libjpeg's own progression
// has 10 scans (6 for a grey picture) and encoders that choose theirs stay well below this.
constexpr int kMaxScans = 64;

// Called by libjpeg as it reads the picture, each new scan among the calls.
void StopAtScanLimit(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
    info->err->msg_code = 0; // no libjpeg message: refused by this layer
    info->err->error_exit(info);
  }
}

// The denominator of each TJPEGScale, in its order.
constexpr std::array<unsigned, 4> kScaleDenominators = {1, 2, 4, 8};

// Failures of the decompressor `info` jump to `errors`' jump buffer, which the caller sets next.
void JumpOnErrors(jpeg_decompress_struct &info, ErrorManager &errors) {
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JumpOnError;
  errors.base.output_message = IgnoreMessage;
}

// Makes `info` a decompressor of the bytes, within the memory and scan limits.
void StartReading(jpeg_decompress_struct &info, jpeg_progress_mgr &scanLimit,
                  const std::vector<std::uint8_t> &data) {
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kMaxDecoderMemory;
  scanLimit.progress_monitor = StopAtScanLimit;
  info.progress = &scanLimit;
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
}

// libjpeg's message code of a failure, -1 for a limit of this layer's.
int FailureCode(const ErrorManager &errors) {
  return errors.base.msg_code == 0 ? -1 : errors.base.msg_code;
}

// The orientation of the first EXIF segment among the saved APP1 markers: 1 (the picture as
// stored) without one, or when its tag is missing or not one of the eight values.
int ExifOrientation(jpeg_saved_marker_ptr marker) {
  static const JOCTET kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  for (; marker; marker = marker->next) {
    if (marker->marker != JPEG_APP0 + 1 || marker->data_length < sizeof kExifHeader ||
        std::memcmp(marker->data, kExifHeader, sizeof kExifHeader) != 0)
      continue;
    ExifData *exif = exif_data_new_from_data(marker->data, marker->data_length);
    if (!exif)
      return 1;
    int orientation = 1;
    ExifEntry *entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components == 1 && entry->size >= 2) {
      const ExifShort value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
      if (value >= 1 && value <= 8)
        orientation = value;
    }
    exif_data_unref(exif);
    return orientation;
  }
  return 1;
}

struct Header {
  std::array<TJPEGImage::Size, 4> sizes;
  int orientation = 1;
};

// Reads the header into `header`: the size at each scale and the EXIF orientation. Returns 0,
// or libjpeg's message code of the failure. Only C objects live in this frame, so the jump
// skips no destructor.
int ReadHeader(const std::vector<std::uint8_t> &data, Header &header) {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  jpeg_progress_mgr scanLimit{};
  JumpOnErrors(info, errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return FailureCode(errors);
  }
  StartReading(info, scanLimit, data);
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  // Refused before any decoding, which sizes (and for a progressive picture fills) its buffers
  // from the header, with libjpeg's own code for a picture too large.
  if (info.image_width > kMaxSide || info.image_height > kMaxSide ||
      std::size_t(info.image_width) * info.image_height > kMaxPixels) {
    jpeg_destroy_decompress(&info);
    return JERR_IMAGE_TOO_BIG;
  }
  for (std::size_t scale = 0; scale < kScaleDenominators.size(); ++scale) {
    info.scale_num = 1;
    info.scale_denom = kScaleDenominators[scale];
    jpeg_calc_output_dimensions(&info);
    header.sizes[scale] = {static_cast<int>(info.output_width),
                           static_cast<int>(info.output_height)};
  }
  header.orientation = ExifOrientation(info.marker_list);
  jpeg_destroy_decompress(&info);
  return 0;
}

// Decodes the rows, as stored, at 1 / `denominator` of each side into `pixels`; returns 0, or
// libjpeg's message code of the failure (-1 for a limit of this layer's). Only C objects live in
// this frame, so the jump skips no destructor.
int Decode(const std::vector<std::uint8_t> &data, unsigned denominator,
           std::vector<std::uint8_t> &pixels) {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  jpeg_progress_mgr scanLimit{};
  JumpOnErrors(info, errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return FailureCode(errors);
  }
  StartReading(info, scanLimit, data);
  jpeg_read_header(&info, TRUE);
  info.scale_num = 1;
  info.scale_denom = denominator;
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  std::size_t rowBytes = std::size_t(info.output_width) * 3;
  if (info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return -1;
  }
  pixels.resize(rowBytes * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.data() + rowBytes * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return 0;
}

// The stored `width` x `height` pixels as they are seen with the EXIF orientation (2 to 8). The
// seen picture is walked row by row; each orientation places its first pixel at a corner of the
// stored one and its rows and columns along stored rows or columns, so the stored pixel is
// `first` + x * `across` + y * `down`, counted in pixels.
std::vector<std::uint8_t> TurnedUpright(const std::vector<std::uint8_t> &stored, int width,
                                        int height, int orientation) {
  const std::ptrdiff_t w = width;
  const std::ptrdiff_t lastRow = (std::ptrdiff_t(height) - 1) * w;
  const std::ptrdiff_t lastColumn = w - 1;
  struct Walk {
    std::ptrdiff_t first, across, down;
  };
  const Walk walks[8] = {
      {0, 1, w},                      // 1: as stored
      {lastColumn, -1, w},            // 2: mirrored left to right
      {lastRow + lastColumn, -1, -w}, // 3: turned half round
      {lastRow, 1, -w},               // 4: mirrored top to bottom
      {0, w, 1},                      // 5: mirrored along the falling diagonal
      {lastRow, -w, 1},               // 6: turned a quarter clockwise
      {lastRow + lastColumn, -w, -1}, // 7: mirrored along the rising diagonal
      {lastColumn, w, -1},            // 8: turned a quarter anticlockwise
  };
  const Walk walk = walks[orientation - 1];
  const bool sideways = orientation >= 5;
  const int seenWidth = sideways ? height : width;
  const int seenHeight = sideways ? width : height;
  std::vector<std::uint8_t> seen(stored.size());
  std::uint8_t *to = seen.data();
  for (int y = 0; y < seenHeight; ++y) {
    const std::uint8_t *from = stored.data() + (walk.first + y * walk.down) * 3;
    for (int x = 0; x < seenWidth; ++x, from += walk.across * 3) {
      *to++ = from[0];
      *to++ = from[1];
      *to++ = from[2];
    }
  }
  return seen;
}

AnsiString JpegErrorMessage(int code) {
  return win32::Utf8ToCp932("JPEG エラー #") + std::to_string(code);
}

} // namespace

void TJPEGImage::LoadFromStream(TStream &stream) {
  std::int64_t size = stream.GetSize() - stream.GetPosition();
  std::vector<std::uint8_t> data(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  stream.ReadBuffer(data.data(), static_cast<std::int64_t>(data.size()));
  Header header;
  int code = ReadHeader(data, header);
  if (code != 0)
    throw EJPEG(JpegErrorMessage(code));
  data_ = std::move(data);
  sizes_ = header.sizes;
  orientation_ = header.orientation;
  decoded_ = false;
  pixels_.clear();
}

void TJPEGImage::LoadFromFile(const AnsiString &fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TJPEGImage::SetScale(TJPEGScale scale) {
  if (scale == scale_)
    return;
  scale_ = scale;
  decoded_ = false;
  pixels_.clear();
}

TJPEGImage::Size TJPEGImage::Upright() const {
  const Size stored = sizes_[scale_];
  return orientation_ >= 5 ? Size{stored.height, stored.width} : stored;
}

void TJPEGImage::DIBNeeded() const {
  if (decoded_ || data_.empty())
    return;
  std::vector<std::uint8_t> stored;
  int code = Decode(data_, kScaleDenominators[scale_], stored);
  if (code != 0)
    throw EJPEG(JpegErrorMessage(code));
  const Size size = sizes_[scale_];
  pixels_ = orientation_ == 1 ? std::move(stored)
                              : TurnedUpright(stored, size.width, size.height, orientation_);
  decoded_ = true;
}
