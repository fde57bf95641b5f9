// Pictures compared with golden pictures that a person has looked at.
//
//   EXPECT_EQ(support::CompareWithGolden("saver/drifting", frame, 3), "");
//
// Every golden lies in tests/golden/, as <name>.png (name may hold a folder: "d3d9/scaled_point").
// With SAYLOOM_UPDATE_GOLDEN=1 in the environment the picture is written as the golden instead:
// look at it before committing it.
#pragma once

#include <QImage>

#include <string>

namespace support {

// Empty when every channel (alpha too) of every pixel is within `tolerance` steps of the
// golden's, the golden read in the picture's own format; else what differs, and the picture is
// saved as <name>_actual.png in the working directory to be looked at.
std::string CompareWithGolden(const std::string &name, const QImage &picture, int tolerance = 0);

} // namespace support
