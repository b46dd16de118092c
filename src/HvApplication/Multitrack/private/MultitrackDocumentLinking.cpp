// The documents a session's clips play from, and the video clips' playback streams.

#include "Multitrack/MultitrackDocument.h"

#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Multitrack/SelectionManager.h"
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
    // Without this test a null sequence would compare equal to the null sequence of an asset that
    // has none, and an unrelated document would be returned.
    if (!sequence)
        return nullptr;
    // Sequences are compared by pointer, so a document holding an equal but separate sequence does
    // not match. A document of another type, or one without an asset, never matches.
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

/// The copy being conformed whose audio has the identifier; null for none or a nil identifier.
boost::intrusive_ptr<Document> FindConformingDocument(const zvcore::utility::Guid& id,
                                                      const std::map<boost::intrusive_ptr<WaveDocument>, int64_t>& conforming)
{
    if (id == zvcore::utility::Guid())
        return nullptr;
    // The keys are the copies; the time stored with each plays no part in the match.
    for (const auto& [document, time] : conforming) {
        const boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
        const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = asset ? asset->GetAudioSourceSequence(false) : nullptr;
        if (sequence && sequence->GetID() == id)
            return document;
    }
    return nullptr;
}

} // namespace

// Links a clip that joins a track to the document it plays from. A copy being conformed is looked
// for first, by identifier, and then a document holding the clip's sequence. The result goes into
// mClipDocuments, which GetDocumentForClip and GetAllReferencedDocuments read.
void MultitrackDocument::OnAudioSourceSequenceClipAdded(boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip,
                                                        boost::intrusive_ptr<hbe::AudioClipTrack>)
{
    if (!clip)
        return;
    // A clip handed to a conformed copy names it by its offline content until the copy is ready.
    DocumentPtr source = FindConformingDocument(clip->GetOfflineContentID(), mPendingConformClips);
    // The session's own references are searched before the open documents, so if two documents
    // hold the sequence, the referenced one is linked.
    if (!source)
        source = FindDocumentPlaying(clip->GetTrueAudioSourceSequence(), GetReferencedDocuments());
    if (source) {
        AddReferencedDocument(source);
        // Both lookups return only waveform documents, so the cast succeeds for whatever source
        // was found.
        const WaveDocumentPtr wave(dynamic_cast<WaveDocument*>(source.get()));
        ConnectToDecompressingDoc(wave, clip->GetStartTime());
        // The asset is used below without a null check because both lookups matched the document
        // through its asset.
        if (wave && (mPendingConformClips.count(wave) || mPendingDecompressClips.count(wave))) {
            // Silent until the audio it will play is ready.
            if (const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = wave->GetWaveAsset()->GetAudioSourceSequence(false))
                clip->SetOfflineContentID(sequence->GetID());
            // The identifier set just before is the one FindConformingDocument compares, so a clip
            // added again while its copy is still conforming finds the same copy.
            clip->SetOffline(true, true);
        }
        // A clip added again overwrites its earlier entry, so each clip has one document at most,
        // while many clips may share a document.
        mClipDocuments[clip] = source;
        ConnectToDocument(source);
    } else {
        // No entry is written to mClipDocuments here, so a clip new to the session has no document
        // as far as GetDocumentForClip can tell.
        InheritOfflineSpecifier(clip);
    }
    // Reached with or without a source, so changes to unlinked clips are followed too.
    mClipChangedConnections.Connect(clip, clip->GetClipChangedSignal());
}

// Video clips are only watched for changes; they get no entry in mClipDocuments.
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

// A null clip asks about the first selected one. The result is null when nothing is selected or
// the clip has no linked document.
MultitrackDocument::DocumentPtr MultitrackDocument::GetDocumentForClip(const ClipPtr& clip) const
{
    ClipPtr asked = clip;
    if (!asked && !mClipSelectionManager->GetFirstSelected(asked))
        return nullptr;
    const auto found = mClipDocuments.find(asked);
    return found != mClipDocuments.end() ? found->second : nullptr;
}

// The reference is the first clip on video track 0, whatever is selected; without a sequence, a
// track or a clip it is null.
boost::intrusive_ptr<hbe::VideoClip> MultitrackDocument::GetReferenceVideoClip() const
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::VideoClipTrack> track =
        sequence ? sequence->GetVideoTrackGroup()->GetVideoClipTrack(0) : nullptr;
    // The empty test has to come before ClipBegin is dereferenced below.
    if (!track || track->Empty())
        return nullptr;
    return boost::dynamic_pointer_cast<hbe::VideoClip>(*track->ClipBegin());
}


} // namespace app
