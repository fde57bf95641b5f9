#include "platform/vbmp3/frame_walk.h"

#include <mpg123.h>

#include <cstddef>
#include <cstdio>
#include <memory>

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

} // namespace

std::optional<double> WalkedSeconds(const std::string &linuxPath) {
  // Declared first, so the file is closed before its buffer goes.
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(ReadBufferBytes);
  const File file(std::fopen(linuxPath.c_str(), "rb"));
  const Handle handle(mpg123_new(nullptr, nullptr));
  if (file == nullptr || handle == nullptr ||
      std::setvbuf(file.get(), buffer.get(), _IOFBF, ReadBufferBytes) != 0)
    return std::nullopt;
  // The default flags stay, gapless decoding among them: the encoder delay and padding that a
  // LAME header frame tells are no playing time.
  mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_frameinfo frame{};
  if (mpg123_replace_reader_handle(handle.get(), ReadFile, SeekFile, nullptr) != MPG123_OK ||
      mpg123_open_handle(handle.get(), file.get()) != MPG123_OK ||
      mpg123_scan(handle.get()) != MPG123_OK || mpg123_info(handle.get(), &frame) != MPG123_OK)
    return std::nullopt;
  const off_t samples = mpg123_length(handle.get());
  if (samples < 0 || frame.rate <= 0)
    return std::nullopt;
  return static_cast<double>(samples) / static_cast<double>(frame.rate);
}

} // namespace vbmp3
