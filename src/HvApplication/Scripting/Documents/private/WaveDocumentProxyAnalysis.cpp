#include "Scripting/Documents/WaveDocumentProxy.h"

#include "zvscripting/ScriptException.h"

namespace hsc::dom {

// Declared with the class's items; the analyses for scripts are not built yet, and a script that
// asks gets "not implemented" rather than empty results that read like a silent file.

std::vector<zvscripting::AnonObjectPtr> WaveDocumentProxy::GetAmplitudeStatistics()
{
    throw zvscripting::ScriptException(zvscripting::kScriptException_NotImplemented);
}

bool WaveDocumentProxy::GatherAmplitudeStatistics(double, bool, bool)
{
    throw zvscripting::ScriptException(zvscripting::kScriptException_NotImplemented);
}

std::vector<zvscripting::AnonObjectPtr> WaveDocumentProxy::GetFrequencyAnalysisData()
{
    throw zvscripting::ScriptException(zvscripting::kScriptException_NotImplemented);
}

bool WaveDocumentProxy::PerformFrequencyAnalysisScan(int, int)
{
    throw zvscripting::ScriptException(zvscripting::kScriptException_NotImplemented);
}

} // namespace hsc::dom
