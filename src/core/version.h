// The program's identity, shown in the start banner and in answers.
#pragma once

namespace plm {
inline constexpr const char* kProductName = "Pellumor";
// The build defines PLM_VERSION from the version in package.json.
inline constexpr const char* kVersion = PLM_VERSION;
}  // namespace plm
