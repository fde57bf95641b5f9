#include "platform/vbmp3/frame_walk.h"

#include <mpg123.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>

namespace vbmp3 {

namespace {

struct FileCloser {
  void operator()(std::FILE *file) const { std::fclose(file); }
};
struct HandleDeleter {
  void operator()(mpg123_handle *handle) const { mpg123_delete(handle); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

// The walk reads a frame header and then a frame body at a time. libmpg123's own file reader
// made a system call for each, and a C library buffer of the usual 4 KB one for every few
// frames; the walk then cost several times what it costs with this buffer.
constexpr std::size_t ReadBufferBytes = 64 * 1024;

mpg123_ssize_t ReadFile(void *file, void *buffer, size_t bytes) {
  const size_t read = std::fread(buffer, 1, bytes, static_cast<std::FILE *>(file));
  return read == 0 && std::ferror(static_cast<std::FILE *>(file))
             ? -1
             : static_cast<mpg123_ssize_t>(read);
}

off_t SeekFile(void *file, off_t offset, int whence) {
  if (std::fseek(static_cast<std::FILE *>(file), offset, whence) != 0)
    return -1;
  return std::ftell(static_cast<std::FILE *>(file));
}

// A file opened for libmpg123 through the reader above.
struct Stream {
  // Declared first, so the file is closed before its buffer goes.
  std::unique_ptr<char[]> buffer;
  File file;
  Handle handle;
};

// Nothing when the file cannot be read. The default flags stay, gapless decoding among them: the
// encoder delay and padding that a LAME header frame tells are no playing time.
std::optional<Stream> OpenStream(const std::string &linuxPath) {
  Stream stream{std::make_unique_for_overwrite<char[]>(ReadBufferBytes),
                File(std::fopen(linuxPath.c_str(), "rb")), Handle(mpg123_new(nullptr, nullptr))};
  if (stream.file == nullptr || stream.handle == nullptr ||
      std::setvbuf(stream.file.get(), stream.buffer.get(), _IOFBF, ReadBufferBytes) != 0)
    return std::nullopt;
  mpg123_param(stream.handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  if (mpg123_replace_reader_handle(stream.handle.get(), ReadFile, SeekFile, nullptr) != MPG123_OK ||
      mpg123_open_handle(stream.handle.get(), stream.file.get()) != MPG123_OK)
    return std::nullopt;
  return stream;
}

constexpr off_t FrameHeaderBytes = 4;
// Frames that state their bitrate make a run only where each header puts the next frame. PCM
// samples give runs of two (libmpg123 looks one frame ahead before it takes the first), never
// of four.
constexpr int RunOfStatedFrames = 4;
// A free-format frame (no bitrate stated) is as long as libmpg123 finds the next such header
// away, so any pattern that repeats makes a run: faint dithered PCM gives runs of up to nine.
constexpr int RunOfFreeFormatFrames = 32;
// "Near the start": the run must be complete among the first frames found.
constexpr int SearchedFrames = 64;

bool OfOneStream(const mpg123_frameinfo &frame, const mpg123_frameinfo &previous) {
  return frame.version == previous.version && frame.layer == previous.layer &&
         frame.rate == previous.rate && (frame.bitrate == 0) == (previous.bitrate == 0);
}

} // namespace

bool HoldsMpegAudio(const std::string &linuxPath) {
  const std::optional<Stream> stream = OpenStream(linuxPath);
  if (!stream)
    return false;
  mpg123_handle *handle = stream->handle.get();
  mpg123_frameinfo previous{};
  off_t previousEnd = -1;
  int run = 0;
  for (int found = 0; found < SearchedFrames; ++found) {
    const int next = mpg123_framebyframe_next(handle);
    mpg123_frameinfo frame{};
    std::size_t bodyBytes = 0;
    if ((next != MPG123_OK && next != MPG123_NEW_FORMAT) ||
        mpg123_info(handle, &frame) != MPG123_OK ||
        mpg123_framedata(handle, nullptr, nullptr, &bodyBytes) != MPG123_OK)
      return false;
    const off_t start = mpg123_framepos(handle);
    run = start == previousEnd && OfOneStream(frame, previous) ? run + 1 : 1;
    if (run >= (frame.bitrate > 0 ? RunOfStatedFrames : RunOfFreeFormatFrames))
      return true;
    previous = frame;
    previousEnd = start + FrameHeaderBytes + static_cast<off_t>(bodyBytes);
  }
  return false;
}

std::optional<double> WalkedSeconds(const std::string &linuxPath) {
  const std::optional<Stream> stream = OpenStream(linuxPath);
  mpg123_frameinfo frame{};
  if (!stream || mpg123_scan(stream->handle.get()) != MPG123_OK ||
      mpg123_info(stream->handle.get(), &frame) != MPG123_OK)
    return std::nullopt;
  const off_t samples = mpg123_length(stream->handle.get());
  if (samples < 0 || frame.rate <= 0)
    return std::nullopt;
  return static_cast<double>(samples) / static_cast<double>(frame.rate);
}

} // namespace vbmp3
