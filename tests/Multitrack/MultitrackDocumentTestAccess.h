#pragma once
// Puts in place what other commands of a session would have set up (work they start, values a
// gesture caches, the watch of a clip being recorded), for the tests of the multitrack document.

#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Multitrack/Document/MultitrackDocument.h"
#include "Wave/AudioChannelGroup.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncSequenceRenderOperation.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/Clip.h"
#include "hbe/FadeParams.h"
#include "hbe/TrackMixdownOperation.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/pk/PeakChannel.h"
#include "zvcore/proplist/PropList.h"

namespace app {

struct MultitrackDocumentTestAccess {
    using ActionItems = std::vector<MultitrackDocument::ActionItem>;

    /// Takes the asset away (and gives it back), for what a session answers without one.
    static boost::intrusive_ptr<MultitrackAsset> SwapAsset(MultitrackDocument& session,
                                                           boost::intrusive_ptr<MultitrackAsset> asset)
    {
        std::swap(session.mAsset, asset);
        return asset;
    }
    static void SerializeOut(const MultitrackDocument& session, zvcore::proplist::PropList& list)
    {
        session.SerializeOutForCrashRecovery(list);
    }
    /// As a finished conform does.
    static void AddConformedDocument(MultitrackDocument& session, boost::intrusive_ptr<WaveDocument> copy)
    {
        session.mConformedDocuments.insert(std::move(copy));
    }
    static size_t ConformedDocumentCount(const MultitrackDocument& session) { return session.mConformedDocuments.size(); }
    /// The sequences the session remembers a playing document for.
    static size_t SequenceHintCount(const MultitrackDocument& session) { return session.mSequenceDocumentHints.size(); }

    static void AddPreRender(MultitrackDocument& session, boost::intrusive_ptr<hbe::TrackMixdownOperation> operation)
    {
        session.mTrackPreRenderOperations.push_back(std::move(operation));
    }
    static void AddPendingConform(MultitrackDocument& session, boost::intrusive_ptr<WaveDocument> copy)
    {
        session.mPendingConformClips[std::move(copy)] = 0;
    }
    static void ClearPendingConforms(MultitrackDocument& session) { session.mPendingConformClips.clear(); }
    /// The end of a pending copy's conversion, as its document tells it.
    static void FinishConform(MultitrackDocument& session, boost::intrusive_ptr<WaveDocument> copy, bool success)
    {
        session.OnConformFinished(std::move(copy), success);
    }
    /// What a move, trim or fade gesture caches when it begins.
    static void SetGestureFadeValues(MultitrackDocument& session, bool autoCrossfade, const hbe::FadeParams& defaults)
    {
        session.mAutoCrossfade = autoCrossfade;
        session.mDefaultFadeParams = defaults;
    }
    static void TransportStopped(MultitrackDocument& session) { session.OnTransportStopped(); }
    /// The track an insertion would append for the document, and the steps it added.
    static boost::intrusive_ptr<hbe::AudioClipTrack>
    AppendClipTrack(MultitrackDocument& session, const boost::intrusive_ptr<WaveDocument>& document,
                    ActionItems& items)
    {
        return session.AppendClipTrackForWaveDoc(document, items);
    }
    static boost::intrusive_ptr<hbe::AudioClipTrack>
    AppendClipTrack(MultitrackDocument& session, const boost::intrusive_ptr<const AudioChannelGroup>& group,
                    ActionItems& items)
    {
        return session.AppendClipTrackForAudioChannelGroup(group, items);
    }
    static std::vector<MultitrackDocument::TrackPtr> ClipTracks(const MultitrackDocument& session, bool includeVideo)
    {
        std::vector<MultitrackDocument::TrackPtr> tracks{nullptr};
        session.GetClipTracks(tracks, includeVideo);
        return tracks;
    }
    /// As a punch-in does: each change of the clip's recorded file flushes the document.
    static void WatchRecordingClip(MultitrackDocument& session, const boost::intrusive_ptr<hbe::AudioClip>& clip,
                                   const boost::intrusive_ptr<WaveDocument>& document)
    {
        MultitrackDocument* owner = &session;
        session.mClipRecordingStartedConnections.emplace_back(clip->GetRecordedVirtualAudioFileChangedSignal().connect(
            [owner, document](hbe::AudioClip* clip) { owner->FlushDocForRecordingClip(clip, document); }));
    }
    /// The stretch render waiting behind the clip's running one; null for none.
    static boost::intrusive_ptr<hbe::AsyncOperation> PendingStretchRender(const MultitrackDocument& session,
                                                                          const MultitrackDocument::ClipPtr& clip)
    {
        const auto found = session.mPendingStretchRenders.find(clip);
        return found == session.mPendingStretchRenders.end() ? nullptr : found->second;
    }
    /// As if the clip's running jobs were of another kind than stretch renders.
    static void ForgetClipOperations(MultitrackDocument& session) { session.mClipOperations.clear(); }
    static void RegroupClonedClips(MultitrackDocument& session,
                                   const std::map<MultitrackDocument::ClipPtr, MultitrackDocument::ClipPtr>& clones,
                                   std::map<MultitrackDocument::GroupPtr, MultitrackDocument::GroupPtr>& groups,
                                   bool selectClones, bool nameGroups)
    {
        session.RegroupClonedClips(clones, groups, selectClones, nameGroups);
    }
    /// As the end of a speech alignment's analysis that wrote `file` (without peaks).
    static void CompleteAlignment(const boost::intrusive_ptr<MultitrackDocument>& session,
                                  const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                                  const boost::intrusive_ptr<hbe::afs::VirtualAudioFile>& file,
                                  const MultitrackDocument::AudioClipPtr& source,
                                  const MultitrackDocument::AudioClipPtr& target, bool addToSession)
    {
        MultitrackDocument::OnVoxmatchOperationComplete(session, operation, file, {}, source, target, addToSession);
    }
    static const hbe::AsyncSequenceRenderOperation* AsRender(const boost::intrusive_ptr<hbe::AsyncOperation>& operation)
    {
        return dynamic_cast<const hbe::AsyncSequenceRenderOperation*>(operation.get());
    }
};

} // namespace app
