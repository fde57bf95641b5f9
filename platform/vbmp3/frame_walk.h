// Walks over an MP3 file's frames with libmpg123: whether the file is MPEG audio at all, and its
// playing time. The first frame, or a header frame, tells the length wrongly for a VBR file
// without a header frame, for a large ID3v2 tag (its bytes counted as audio) and for a file cut
// short (the header frame still telling the whole length).
#pragma once

#include <optional>
#include <string>

namespace vbmp3 {

// Whether the file at `linuxPath` is an MPEG audio stream: among the first frames that libmpg123
// finds in it (after any ID3v2 tag and stray bytes), a run of frames of one version, layer and
// rate, each beginning where the one before ends. The frames that libmpg123 finds in what is no
// such stream (PCM samples, say) lie apart or do not agree.
bool HoldsMpegAudio(const std::string &linuxPath);

// The seconds of audio in the file at `linuxPath`, tags not counted; nothing when it cannot be
// read or holds no MPEG audio frame.
std::optional<double> WalkedSeconds(const std::string &linuxPath);

} // namespace vbmp3
