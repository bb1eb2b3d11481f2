// Mode names by the model that wrote the daily values.
#include <gtest/gtest.h>

#include "card/mode.h"

namespace plm {
namespace {

TEST(ModeName, ByModel) {
  const struct {
    const char* model;
    double number;
    const char* name;
  } cases[] = {
      {"AirSense 10 AutoSet", 1, "AutoSet"},
      {"AirSense 10 AutoSet", 3, "S"},  // the table, as on every other model
      {"AirCurve 10 VAuto", 3, "S"},
      {"AirCurve 10 VAuto", 6, "VAuto"},
      {"", 0, "CPAP"},
      // The AirSense 11 in both spellings: its fixed-pressure days are 3.
      {"AirSense11AutoSet", 1, "AutoSet"},
      {"AirSense11AutoSet", 3, "CPAP"},
      {"AirSense 11 AutoSet", 3, "CPAP"},
      {"AIRSENSE_11 Elite", 2.6, "CPAP"},
      {"AirSense 11 AutoSet", 0, "Mode 0"},
      {"AirSense 11 AutoSet", 6, "Mode 6"},
  };
  for (const auto& c : cases) EXPECT_EQ(modeName(c.number, c.model), c.name) << c.model << " " << c.number;
}

}  // namespace
}  // namespace plm
