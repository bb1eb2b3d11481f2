// The program's identity, shown in the start banner and in answers.
#pragma once

namespace plm {
inline constexpr const char* kProductName = "Pellumor";
inline constexpr const char* kVersion = "0.4.5";
}  // namespace plm
