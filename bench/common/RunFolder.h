#pragma once
// The folder a benchmark program makes its files in, and its closing figure of peak memory.

#include <filesystem>
#include <string>

namespace hvbench {

/// Makes a new folder "<name>-XXXXXX" in $TMPDIR (else /tmp) and sends the back end's temporary
/// files to its "temp" sub-folder (HV_TEMP_DIR). Empty, with a message on stderr, when it cannot.
std::filesystem::path MakeRunFolder(const std::string& name);

/// Prints "peak memory: <MB> MB", the process's peak resident memory.
void PrintPeakMemory();

} // namespace hvbench
