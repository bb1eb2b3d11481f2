// Daily percentiles of a stored signal. The values of a signal are steps of
// its digital range, so a histogram over that range gives exact order
// statistics in linear time, however many nights a card holds.
#pragma once

#include <cstdint>
#include <vector>

#include "edf_writer.h"

namespace plm::gencard {

class SampleHistogram {
 public:
  explicit SampleHistogram(const EdfSignal& s);

  // Counts a stored value; missing values (outside the digital range) and,
  // with `positiveOnly`, values of 0 or below are not counted.
  void add(int16_t digital, bool positiveOnly = false);
  int64_t count() const { return n_; }

  // Percentile with linear interpolation between the closest ranks, as the
  // analysis computes it (q in [0, 1]), in physical units; 0 when empty.
  double quantile(double q) const;
  // Number of counted values whose physical value is below `limit`.
  int64_t countBelow(double limit) const;

 private:
  double valueAtRank(int64_t rank) const;

  EdfSignal sig_;
  std::vector<int64_t> bins_;
  int64_t n_ = 0;
};

}  // namespace plm::gencard
