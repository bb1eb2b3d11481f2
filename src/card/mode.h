// Therapy-mode names for the "Mode" value of the daily summary file.
#pragma once

#include <string>

namespace plm {

// The number rounded half away from zero and named from the mode table
// ("CPAP", "AutoSet", "S", "ST", "VAuto", "ASV", "ASV Auto", "iVAPS", "PAC",
// "AutoSet for Her"); other numbers give "Mode %d" with the rounded number.
std::string modeName(double number);

}  // namespace plm
