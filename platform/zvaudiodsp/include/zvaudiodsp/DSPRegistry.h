#pragma once
// Analyzers and processors made by name, the way the back end's scan and processor operations
// find them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zvaudiodsp/DSPAnalyzer.h"
#include "zvaudiodsp/DSPProcess.h"

namespace dsp {

using AnalyzerFactory = std::function<std::unique_ptr<DSPAnalyzer>()>;
using ProcessFactory = std::function<std::unique_ptr<DSPProcess>()>;

/// The analyzers "Denoise.CaptureNoisePrint" and "DynamicNoiseRemoval.CaptureNoisePrint" are
/// always there. False for an empty name or factory, or a name taken already. Any thread.
bool RegisterAnalyzer(const std::string& name, AnalyzerFactory factory);
bool RegisterProcess(const std::string& name, ProcessFactory factory);

/// A new object, or null for an unknown name.
std::unique_ptr<DSPAnalyzer> CreateAnalyzer(const std::string& name);
std::unique_ptr<DSPProcess> CreateProcess(const std::string& name);

std::vector<std::string> GetAnalyzerNames();
std::vector<std::string> GetProcessNames();

} // namespace dsp
