#pragma once
// What the waveform documents, the session opener and the multitrack documents do when the
// document manager reopens the documents of recovery files: the manager sits below them all and is
// handed their functions at start-up.

namespace app::session {

/// Installs the functions in the document manager (DocumentManager::SetCrashRecoveryFunctions).
/// Start-up calls it once; main thread.
void RegisterCrashRecoveryFunctions();

} // namespace app::session
