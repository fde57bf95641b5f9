#include "platform/vcl/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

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

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> *pixels = nullptr;
};

// Decodes into `decoded`; returns 0, or libjpeg's message code of the failure (-1 for a scan
// count this layer refuses). Only C objects live in this frame, so the jump skips no
// destructor.
int Decode(const std::uint8_t *data, std::size_t size, Decoded &decoded) {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JumpOnError;
  errors.base.output_message = IgnoreMessage;
  if (setjmp(errors.jump)) {
    int code = errors.base.msg_code;
    jpeg_destroy_decompress(&info);
    return code == 0 ? -1 : code;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_progress_mgr scanLimit{};
  scanLimit.progress_monitor = StopAtScanLimit;
  info.progress = &scanLimit;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // Refused before jpeg_start_decompress, which sizes (and for a progressive picture fills) its
  // buffers from the header, with libjpeg's own code for a picture too large.
  if (info.image_width > kMaxSide || info.image_height > kMaxSide ||
      std::size_t(info.image_width) * info.image_height > kMaxPixels) {
    jpeg_destroy_decompress(&info);
    return JERR_IMAGE_TOO_BIG;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  std::size_t rowBytes = std::size_t(info.output_width) * 3;
  if (info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return -1;
  }
  decoded.width = static_cast<int>(info.output_width);
  decoded.height = static_cast<int>(info.output_height);
  decoded.pixels->resize(rowBytes * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = decoded.pixels->data() + rowBytes * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return 0;
}

AnsiString JpegErrorMessage(int code) {
  return win32::Utf8ToCp932("JPEG エラー #") + std::to_string(code);
}

} // namespace

void TJPEGImage::LoadFromStream(TStream &stream) {
  std::int64_t size = stream.GetSize() - stream.GetPosition();
  std::vector<std::uint8_t> data(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  stream.ReadBuffer(data.data(), static_cast<std::int64_t>(data.size()));
  std::vector<std::uint8_t> pixels;
  Decoded decoded;
  decoded.pixels = &pixels;
  int code = Decode(data.data(), data.size(), decoded);
  if (code != 0)
    throw EJPEG(JpegErrorMessage(code));
  width_ = decoded.width;
  height_ = decoded.height;
  pixels_ = std::move(pixels);
}

void TJPEGImage::LoadFromFile(const AnsiString &fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}
