#pragma once
// The entries of a crash-recovery file, and the form's version.

#include <cstdint>

namespace hbe::afs::recoveryfile {

constexpr int32_t kVersion = 1;
constexpr const char* kType = "Type";             // UTF-16 text: the document kind
constexpr const char* kFormVersion = "Version";   // 32-bit
constexpr const char* kRunFolders = "RunFolders"; // 8-bit texts: run folders the data refers to
constexpr const char* kData = "Data";             // the document's list

} // namespace hbe::afs::recoveryfile
