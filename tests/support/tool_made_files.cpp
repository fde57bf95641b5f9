#include "tests/support/tool_made_files.h"

#include "tests/support/files.h"
#include "tests/support/process.h"

#include <sstream>
#include <stdexcept>
#include <vector>

namespace support {

namespace {

void RunTool(const std::vector<std::string> &arguments) {
  if (Run(arguments) != 0)
    throw std::runtime_error(arguments.at(0) + " did not write its file");
}

std::vector<std::string> Words(const std::string &line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  for (std::string word; stream >> word;)
    words.push_back(word);
  return words;
}

// A binary PPM picture, what cjpeg reads.
std::string GradientPpm(int width, int height) {
  std::string picture = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      picture.push_back(static_cast<char>(x * 255 / width));
      picture.push_back(static_cast<char>(y * 255 / height));
      picture.push_back(static_cast<char>((x + y) * 127 / (width + height)));
    }
  return picture;
}

} // namespace

void WriteSpeechWav(const std::filesystem::path &file, const std::string &text) {
  RunTool({"espeak-ng", "-w", file.string(), text});
}

void WriteMusicWav(const std::filesystem::path &file) {
  // -R: sox seeds its noise (the plucks) and dither the same way at every run. The type is
  // named, as the file may be named for another.
  std::vector<std::string> arguments = Words("sox -R -q -n -r 22050 -c 1 -b 16 -t wav");
  arguments.push_back(file.string());
  for (std::string &effect : Words("synth 3 pluck A2 pluck C3 pluck E3 tremolo 6 reverb"))
    arguments.push_back(effect);
  RunTool(arguments);
}

void WriteJpeg(const std::filesystem::path &file, int width, int height) {
  const std::filesystem::path picture = file.string() + ".ppm";
  WriteFile(picture, GradientPpm(width, height));
  RunTool({"cjpeg", "-outfile", file.string(), picture.string()});
  std::filesystem::remove(picture);
}

} // namespace support
