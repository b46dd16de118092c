// The asset's jobs: a session is busy while its asset runs one.

#include "Multitrack/MultitrackDocument.h"

#include "hbe/AsyncOperation.h"

namespace app {

void MultitrackDocument::OnJobProcessingStarted(boost::intrusive_ptr<hbe::AsyncOperation>, bool)
{
    SendBusyStateChangedSignal();
}

void MultitrackDocument::OnJobProcessingFinished(boost::intrusive_ptr<hbe::AsyncOperation>, bool)
{
    SendBusyStateChangedSignal();
}

} // namespace app
