#pragma once
// The transport's view of the active document, for the documents this program has.

namespace app {

/// Installs it with the transport (start-up).
void InstallWaveTransportDocumentAccess();

} // namespace app
