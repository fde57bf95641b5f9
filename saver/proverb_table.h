// The built-in proverbs: 170 pairs of written form and reading, numbered from 1. Entries 167 to
// 170 are English sayings whose reading is their written form.
#pragma once

#include "saver/saver_state.h"

#include <array>

struct TProverb {
  const char16_t *Written;
  const char16_t *Reading;
};

// Entry n - 1 holds proverb number n.
extern const std::array<TProverb, BuiltInProverbCount> BuiltInProverbs;

// Fills BuiltInReadings and BuiltInWritten, indexed 1..170, in table order.
void FillBuiltInProverbs(TSaverState &state);
