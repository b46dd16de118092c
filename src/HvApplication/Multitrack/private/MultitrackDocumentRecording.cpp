// What the transport tells a session about recording, and the flushes of recording documents.

#include "Multitrack/MultitrackDocument.h"

#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/Clip.h"
#include "hbe/afs/VirtualAudioFile.h"

namespace app {

// Arming and punching in need nothing from the session itself, so these two handlers stay empty.
void MultitrackDocument::OnRecordArmedStateChanged(bool, hbe::AudioClipTrack*) {}
void MultitrackDocument::OnRecordPunchIn(int64_t, int64_t) {}
// A punch-out and a transport stop both drop these connections; whichever comes second finds the
// list empty and does nothing.
void MultitrackDocument::OnRecordPunchOut(int64_t) { ClearClipsRecordingStartedConnections(); }
void MultitrackDocument::OnTransportStarted() {}
void MultitrackDocument::OnTransportStopped()
{
    AddWriteAutomationActions();
    ClearClipsRecordingStartedConnections();
}

void MultitrackDocument::FlushDocForRecordingClip(const boost::intrusive_ptr<hbe::AudioClip>& clip,
                                                  const boost::intrusive_ptr<WaveDocument>& document)
{
    if (!clip || !document)
        return;
    // A clip that has no recorded file yields null here, and the document is then not flushed.
    if (const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file = clip->GetRecordedVirtualAudioFile())
        document->FlushForCrashRecoveryWithRecordingData(file);
}

void MultitrackDocument::ClearClipsRecordingStartedConnections()
{
    // Disconnected before the list is cleared: destroying a plain signals2 connection handle
    // leaves its slot connected.
    for (Connection& connection : mClipRecordingStartedConnections)
        connection.disconnect();
    mClipRecordingStartedConnections.clear();
}

} // namespace app
