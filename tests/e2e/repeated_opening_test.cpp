// The running saver's frames are the same whether the device reuses the openings they repeat
// or draws every frame whole, on every kernel path.
#include "platform/d3d9/adapter_settings.h"
#include "platform/d3d9/pixel_kernels.h"
#include "tools/saver_snapshot/saver_snapshot.h"

#include <gtest/gtest.h>

#include <vector>

namespace e2e {
namespace {

std::vector<QImage> SaverFrames(bool reuse) {
  d3d9::Settings().reuseRepeatedOpening = reuse;
  std::vector<QImage> frames;
  saver_snapshot::RunSaver(60, 7, [&](const QImage &picture) { frames.push_back(picture); });
  d3d9::ResetAdapterSettings();
  return frames;
}

TEST(RepeatedOpening, SaverFramesAreThoseDrawnWhole) {
  const d3d9::PixelKernels &inUse = d3d9::Kernels();
  for (const d3d9::PixelKernels *path : d3d9::KernelPaths()) {
    d3d9::UseKernels(*path);
    const std::vector<QImage> whole = SaverFrames(false);
    const std::vector<QImage> reused = SaverFrames(true);
    ASSERT_EQ(reused.size(), whole.size());
    ASSERT_FALSE(whole.back().isNull());
    for (std::size_t i = 0; i < whole.size(); ++i)
      EXPECT_TRUE(reused[i] == whole[i]) << "frame " << i << " on " << path->name;
  }
  d3d9::UseKernels(inUse);
}

} // namespace
} // namespace e2e
