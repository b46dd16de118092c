// The documents a session's clips play from, and the video clips' playback streams.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>

#include "Asset/AssetSpecifier.h"
#include "Asset/VideoAsset.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Document/SessionServices.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/NewVideoPlaybackStreamFactory.h"
#include "hbe/VideoFormat.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoTrackGroup.h"
#include "zvplayer/Player.h"

namespace app {

namespace {

/// The waveform document whose audio the sequence is: one the session refers to already, else
/// an open one; null for none. `hints` names the document found for a sequence before: one
/// document plays a sequence, so a hint still referred to that still plays it is the one.
boost::intrusive_ptr<Document> FindDocumentPlaying(
    const boost::intrusive_ptr<hbe::AudioSourceSequence>& sequence, const DocumentReferrer::DocumentList& referenced,
    std::unordered_map<const hbe::AudioSourceSequence*, const Document*>& hints)
{
    if (!sequence)
        return nullptr;
    const auto plays = [&sequence](const boost::intrusive_ptr<Document>& document) {
        const auto* wave = dynamic_cast<const WaveDocument*>(document.get());
        return wave && wave->PlaysAudioSourceSequence(sequence.get());
    };
    // The hint is compared as an address only: it is used through the list's own reference.
    if (const auto hint = hints.find(sequence.get()); hint != hints.end()) {
        const auto held = std::find_if(referenced.begin(), referenced.end(),
                                       [&](const boost::intrusive_ptr<Document>& d) { return d.get() == hint->second; });
        if (held != referenced.end() && plays(*held))
            return *held;
        hints.erase(hint);
    }
    for (const boost::intrusive_ptr<Document>& document : referenced)
        if (plays(document)) {
            hints[sequence.get()] = document.get();
            return document;
        }
    const DocumentManager& manager = DocumentManager::Get();
    for (auto document = manager.DocumentBegin(); document != manager.DocumentEnd(); ++document)
        if (plays(*document)) {
            hints[sequence.get()] = document->get();
            return *document;
        }
    return nullptr;
}

/// The copy being conformed whose audio has the identifier; null for none or a nil identifier.
boost::intrusive_ptr<Document> FindConformingDocument(const zvcore::utility::Guid& id,
                                                      const std::map<boost::intrusive_ptr<WaveDocument>, int64_t>& conforming)
{
    if (id == zvcore::utility::Guid())
        return nullptr;
    for (const auto& [document, time] : conforming) {
        const boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
        const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = asset ? asset->GetAudioSourceSequence(false) : nullptr;
        if (sequence && sequence->GetID() == id)
            return document;
    }
    return nullptr;
}

} // namespace

void MultitrackDocument::OnAudioSourceSequenceClipAdded(boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip,
                                                        boost::intrusive_ptr<hbe::AudioClipTrack>)
{
    // A clip armed for record is bound when its recording is committed.
    if (!clip || clip->IsArmedForRecord())
        return;
    // A clip handed to a conformed copy names it by its offline content until the copy is ready.
    DocumentPtr source = FindConformingDocument(clip->GetOfflineContentID(), mPendingConformClips);
    if (!source)
        source = FindDocumentPlaying(clip->GetTrueAudioSourceSequence(), GetReferencedDocuments(), mSequenceDocumentHints);
    if (!source && clip->IsOffline())
        source = SessionServices::GetWaveDocumentForAudioSourceSequenceID(clip->GetOfflineContentID());
    // An online clip of no document keeps playing the audio it holds (a recording, a copy).
    bool waits = false;
    const WaveDocumentPtr wave(dynamic_cast<WaveDocument*>(source.get()));
    if (source) {
        AddReferencedDocument(source);
        ConnectToDecompressingDoc(wave, clip->GetStartTime());
        const bool decompressing = wave && mPendingDecompressClips.count(wave);
        if (wave && (mPendingConformClips.count(wave) || decompressing)) {
            // Silent until the audio it will play is ready.
            if (const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = wave->GetWaveAsset()->GetAudioSourceSequence(false))
                clip->SetOfflineContentID(sequence->GetID());
            clip->SetOffline(true, true);
            if (decompressing)
                clip->SetConformingEstimatedDuration(wave->GetWaveAsset()->GetConformingDuration());
            waits = true;
        }
        mClipDocuments.Set(clip, source);
        ConnectToDocument(source);
        // Only the new clip takes the source's state: its other clips have it already, and a walk
        // over them for every clip added would make filling a session from one busy source (a
        // recovery) quadratic.
        if (source->IsBusyDirectly())
            UpdateClipBusyState(clip, source, true);
        if (clip->IsBusy() && !source->IsBusyDirectly()) {
            const boost::intrusive_ptr<WaveAsset> asset = wave ? wave->GetWaveAsset() : nullptr;
            if (clip->IsOffline() && wave && wave->GetAudioSampleRate() == GetAudioSampleRate() && asset) {
                clip->SetTrueAudioSourceSequence(asset->GetAudioSourceSequence(false));
                clip->SetOffline(false, true);
                mOfflineClipSpecifiers.erase(clip);
            }
            UpdateClipBusyState(clip, source, false);
        }
    }
    if (clip->IsOffline() && !waits) {
        InheritOfflineSpecifier(clip);
        mOfflineClipSpecifiers.emplace(clip, nullptr);
    }
    mClipChangedConnections.Connect(clip);
    // The decompression ended before the clip came (an undo, a paste): it takes the real length now.
    const boost::intrusive_ptr<WaveAsset> asset = wave ? wave->GetWaveAsset() : nullptr;
    if (clip->GetConformingEstimatedDuration() != 0 && asset && !asset->IsDecompressing())
        OnAssetDecompressFinished(asset, true, clip->GetConformingEstimatedDuration(), asset->GetDuration());
    // A rack the clip brings is named after it and its track; clips without one get theirs on first use.
    if (clip->GetAudioHvCompRack())
        GetEffectsRackForClip(clip);
}

void MultitrackDocument::OnVideoClipAdded(boost::intrusive_ptr<hbe::VideoClip> clip,
                                          boost::intrusive_ptr<hbe::VideoClipTrack>)
{
    if (!clip)
        return;
    if (const DocumentPtr document = SessionServices::GetDocumentForVideoClip(clip)) {
        AddReferencedDocument(document);
        mClipDocuments.Set(clip, document);
    }
    mClipChangedConnections.Connect(clip);
}

void MultitrackDocument::OnCreateVideoPlaybackStream(boost::intrusive_ptr<hbe::VideoClip> clip,
                                                     boost::intrusive_ptr<hbe::VideoClipTrack> track)
{
    const DocumentPtr document = SessionServices::GetDocumentForVideoClip(clip);
    if (!document)
        return;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
    // 0: the stream runs at the track's own time scale.
    double timeScale = 0.0;
    if (player && track)
        if (const boost::intrusive_ptr<zvplayer::AudioPlaybackStream> master = player->GetMasterPlaybackStream();
            master && master->GetTimeScale() != double(track->GetPositionTimeScale()))
            timeScale = master->GetTimeScale();
    const boost::intrusive_ptr<hbe::VideoTrackPlaybackStream> stream =
        hbe::NewVideoPlaybackStreamFactory::Create(sequence, track, timeScale, 0);
    // Swapped while the player runs: the player hands streams over without a lock.
    if (player) {
        player->RemovePlaybackStream(player->GetVideoPlaybackStream());
        player->SetVideoPlaybackStream(stream);
    }
    const boost::intrusive_ptr<Asset> asset = document->GetAsset();
    if (auto* video = dynamic_cast<VideoAsset*>(asset.get()))
        video->SetVideoPlaybackStream(stream);
}

void MultitrackDocument::OnRemoveVideoPlaybackStream(boost::intrusive_ptr<hbe::VideoClip> clip,
                                                     boost::intrusive_ptr<hbe::VideoClipTrack>)
{
    const DocumentPtr document = SessionServices::GetDocumentForVideoClip(clip);
    const boost::intrusive_ptr<Asset> asset = document ? document->GetAsset() : nullptr;
    auto* video = dynamic_cast<VideoAsset*>(asset.get());
    if (!video)
        return;
    if (const boost::intrusive_ptr<zvplayer::Player> player = GetPlayer()) {
        const bool restart = player->IsPlaying() && player->StopForRestart(true);
        player->RemovePlaybackStream(video->GetVideoPlaybackStream());
        player->SetVideoPlaybackStream(nullptr);
        if (restart)
            player->Restart();
    }
    video->SetVideoPlaybackStream(nullptr);
}

void MultitrackDocument::InsertVideoReferenceTrack()
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!sequence || !undoer)
        return;
    const boost::intrusive_ptr<hbe::VideoClipTrack> track = hbe::VideoClipTrack::Create(
        hbe::VideoFormat(), GetAudioSampleRate(), GetLocString("$$$/app/MultitrackDocument/VideoReference=Video Reference"));
    const ActionPtr action = MultitrackSequenceEditor::Create(sequence)->CreateInsertVideoReferenceTrackAction(track);
    if (!action)
        return;
    action->SetBeforeRestorer(new MultitrackDocumentStateRestorer(this));
    undoer->PostAction(action);
    action->SetAfterRestorer(new MultitrackDocumentStateRestorer(this));
}

void MultitrackDocument::RemoveVideoReferenceTrack(const boost::intrusive_ptr<hbe::VideoClipTrack>& track)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence || !track)
        return;
    ExecuteRemoveTrackAction(track, MultitrackSequenceEditor::Create(sequence)->CreateRemoveVideoReferenceTrackAction(track));
}

MultitrackDocument::DocumentPtr MultitrackDocument::GetDocumentForClip(const ClipPtr& clip) const
{
    ClipPtr asked = clip;
    if (!asked && !mClipSelectionManager->GetFirstSelected(asked))
        return nullptr;
    const auto found = mClipDocuments.find(asked);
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
