// What the transport tells a session about recording.

#include "Multitrack/MultitrackDocument.h"

#include "hbe/AudioClipTrack.h"

namespace app {

void MultitrackDocument::OnRecordArmedStateChanged(bool, hbe::AudioClipTrack*) {}
void MultitrackDocument::OnRecordPunchIn(int64_t, int64_t) {}
void MultitrackDocument::OnRecordPunchOut(int64_t) {}
void MultitrackDocument::OnTransportStarted() {}
void MultitrackDocument::OnTransportStopped() {}

} // namespace app
