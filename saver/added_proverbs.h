// The user's own proverbs from 追加問題.txt: 14 header lines, then written forms and readings on
// alternate lines.
#pragma once

#include "saver/saver_state.h"

#include <vector>

constexpr int AddedProverbHeaderLines = 14;

// Takes the valid pairs of the file's lines into AddedCount, AddedWritten, AddedReadings and
// AddedUsed, in file order. The lines are code page 932, or UTF-8 when the whole file can only be
// UTF-8 (win32::CanOnlyBeUtf8). A pair is valid when its reading fits the fireflies,
// neither line is empty or a single blank, and (in UTF-8) both lines have a code page 932 form;
// an invalid pair is skipped but keeps its two lines.
void TakeAddedProverbs(std::vector<AnsiString> lines, TSaverState &state);
// Reads the added proverbs from the file when it exists (a missing file means none). A file that
// exists but cannot be opened raises EFOpenError.
void ReadAddedProverbs(const AnsiString &fileName, TSaverState &state);
