// The VCL's TStringList, as far as the system uses it: a list of 8-bit lines loaded from a file.
#pragma once

#include "platform/vcl/classes.h"

#include <string_view>
#include <vector>

class TStringList {
public:
  // Splits the text into lines: a line ends at CR LF, at a lone CR or at a lone LF; a break at
  // the very end starts no empty last line; a zero byte ends the text. Replaces the list.
  void SetText(std::string_view text);
  // Reads the whole stream from its current position, then splits it as SetText does.
  void LoadFromStream(TStream &stream);
  // Opened for reading while others may read but not write it; raises EFOpenError.
  void LoadFromFile(const AnsiString &fileName);

  int Count() const { return static_cast<int>(lines_.size()); }
  const AnsiString &operator[](int index) const {
    return lines_.at(static_cast<std::size_t>(index));
  }
  void Add(const AnsiString &line) { lines_.push_back(line); }
  void Delete(int index);
  void Clear() { lines_.clear(); }

private:
  std::vector<AnsiString> lines_;
};
