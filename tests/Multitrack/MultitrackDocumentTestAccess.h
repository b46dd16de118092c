#pragma once
// Puts in place what other commands of a session would have set up (work they start, values a
// gesture caches), for the tests of the multitrack document.

#include <boost/intrusive_ptr.hpp>

#include "Multitrack/MultitrackDocument.h"
#include "Wave/WaveDocument.h"
#include "hbe/FadeParams.h"
#include "hbe/TrackMixdownOperation.h"

namespace app {

struct MultitrackDocumentTestAccess {
    static void AddPreRender(MultitrackDocument& session, boost::intrusive_ptr<hbe::TrackMixdownOperation> operation)
    {
        session.mTrackPreRenderOperations.push_back(std::move(operation));
    }
    static void AddPendingConform(MultitrackDocument& session, boost::intrusive_ptr<WaveDocument> copy)
    {
        session.mPendingConformClips[std::move(copy)] = 0;
    }
    static void ClearPendingConforms(MultitrackDocument& session) { session.mPendingConformClips.clear(); }
    /// What a move, trim or fade gesture caches when it begins.
    static void SetGestureFadeValues(MultitrackDocument& session, bool autoCrossfade, const hbe::FadeParams& defaults)
    {
        session.mAutoCrossfade = autoCrossfade;
        session.mDefaultFadeParams = defaults;
    }
};

} // namespace app
