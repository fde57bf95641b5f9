// The run-time's System routines: the one pseudo-random generator (a program seeds it once with
// Randomize; a test puts a scripted source in its place) and the floating-point environment.
#pragma once

#include <cstdint>

class TRandomSource {
public:
  virtual ~TRandomSource() = default;
  // A whole number from 0 to range - 1, each with equal chance.
  virtual std::int32_t Next(std::int32_t range) = 0;
};

// Seeds the standard generator from the clock.
void Randomize();
// A whole number from 0 to range - 1 from the installed source. A range of 0 or less (a picture
// as large as the screen leaves no room to choose from) gives 0.
std::int32_t Random(std::int32_t range);
// Draws from `source` instead of the standard generator until called again; nullptr goes back to
// the standard generator. The source is not owned.
void SetRandomSource(TRandomSource *source);

// Masks every floating-point exception and rounds to nearest (the default environment), clearing
// the exceptions raised so far.
void MaskFloatingPointExceptions();
