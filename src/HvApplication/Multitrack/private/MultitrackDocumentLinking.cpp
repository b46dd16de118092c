// The documents a session's clips play from, and the video clips' playback streams.

#include "Multitrack/MultitrackDocument.h"

#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoTrackGroup.h"

namespace app {

namespace {

/// The waveform document whose audio the sequence is: one the session refers to already, else
/// an open one; null for none.
boost::intrusive_ptr<Document> FindDocumentPlaying(const boost::intrusive_ptr<hbe::AudioSourceSequence>& sequence,
                                                   const DocumentReferrer::DocumentList& referenced)
{
    if (!sequence)
        return nullptr;
    const auto plays = [&sequence](const boost::intrusive_ptr<Document>& document) {
        const auto* wave = dynamic_cast<const WaveDocument*>(document.get());
        const boost::intrusive_ptr<WaveAsset> asset = wave ? wave->GetWaveAsset() : nullptr;
        return asset && asset->GetAudioSourceSequence(false) == sequence;
    };
    for (const boost::intrusive_ptr<Document>& document : referenced)
        if (plays(document))
            return document;
    const DocumentManager& manager = DocumentManager::Get();
    for (auto document = manager.DocumentBegin(); document != manager.DocumentEnd(); ++document)
        if (plays(*document))
            return *document;
    return nullptr;
}

} // namespace

void MultitrackDocument::OnAudioSourceSequenceClipAdded(boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip,
                                                        boost::intrusive_ptr<hbe::AudioClipTrack>)
{
    if (!clip)
        return;
    if (const DocumentPtr source = FindDocumentPlaying(clip->GetTrueAudioSourceSequence(), GetReferencedDocuments())) {
        AddReferencedDocument(source);
        mClipDocuments[clip] = source;
        ConnectToDocument(source);
    }
    mClipChangedConnections.Connect(clip, clip->GetClipChangedSignal());
}

void MultitrackDocument::OnVideoClipAdded(boost::intrusive_ptr<hbe::VideoClip> clip,
                                          boost::intrusive_ptr<hbe::VideoClipTrack>)
{
    if (clip)
        mClipChangedConnections.Connect(clip, clip->GetClipChangedSignal());
}

void MultitrackDocument::OnCreateVideoPlaybackStream(boost::intrusive_ptr<hbe::VideoClip>,
                                                     boost::intrusive_ptr<hbe::VideoClipTrack>)
{
}

void MultitrackDocument::OnRemoveVideoPlaybackStream(boost::intrusive_ptr<hbe::VideoClip>,
                                                     boost::intrusive_ptr<hbe::VideoClipTrack>)
{
}

MultitrackDocument::DocumentPtr MultitrackDocument::GetDocumentForClip(const ClipPtr& clip) const
{
    const auto found = mClipDocuments.find(clip);
    return found != mClipDocuments.end() ? found->second : nullptr;
}

boost::intrusive_ptr<hbe::VideoClip> MultitrackDocument::GetReferenceVideoClip() const
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::VideoClipTrack> track =
        sequence ? sequence->GetVideoTrackGroup()->GetVideoClipTrack(0) : nullptr;
    if (!track || track->Empty())
        return nullptr;
    return boost::dynamic_pointer_cast<hbe::VideoClip>(*track->ClipBegin());
}


} // namespace app
