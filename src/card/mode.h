// Therapy-mode names for the "Mode" value of the daily summary file.
#pragma once

#include <string>
#include <string_view>

namespace plm {

// The number rounded half away from zero and named from the mode table
// ("CPAP", "AutoSet", "S", "ST", "VAuto", "ASV", "ASV Auto", "iVAPS", "PAC",
// "AutoSet for Her"); other numbers give "Mode %d" with the rounded number.
std::string modeName(double number);

// The mode's name on the device of this model (DeviceInfo's Model). The
// AirSense 11 numbers its modes its own way: its daily values name an
// AutoSet day 1, as the table does, but a day at the fixed pressure of its
// CPAP setting 3, which the table gives to the bilevel mode S. For that
// family only the numbers its cards have shown are named (1 "AutoSet",
// 3 "CPAP"), the others "Mode %d"; every other model takes the table.
std::string modeName(double number, std::string_view model);

}  // namespace plm
