/*
 * Lengthens a session when clips end past it: the action finds the latest clip end, grows the
 * duration with headroom and keeps the former length for undo.
 */
#include "Multitrack/Tracks/private/SessionDurationAction.h"

#include <algorithm>
#include <utility>

#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"

namespace app {

bool GrowSessionDuration(hbe::MultitrackSequence& sequence, int64_t end)
{
    const int64_t duration = sequence.GetDuration();
    if (end <= duration)
        return false;
    constexpr int64_t kHeadroomSeconds = 30;
    // Durations count samples: at 48000 Hz, an end of 10,000,000 past the duration sets
    // 11,440,000.
    sequence.SetDuration(end + kHeadroomSeconds * int64_t(sequence.GetSampleRate()));
    return true;
}

int64_t LatestClipEnd(const hbe::MultitrackSequence& sequence)
{
    int64_t end = 0;
    const auto group = sequence.GetAudioTrackGroup();
    for (auto track = group->AudioClipTrackBegin(); track != group->AudioClipTrackEnd(); ++track)
        end = std::max(end, (*track)->GetContentEnd());
    return end;
}

GrowSessionDurationAction::GrowSessionDurationAction(boost::intrusive_ptr<hbe::MultitrackSequence> sequence)
    : PlaybackSafeAction(true, false, u""), mSequence(std::move(sequence))
{
}

GrowSessionDurationAction::~GrowSessionDurationAction() = default;

void GrowSessionDurationAction::RedoSelf()
{
    // Must be read before growing, and again on each redo, so that undo returns to the length
    // found just then.
    mOldDuration = mSequence->GetDuration();
    GrowSessionDuration(*mSequence, LatestClipEnd(*mSequence));
}

void GrowSessionDurationAction::UndoSelf() { mSequence->SetDuration(mOldDuration); }

} // namespace app
