// A random source that gives a scripted sequence and records the range of every draw, so a test
// can check which draws a routine makes and in what order.
#pragma once

#include "platform/vcl/system.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

class TScriptedRandom final : public TRandomSource {
public:
  TScriptedRandom() { SetRandomSource(this); }
  explicit TScriptedRandom(std::vector<std::int32_t> values)
      : values_(values.begin(), values.end()) {
    SetRandomSource(this);
  }
  ~TScriptedRandom() override { SetRandomSource(nullptr); }
  TScriptedRandom(const TScriptedRandom &) = delete;
  TScriptedRandom &operator=(const TScriptedRandom &) = delete;

  void Then(std::initializer_list<std::int32_t> values) {
    values_.insert(values_.end(), values.begin(), values.end());
  }
  // Once the script is used up every draw gives `fallback` (kept within the range).
  void OtherwiseGive(std::int32_t fallback) { fallback_ = fallback; }

  std::int32_t Next(std::int32_t range) override {
    Ranges.push_back(range);
    if (values_.empty())
      return std::min(fallback_, range - 1);
    const std::int32_t value = values_.front();
    values_.pop_front();
    EXPECT_LT(value, range) << "scripted value out of the draw's range";
    return value;
  }

  std::vector<std::int32_t> Ranges;

private:
  std::deque<std::int32_t> values_;
  std::int32_t fallback_ = 0;
};

// A fixed sequence that looks random: a seeded Mersenne twister taken modulo the range, the same
// on every platform.
class TSeededRandom final : public TRandomSource {
public:
  explicit TSeededRandom(std::uint32_t seed) : engine_(seed) { SetRandomSource(this); }
  ~TSeededRandom() override { SetRandomSource(nullptr); }
  TSeededRandom(const TSeededRandom &) = delete;
  TSeededRandom &operator=(const TSeededRandom &) = delete;

  std::int32_t Next(std::int32_t range) override {
    return static_cast<std::int32_t>(engine_() % static_cast<std::uint32_t>(range));
  }

private:
  std::mt19937 engine_;
};
