/*
 * Keeps a pre-render mark of 0 or 1 in a clip's properties and derives from it whether the clip's
 * track is pre-rendered in the active session. A newly marked clip switches its track on; an
 * unmarked one switches it off once no marked clip is left there. The monitor applies the same
 * rule to clips moved between tracks, listening to one session at a time, the active one.
 */
#include "Tonewise/ClipPrerender.h"

#include <algorithm>

#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Tonewise/ClipProperties.h"
#include "TonewiseState.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PreRenderState.h"

namespace app::Tonewise {

const char* const kPreRenderKey = "PreRender";

namespace {

boost::intrusive_ptr<MultitrackDocument> ActiveSession()
{
    return boost::dynamic_pointer_cast<MultitrackDocument>(DocumentManager::Get().GetActiveDocument());
}

int Mark(const boost::intrusive_ptr<hbe::Clip>& clip)
{
    int value = 0;
    GetClipProperty(clip, kPreRenderKey, value);
    return value;
}

} // namespace

void UpdateClipPrerenderCount(const boost::intrusive_ptr<hbe::Clip>& clip, bool add)
{
    if (!clip)
        return;
    // The mark is a flag, not a tally: adding to a marked clip gives 1 + 1 = 2, clamped to 1, and
    // one removal then gives 0. It is written before the track is scanned below, so a clip just
    // unmarked no longer holds its track on.
    const int value = std::clamp(Mark(clip) + (add ? 1 : -1), 0, 1);
    SetClipProperty(clip, kPreRenderKey, value);
    const boost::intrusive_ptr<MultitrackDocument> session = ActiveSession();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session ? session->GetMultitrackSequence() : nullptr;
    if (!sequence)
        return;
    const boost::intrusive_ptr<hbe::Track> track = sequence->TrackForClip(clip);
    if (value == 1)
        SetTrackPrerender(track, true);
    else if (!TrackHasPrerenderClips(track))
        SetTrackPrerender(track, false);
}

void SetTrackPrerender(const boost::intrusive_ptr<hbe::Track>& track, bool on)
{
    // A null track, or one that is not an audio clip track, fails the cast and is left alone, so
    // callers may pass a lookup's result unchecked.
    const boost::intrusive_ptr<MultitrackDocument> session = ActiveSession();
    const auto audio = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(track);
    if (!session || !audio || !audio->GetPreRenderState())
        return;
    audio->GetPreRenderState()->RequestSetMode(on);
    if (on)
        audio->SetPreRenderDirtyState(true);
    else
        session->ClearPreRenderedTrack(audio);
}

bool TrackHasPrerenderClips(const boost::intrusive_ptr<hbe::Track>& track)
{
    const auto audio = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(track);
    if (!audio)
        return false;
    for (const auto& clip : audio->GetClips())
        if (Mark(clip) > 0)
            return true;
    return false;
}

ClipPrerenderMonitor::ClipPrerenderMonitor()
{
    activeDocumentConnection_ = DocumentManager::Get().GetActiveDocumentChangedSignal().connect(
        [this](boost::intrusive_ptr<Document> document, boost::intrusive_ptr<Document>) {
            clipsMovedConnection_.disconnect();
            const auto session = boost::dynamic_pointer_cast<MultitrackDocument>(document);
            const boost::intrusive_ptr<hbe::MultitrackSequence> sequence =
                session ? session->GetMultitrackSequence() : nullptr;
            if (!sequence)
                return;
            clipsMovedConnection_ =
                sequence->GetClipsMovedSignal().connect([](const hbe::MultitrackSequence::ClipMoveList& moves) {
                    for (const boost::intrusive_ptr<hbe::ClipMove>& move : moves) {
                        if (!move || move->oldTrack == move->newTrack || Mark(move->clip) <= 0)
                            continue;
                        // The old track is scanned again, as other marked clips may remain on it;
                        // the new one needs no scan, since the moved clip is marked.
                        SetTrackPrerender(move->oldTrack, TrackHasPrerenderClips(move->oldTrack));
                        SetTrackPrerender(move->newTrack, true);
                    }
                });
        });
}

ClipPrerenderMonitor::~ClipPrerenderMonitor() = default;

boost::intrusive_ptr<ClipPrerenderMonitor> GetClipPrerenderMonitor() { return TheMonitor(); }

} // namespace app::Tonewise
