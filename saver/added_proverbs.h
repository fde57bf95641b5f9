// The user's own proverbs from 追加問題.txt: 14 header lines, then written forms and readings on
// alternate lines.
#pragma once

#include "saver/saver_state.h"

#include <vector>

constexpr int AddedProverbHeaderLines = 14;

// Takes the valid pairs of the file's lines (code page 932) into AddedCount, AddedWritten,
// AddedReadings and AddedUsed, in file order. A pair is valid when its reading fits the fireflies
// and neither line is empty or a single blank; an invalid pair is skipped but keeps its two lines.
void TakeAddedProverbs(std::vector<AnsiString> lines, TSaverState &state);
// Reads the added proverbs from the file when it exists (a missing file means none). A file that
// exists but cannot be opened raises EFOpenError.
void ReadAddedProverbs(const AnsiString &fileName, TSaverState &state);
