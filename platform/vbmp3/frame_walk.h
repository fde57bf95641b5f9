// The playing time of an MP3 file as a walk over all its frames finds it, over libmpg123. The
// first frame, or a header frame, tells it wrongly for a VBR file without a header frame, for a
// large ID3v2 tag (its bytes counted as audio) and for a file cut short (the header frame still
// telling the whole length).
#pragma once

#include <optional>
#include <string>

namespace vbmp3 {

// The seconds of audio in the file at `linuxPath`, tags not counted; nothing when it cannot be
// read or holds no MPEG audio frame.
std::optional<double> WalkedSeconds(const std::string &linuxPath);

} // namespace vbmp3
