// Writes the seed corpus of the JPEG fuzzer into the folder given as its argument: baseline and
// progressive pictures of sizes that are and are not whole blocks, a progressive one whose
// header claims a huge size, the headers alone of one longer than a bitmap, one of far more
// scans than any real picture has, and one that EXIF says to turn a quarter round.
#include "tests/support/files.h"
#include "tests/support/jpeg_builder.h"
#include "tools/jpeg_writer/jpeg_writer.h"

#include <string>

int main(int argc, char **argv) {
  const std::string folder = support::SeedFolder(argc, argv).string() + "/";
  bool written =
      jpeg_writer::WriteFile(folder + "baseline.jpg", support::RedBluePicture(16, 16)) &&
      jpeg_writer::WriteFile(folder + "odd.jpg", support::RedBluePicture(13, 7)) &&
      jpeg_writer::WriteFile(folder + "progressive.jpg",
                             support::ProgressiveClaimingSize(16, 16)) &&
      jpeg_writer::WriteFile(folder + "claims_huge.jpg",
                             support::ProgressiveClaimingSize(30000, 30000)) &&
      jpeg_writer::WriteFile(folder + "claims_too_long.jpg",
                             support::HeaderOnlyPicture(65296, 4099)) &&
      jpeg_writer::WriteFile(folder + "many_scans.jpg",
                             support::ProgressiveWithScans(32, 16, 1000)) &&
      jpeg_writer::WriteFile(folder + "turned.jpg",
                             support::WithExifSegment(support::FourColourPicture(32, 32),
                                                      support::ExifOrientationSegment(6)));
  return written ? 0 : 1;
}
