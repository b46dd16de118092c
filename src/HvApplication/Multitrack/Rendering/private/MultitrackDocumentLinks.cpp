// The links from clips to the documents they play.

#include "Multitrack/Document/MultitrackDocument.h"

#include "Asset/WaveAsset.h"
#include "Asset/AssetSpecifier.h"
#include "Document/DocumentSignals.h"
#include "Asset/VideoAsset.h"
#include "Asset/WaveAssetSignals.h"
#include "Localization/LocString.h"
#include "Multitrack/Clips/ClipStretch.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "SessionRecords/SessionInfo.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/MediaReader.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"

namespace app {

// Two maps describe the session's clips: mClipDocuments ties a clip to the open document it plays,
// and mOfflineClipSpecifiers ties a clip to the file it refers to while its media is away. A clip
// may be in both, so the listings and FindFileID consult them together and count it once. Document
// signals are connected once per document and lead to this object's busy and dirty handlers. When
// a document's audio becomes usable, its clips get the new source and their stretches are rendered
// again; for a document still decompressing, that waits for the asset's finished signal.
void MultitrackDocument::GetAllReferencedDocuments(std::set<boost::intrusive_ptr<Document>>& documents) const
{
    documents.clear();
    // The end position is only a hint: the set still sorts and drops duplicates, so the order of
    // Documents() matters for speed alone.
    for (const auto& [document, clips] : mClipDocuments.Documents())
        documents.insert(documents.end(), document);
}

void MultitrackDocument::GetClipToOfflineSpecifierMap(
    std::map<ClipPtr, boost::intrusive_ptr<AssetSpecifier>>& map) const
{
    map = mOfflineClipSpecifiers;
}

void MultitrackDocument::ConnectToDocument(const DocumentPtr& document)
{
    if (!document)
        return;
    // Once per document, not once per clip: a session of many clips of each file would otherwise
    // connect and disconnect both signals for every clip. One lookup serves both.
    DocumentConnections& connections = mDocumentConnections[document];
    // A new document gets an empty entry here, with neither signal connected, and falls through.
    // Later calls for it return at this point, so callers need not track what is already
    // connected.
    if (connections.busy.connected() && connections.changed.connected())
        return;
    connections.busy = document->GetBusyStateChangedSignal().connect(
        [this](boost::intrusive_ptr<Document> changed, bool busy) { OnClipBusyStateChanged(std::move(changed), busy); });
    // The handler holds the document weakly: the map's connection is what ties the two.
    Document* const watched = document.get();
    // This signal passes only the two flags, so the handler must carry the document itself; the
    // busy signal above hands it over as an argument.
    connections.changed = document->GetDirtyStateChangedSignal().connect(
        [this, watched](bool wasDirty, bool isDirty) { OnClipDirtyStateChanged(wasDirty, isDirty, watched); });
}

// Drops the entry with both connections; a document that was never connected is simply not found.
// A later ConnectToDocument starts from an empty entry again.
void MultitrackDocument::DisconnectFromDocument(const DocumentPtr& document) { mDocumentConnections.erase(document); }

// Gives each audio clip of the document its source sequence and takes it online.
// OnAssetDecompressFinished ends here when the file already has the session's rate, so nothing is
// resampled in this method.
void MultitrackDocument::AssignClipsToWaveDocument(const WaveDocumentPtr& document)
{
    if (!document)
        return;
    const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = asset ? asset->GetAudioSourceSequence(false) : nullptr;
    ClipStretchMap restretch;
    for (const ClipPtr& clip : GetClipsForDocument(document)) {
        // A document may also have clips of other kinds, such as video, which hold no audio source
        // and are passed over.
        auto* audio = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get());
        if (!audio)
            continue;
        audio->SetTrueAudioSourceSequence(sequence);
        audio->SetOffline(false, true);
        // Stretches are only collected here and rendered after the loop, as one action, when every
        // clip already has its new source.
        if (audio->GetStretchParameters().IsAudioAffected())
            restretch[AudioClipPtr(audio)] = audio->GetStretchParameters();
        OnClipAudioDataChanged(clip);
    }
    // The stretched audio is rendered again from the new source, outside the history.
    if (!restretch.empty())
        if (const boost::intrusive_ptr<StretchClipsAction> action =
                CreateStretchClipsAction(this, restretch, {}, false))
            action->Redo();
}

void MultitrackDocument::ConnectToDecompressingDoc(const WaveDocumentPtr& document, int64_t time)
{
    const boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
    // One wait per document: a second call while the first is pending neither connects again nor
    // replaces the time stored by the first.
    if (!asset || !asset->IsDecompressing() || mDecompressConnections.count(document))
        return;
    mDecompressConnections[document] = asset->GetDecompressFinishedSignal().connect(
        [this](boost::intrusive_ptr<WaveAsset> finished, bool succeeded, int64_t estimated, int64_t duration) {
            OnAssetDecompressFinished(std::move(finished), succeeded, estimated, duration);
        });
    // This entry is also how OnAssetDecompressFinished finds the document from the asset; it
    // erases this one and the connection together, so the two maps must be filled together.
    mPendingDecompressClips[document] = time;
}

// The result replaces what the caller's set held. A clip that has both a document and an offline
// specifier appears once.
void MultitrackDocument::GetAllClipsInDocument(bool includeOffline, std::set<ClipPtr>& clips) const
{
    clips.clear();
    for (const auto& [clip, document] : mClipDocuments)
        clips.insert(clip);
    if (includeOffline)
        for (const auto& [clip, specifier] : mOfflineClipSpecifiers)
            clips.insert(clip);
}

// Lists clips track by track, in each track's own order, and then the known clips that lie on no
// audio track, such as video clips. Each clip the document knows is returned, whether placed or
// not.
MultitrackDocument::ClipList MultitrackDocument::GetAllClipsInDocumentInTrackOrder(bool includeOffline) const
{
    const auto known = [&](const ClipPtr& clip) {
        return mClipDocuments.count(clip) || (includeOffline && mOfflineClipSpecifiers.count(clip));
    };
    // Counts each known clip once: with 5 linked clips and 3 offline ones, 2 of which are also
    // linked, the total is 5 + 1 = 6.
    size_t total = mClipDocuments.size();
    if (includeOffline)
        for (const auto& [clip, specifier] : mOfflineClipSpecifiers)
            total += mClipDocuments.count(clip) ? 0 : 1;
    ClipList clips;
    clips.reserve(total);
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group =
        GetMultitrackSequence() ? GetMultitrackSequence()->GetAudioTrackGroup() : nullptr;
    if (group)
        for (auto track = group->AudioClipTrackBegin(); track != group->AudioClipTrackEnd(); ++track)
            if (*track)
                for (auto clip = (*track)->ClipBegin(); clip != (*track)->ClipEnd(); ++clip)
                    if (known(*clip))
                        clips.push_back(*clip);
    // When the tracks yielded as many clips as are known, none is left over and the two sets below
    // need not be built.
    if (clips.size() == total)
        return clips;
    // Clips the document knows on no audio track, after those on tracks.
    const std::set<ClipPtr> placed(clips.begin(), clips.end());
    std::set<ClipPtr> all;
    GetAllClipsInDocument(includeOffline, all);
    // This set is ordered by pointer, so the clips added at the end come in no meaningful order.
    for (const ClipPtr& clip : all)
        if (!placed.count(clip))
            clips.push_back(clip);
    return clips;
}

void MultitrackDocument::AddSpecifierForOfflineClip(const ClipPtr& clip, const boost::intrusive_ptr<AssetSpecifier>& specifier,
                                                    int64_t duration)
{
    if (!clip)
        return;
    // An earlier specifier of the clip is replaced. A null one is stored too, and the clip then
    // still counts as known offline.
    mOfflineClipSpecifiers[clip] = specifier;
    // Durations are kept by path, so clips of one file share an entry. A duration of 0 or less
    // leaves the entry as it was.
    if (specifier && specifier->HasPath() && duration > 0)
        mOfflineFileDurations[specifier->GetPath()] = duration;
}

// Only the clip's entry goes; the duration noted for its path stays, since other clips may refer
// to the same file.
void MultitrackDocument::RemoveSpecifierForOfflineClip(const ClipPtr& clip) { mOfflineClipSpecifiers.erase(clip); }

void MultitrackDocument::InheritOfflineSpecifier(const ClipPtr& clip)
{
    // An empty content ID means that the clip has none. Without this test, two unrelated clips
    // lacking an ID would match and share a file.
    if (!clip || mOfflineClipSpecifiers.count(clip) || clip->GetOfflineContentID() == zvcore::utility::Guid())
        return;
    for (const auto& [other, specifier] : mOfflineClipSpecifiers)
        if (other->GetOfflineContentID() == clip->GetOfflineContentID()) {
            mOfflineClipSpecifiers[clip] = specifier;
            // Leaves at once, so the loop does not walk on over the map it has just added to.
            return;
        }
}

// Returns the index of the clip's file in the list, or 0xFFFFFFFF for none. The path is taken from
// the linked document's asset first and from the offline specifier second; the document ID serves
// only when neither gives a path.
uint32_t MultitrackDocument::FindFileID(const ClipPtr& clip,
                                        const std::vector<boost::intrusive_ptr<session::WaveFileInfo>>& files) const
{
    constexpr uint32_t kNone = 0xFFFFFFFF;
    if (!clip || files.empty())
        return kNone;
    const auto found = mClipDocuments.find(clip);
    const DocumentPtr document = found != mClipDocuments.end() ? found->second : nullptr;
    boost::intrusive_ptr<AssetSpecifier> specifier;
    if (document && ReferencesDocument(document))
        if (const boost::intrusive_ptr<Asset> asset = document->GetAsset())
            specifier = asset->GetAssetSpecifier();
    if (!specifier)
        if (const auto offline = mOfflineClipSpecifiers.find(clip); offline != mOfflineClipSpecifiers.end())
            specifier = offline->second;
    if (specifier && specifier->HasPath()) {
        // Null entries are skipped but still counted, so the result remains an index into the
        // caller's list.
        for (size_t index = 0; index < files.size(); ++index)
            if (files[index] && files[index]->path == specifier->GetPath())
                return uint32_t(index);
        // A known path that is not in the list settles the answer: the document ID is not tried
        // after it.
        return kNone;
    }
    if (document)
        for (size_t index = 0; index < files.size(); ++index)
            if (files[index] && files[index]->documentId == document->GetUniqueDocID())
                return uint32_t(index);
    return kNone;
}

// Linking is offered for exactly one selected clip, which must be offline. A clip without a
// document qualifies; one whose document is itself busy does not.
bool MultitrackDocument::CanLinkMedia() const
{
    if (mClipSelectionManager->GetSelectionCount() != 1)
        return false;
    ClipPtr clip;
    if (!mClipSelectionManager->GetFirstSelected(clip) || !clip->IsOffline())
        return false;
    const auto found = mClipDocuments.find(clip);
    return found == mClipDocuments.end() || !found->second || !found->second->IsBusyDirectly();
}

// Builds a new track and clip for the video and returns the action that adds them, or null when a
// part is missing. The action is not performed here; that is left to the caller.
MultitrackDocument::ActionPtr MultitrackDocument::CreateRelinkVideoAction(const boost::intrusive_ptr<hbe::VideoClip>& clip,
                                                                          const boost::intrusive_ptr<VideoAsset>& asset)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!clip || !asset || !sequence)
        return nullptr;
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(sequence);
    if (!editor)
        return nullptr;
    hbe::VideoFormat format;
    asset->GetVideoFormat(format);
    const int rate = GetAudioSampleRate();
    const boost::intrusive_ptr<hbe::VideoClipTrack> track = hbe::VideoClipTrack::Create(
        format, rate, GetLocString("$$$/app/MultitrackDocument/VideoReference=Video Reference"));
    // Start, end and content in-point come from the old clip, so the new one covers the same
    // stretch of the timeline; only format, rate and reader belong to the new video.
    const boost::intrusive_ptr<hbe::VideoClip> relinked = hbe::VideoClip::CreateClip(
        clip->GetStartTime(), clip->GetEndTime(), clip->GetContentInPoint(), format, rate, asset->GetReader());
    relinked->SetName(asset->GetDisplayName(false));
    relinked->SetHue(clip->GetHue());
    return editor->CreateAddVideoReferenceClipAction(track, relinked);
}

} // namespace app
