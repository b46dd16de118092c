/*
 * Keeps a CD layout as a sequence of tracks plus a map from tracks to the open documents their
 * audio comes from, and connects or disconnects those documents as the map changes. An edit of the
 * track list is posted as an undoable action, which calls back into one of the FromAction hooks;
 * the hook fills a snapshot of list and map and then changes both. Undo hands the snapshot to
 * PushTracks, which rebuilds the list and the links from it. Saving copies the state into a layout
 * record, merges the tracks of missing files back in, and passes the record to the serializer's
 * export operation.
 */
#include "CD/CDDocument.h"

#include <algorithm>
#include <set>
#include <string>

#include "Asset/AssetSpecifier.h"
#include "Asset/CDAsset.h"
#include "Asset/WaveAsset.h"
#include "CD/CDLayoutInfo.h"
#include "CD/CDLayoutSerializer.h"
#include "CD/CDSequenceActions.h"
#include "CD/private/CDDocumentImpl.h"
#include "Constants/CDLayoutNames.h"
#include "Constants/TypeIdentifiers.h"
#include "DocumentUtils/DocumentListUtils.h"
#include "Localization/LocString.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/CDSequence.h"
#include "hbe/MarkerContainer.h"
#include "zvcore/filesupport/File.h"

namespace app {

// ---- creation

CDDocument::CDDocument(boost::intrusive_ptr<Asset> asset)
    : ContainerDocument(std::move(asset), kCDDocumentRecoveryID), impl_(std::make_unique<Impl>())
{
}

// Defined here and not in the header because unique_ptr needs the complete Impl type to destroy
// it.
CDDocument::~CDDocument() = default;

boost::intrusive_ptr<CDDocument> CDDocument::Create(boost::intrusive_ptr<AssetSpecifier> specifier)
{
    return new CDDocument(CDAsset::Create(std::move(specifier)));
}

boost::intrusive_ptr<CDDocument> CDDocument::CreateNew()
{
    // Numbers are never given back: a closed layout's name is not reused in the run.
    static uint32_t next = 1;
    // Taken before the name is built, so two new layouts in one run get "Untitled CD Layout 1" and
    // "Untitled CD Layout 2" in the default text.
    const uint32_t number = next++;
    const zvcore::UTF16String name = zvcore::utility::ReplaceInString(
        GetLocString("$$$/app/NewCDLayoutFilename=Untitled CD Layout @0"), zvcore::AsciiToUTF16(std::to_string(number)));
    return new CDDocument(CDAsset::CreateNew(name));
}

void CDDocument::TakeUntitledName(const zvcore::UTF16String& name)
{
    if (const auto sequence = Sequence())
        sequence->SetName(name);
}

const zvcore::utility::Guid& CDDocument::GetType() const { return kCDDocumentID; }

bool CDDocument::IsPlayable() const { return false; }

bool CDDocument::SupportsTimeSelections() const { return false; }

boost::intrusive_ptr<CDAsset> CDDocument::GetCDAsset() { return boost::dynamic_pointer_cast<CDAsset>(GetAsset()); }

boost::intrusive_ptr<hbe::CDSequence> CDDocument::Sequence() const
{
    // The const_cast is there because GetCDAsset is not const; nothing is changed through it. The
    // result is null when the asset is missing or is no CD asset, so callers test it before use.
    const auto asset = const_cast<CDDocument*>(this)->GetCDAsset();
    return asset ? asset->GetCDSequence() : nullptr;
}

// ---- limits

bool CDDocument::ExceedsTrackCount()
{
    const auto sequence = Sequence();
    // A list of exactly kMaxTrackCount tracks is still within the limit; one more exceeds it.
    // Without a sequence the answer is false, as in the two checks below.
    return sequence && sequence->GetCDTrackCount() > hbe::CDSequence::kMaxTrackCount;
}

bool CDDocument::IsBeyond78Min()
{
    const auto sequence = Sequence();
    return sequence && sequence->IsBeyond78Min();
}

bool CDDocument::ExceedsLimit()
{
    const auto sequence = Sequence();
    return sequence && sequence->ExceedsLimit();
}

// ---- undoable edits

void CDDocument::Post(boost::intrusive_ptr<zvundo::Action> action, bool post)
{
    // With `post` the action goes through the undoer and becomes a history step; if there is no
    // undoer it is dropped and nothing changes. Otherwise it is carried out at once and leaves no
    // step behind.
    if (post) {
        if (const auto undoer = GetUndoer())
            undoer->PostAction(action);
    } else {
        action->Redo();
    }
}

void CDDocument::SetDiscProperty(hbe::CDTextID id, const zvcore::UTF16String& text)
{
    const auto sequence = Sequence();
    // Item 0 is accepted here, unlike for tracks. The bounds are tested before GetDiscProperty is
    // called with the id, and a text equal to the present one posts nothing, so the history gets
    // no empty steps.
    if (!GetUndoer() || !sequence || id < 0 || id >= hbe::kCDTextItemCount || sequence->GetDiscProperty(id) == text)
        return;
    // The action reads the old text from the sequence when it is constructed, so the sequence must
    // not be changed before this point.
    Post(new SetDiscStringAction(sequence, id, text), true);
}

void CDDocument::SetDiscGenreCode(uint16_t code)
{
    const auto sequence = Sequence();
    if (!GetUndoer() || !sequence || sequence->GetDiscGenreCode() == code)
        return;
    Post(new SetDiscGenreCodeAction(sequence, code), true);
}

void CDDocument::SetTrackProperty(TrackPtr track, hbe::CDTextID id, const zvcore::UTF16String& text)
{
    const auto sequence = Sequence();
    // Item 0, the catalogue number, is the disc's alone.
    if (!GetUndoer() || !sequence || !track || id < 1 || id >= hbe::kCDTextItemCount)
        return;
    // Read before the action is made, since SetTrackStringAction takes the old text from its
    // caller, where the other value actions fetch the old value themselves.
    const zvcore::UTF16String old = track->GetProperty(id);
    if (old == text)
        return;
    Post(new SetTrackStringAction(sequence, track, id, old, text), true);
}

void CDDocument::SetTrackGenreCode(TrackPtr track, uint16_t code)
{
    const auto sequence = Sequence();
    if (!GetUndoer() || !sequence || !track || track->GetGenreCode() == code)
        return;
    Post(new SetTrackGenreCodeAction(sequence, track, code), true);
}

void CDDocument::SetTrackPause(TrackPtr track, int64_t pause)
{
    const auto sequence = Sequence();
    // The disc holds whole frames: the step keeps what the sequence will, so a pause that rounds
    // to the one there posts nothing.
    if (!GetUndoer() || !sequence || !track || pause < 0)
        return;
    // Rounding has to come before the comparison and before the action is built, so that the
    // stored new value equals what the sequence will hold. A CD frame is 588 samples at 44,100 Hz;
    // a pause of two seconds is 88,200 samples, or 150 whole frames.
    pause = hbe::CDSequence::RoundPauseToFrames(pause);
    if (track->GetPause() == pause)
        return;
    Post(new SetTrackPauseAction(sequence, track, pause), true);
}

void CDDocument::MoveCDTracks(const TrackVector& tracks, int index)
{
    // An action holds a counted reference to this document, so the document lives at least as long
    // as the steps that work on it.
    if (GetUndoer())
        Post(new MoveCDTracksAction(this, tracks, index), true);
}

void CDDocument::RemoveCDTracks(const TrackVector& tracks)
{
    if (GetUndoer())
        Post(new RemoveTracksAction(this, tracks), true);
}

void CDDocument::RemoveAllCDTracks()
{
    if (GetUndoer())
        Post(new RemoveAllTracksAction(this), true);
}

// ---- the hooks of the track-list actions

void CDDocument::TakeSnapshot(TrackDocumentMap& previousMap, TrackVector& previousTracks)
{
    // Copies the list and the map as they stand; a hook must call this before the changes that
    // undo is to take back. The pair is what PushTracks expects later.
    const auto sequence = Sequence();
    previousTracks = sequence ? sequence->GetCDTrackVector() : TrackVector();
    previousMap = impl_->mTrackDocuments;
}

void CDDocument::InsertTrack(TrackPtr track, TrackVector& tracks, int index)
{
    // An index equal to the size is valid and inserts at the end. A negative index, or one past
    // the size, appends; callers use -1 to ask for that.
    if (index >= 0 && size_t(index) <= tracks.size())
        tracks.insert(tracks.begin() + index, track);
    else
        tracks.push_back(track);
}

void CDDocument::ConnectTracks(TrackVector& tracks, const TrackDocumentMap& trackDocuments,
                               const TrackVector& tracksToAdd, int index)
{
    // Works on the caller's list and does not hand it to the sequence: the caller does that with
    // one SetCDTrackVector once the list is complete.
    const auto sequence = Sequence();
    if (!sequence)
        return;
    TrackDocumentPairs added;
    added.reserve(tracksToAdd.size());
    // Pairs tracks with their sources in the order of `tracksToAdd`, not in the order of the map.
    // A track without an entry in `trackDocuments` is left out.
    for (const auto& track : tracksToAdd)
        if (const auto entry = trackDocuments.find(track); entry != trackDocuments.end())
            added.emplace_back(track, entry->second);
    SourceStates states;
    PlaceTracks(*sequence, tracks, added, index, states);
}

void CDDocument::PlaceTracks(hbe::CDSequence& sequence, TrackVector& tracks, const TrackDocumentPairs& added, int index,
                             SourceStates& states)
{
    tracks.reserve(tracks.size() + added.size());
    for (const auto& [track, document] : added) {
        // A null state means the track was refused: it enters neither the list nor the map, and
        // its source is not connected on its account.
        SourceState* const state = ValidateTrack(sequence, track, document, states);
        if (!state)
            continue;
        InsertTrack(track, tracks, index);
        // Moves on only after a track was really placed, which keeps the group together and in
        // order: with index 2 and tracks A, B, C of which B is refused, A lands at 2 and C at 3. A
        // negative index stays as it is, so each further track is appended too.
        if (index >= 0)
            ++index;
        // New tracks mostly come at rising addresses: the end is the likely place.
        impl_->mTrackDocuments.insert_or_assign(impl_->mTrackDocuments.end(), track, document);
        const bool markers = bool(track->GetSourceMarker());
        // A source is connected once for all its tracks, and a second time if a marker track turns
        // up after it was connected without markers. A whole-file track followed by a marker track
        // of the same document thus gives two ConnectSource calls but one reference, because
        // AddReferencedDocument runs only while `connected` is false.
        if (!state->connected || (markers && !state->markersConnected)) {
            ConnectSource(document, markers);
            if (!state->connected)
                AddReferencedDocument(document);
            state->connected = true;
            state->markersConnected = state->markersConnected || markers;
        }
    }
}

void CDDocument::AddTracksFromAction(const TrackDocumentMap& trackDocuments, const TrackVector& tracks, int index,
                                     TrackDocumentMap& previousMap, TrackVector& previousTracks)
{
    TakeSnapshot(previousMap, previousTracks);
    const auto sequence = Sequence();
    if (!sequence)
        return;
    // The hook edits a copy and sets it back in one call, so the sequence goes from the old list
    // to the new one without steps between.
    TrackVector list = sequence->GetCDTrackVector();
    ConnectTracks(list, trackDocuments, tracks, index);
    sequence->SetCDTrackVector(list);
}

void CDDocument::MoveCDTracksFromAction(const TrackVector& tracks, int index, TrackDocumentMap& previousMap,
                                        TrackVector& previousTracks)
{
    // Tracks whose source went away lose it here and stay where they are.
    TrackVector kept;
    for (const auto& track : tracks) {
        // A track the map does not know is skipped: it has no source to check and does not take
        // part in the move.
        const auto entry = impl_->mTrackDocuments.find(track);
        if (entry == impl_->mTrackDocuments.end())
            continue;
        // A counted copy and not a reference into the map, because RemoveCDTrack below may erase
        // the entry.
        const DocumentPtr document = entry->second;
        bool keep = document && DocumentUtils::HasDocument(document);
        if (keep && track->GetSourceMarker()) {
            const auto markers = document->GetMarkerContainer();
            // A marker track needs its marker to be still in the document. When the document has
            // no marker container there is nothing to check against, and the track is kept.
            keep = !markers || markers->HasMarker(track->GetSourceMarker());
        }
        if (keep)
            kept.push_back(track);
        else
            RemoveCDTrack(track);
    }
    // Taken after the sources that went away were dropped, so the saved map has no entries for
    // them, and before the list is reordered. It is also filled when no track is left to move.
    TakeSnapshot(previousMap, previousTracks);
    const auto sequence = Sequence();
    if (kept.empty() || !sequence)
        return;
    TrackVector list = sequence->GetCDTrackVector();
    // The moved tracks come out first, so `index` counts positions in the list without them.
    // Moving A to index 2 in A B C D leaves B C D and then gives B C A D.
    std::erase_if(list, [&](const TrackPtr& t) { return std::find(kept.begin(), kept.end(), t) != kept.end(); });
    // A negative index, or one past the end of the shortened list, puts the tracks at the end.
    // They go in as one block in the order the caller gave, which need not be their disc order.
    const size_t at = index < 0 ? list.size() : std::min(size_t(index), list.size());
    list.insert(list.begin() + at, kept.begin(), kept.end());
    sequence->SetCDTrackVector(list);
}

void CDDocument::PopTracksFromAction(const TrackVector& tracks, TrackDocumentMap& previousMap,
                                     TrackVector& previousTracks)
{
    TakeSnapshot(previousMap, previousTracks);
    const auto sequence = Sequence();
    if (!sequence)
        return;
    TrackVector list = sequence->GetCDTrackVector();
    // The list and the map are cleared track by track, and a source is let go with its last track.
    // A track given twice does no harm: the second time there is nothing left to erase in either.
    for (const auto& track : tracks) {
        std::erase(list, track);
        RemoveCDTrack(track);
    }
    sequence->SetCDTrackVector(list);
}

void CDDocument::DropAllSources()
{
    impl_->mTrackDocuments.clear();
    // A copy of the list, so that the loop does not depend on the document's own list staying
    // unchanged while documents are disconnected. The references themselves go last, in one call.
    const DocumentList documents = GetReferencedDocuments();
    for (const auto& document : documents)
        DisconnectFromDocument(document);
    RemoveAllReferencedDocuments();
}

void CDDocument::PopAllTracksFromAction(TrackDocumentMap& previousMap, TrackVector& previousTracks)
{
    // Must come before DropAllSources, which empties the map; a snapshot taken later would have no
    // sources to restore.
    TakeSnapshot(previousMap, previousTracks);
    DropAllSources();
    if (const auto sequence = Sequence())
        sequence->RemoveAllCDTracks();
}

void CDDocument::PushTracks(const TrackDocumentMap& trackDocuments, const TrackVector& tracks)
{
    // The undo side of the track-list hooks. The old links are dropped completely and made again
    // from the given map, so no connection is left from a track that is not in the snapshot.
    DropAllSources();
    const auto sequence = Sequence();
    if (!sequence)
        return;
    TrackVector list;
    // Appending to an empty list with index -1 restores the snapshot's order. The tracks pass
    // through ValidateTrack again, so one that is refused now does not come back.
    ConnectTracks(list, trackDocuments, tracks, -1);
    sequence->SetCDTrackVector(list);
}

bool CDDocument::RemoveCDTrack(TrackPtr track)
{
    // Removes the track's source, not the track: the sequence still lists it until the caller sets
    // a new list. False is returned for a null track alone; a track without an entry gives true,
    // as there is nothing to undo.
    if (!track)
        return false;
    auto& map = impl_->mTrackDocuments;
    const auto entry = map.find(track);
    if (entry == map.end())
        return true;
    // Held in a local because the entry is erased next, while the document is still needed for the
    // search and the disconnect.
    const DocumentPtr document = entry->second;
    map.erase(entry);
    // Searched after the erase, so the track does not count as a user of its own source. With two
    // tracks from one file, removing the first leaves the file connected and removing the second
    // disconnects it.
    const bool stillUsed = std::any_of(map.begin(), map.end(), [&](const auto& e) { return e.second == document; });
    if (!stillUsed) {
        DisconnectFromDocument(document);
        DocumentReferrer::RemoveReferencedDocument(document);
    }
    return true;
}

// ---- the layout file

zvcore::UTF16String CDDocument::LayoutFilePath(const zvcore::UTF16String& path)
{
    // An empty result means the path cannot be used. "/a/Disc" becomes "/a/Disc.hvcd",
    // "/a/Disc.HVCD" is returned unchanged, and "/a/Disc.wav" is refused.
    if (path.empty() || path.back() == u'/')
        return {};
    const zvcore::filesupport::File file(path);
    const zvcore::UTF16String name = file.GetName();
    if (name.empty() || name == u"." || name == u"..")
        return {};
    const zvcore::UTF16String extension = file.GetExtension(false);
    if (extension.empty())
        return path + u"." + kCDLayout_Extension;
    // Opening finds a layout by its extension in any case; any other extension would not open.
    return zvcore::utility::UpperCase(extension) == zvcore::utility::UpperCase(kCDLayout_Extension) ? path : zvcore::UTF16String();
}

boost::intrusive_ptr<hbe::AsyncOperation> CDDocument::StartSaveTo(const zvcore::UTF16String& path, bool autoSave)
{
    // An auto-save writes to exactly the path it was given, whatever its extension; a path for a
    // real save must pass LayoutFilePath. Null is returned, and nothing started, when the path is
    // refused or there is no asset.
    const zvcore::UTF16String target = autoSave ? path : LayoutFilePath(path);
    if (target.empty() || !GetAsset())
        return nullptr;
    // The record is built here, before the operation starts, and holds copies of the texts and
    // numbers. Edits made while the file is being written therefore do not reach it.
    const auto operation = CDLayoutSerializer::Instance().CreateExportOperation(target, CreateLayoutInfo(false), this,
                                                                                autoSave);
    StartContainerAsyncOperation(operation);
    return operation;
}

void CDDocument::DoSave()
{
    const auto asset = GetAsset();
    const auto specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    // A document without a specifier has no path to write to, so nothing is started.
    if (specifier)
        StartSaveTo(specifier->GetPath(), false);
}

// ---- lookups and the layout record

void CDDocument::SetOfflineTracks(std::vector<OfflineTrack> tracks)
{
    // In their order among the other tracks: the merge of a save walks them once.
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const OfflineTrack& a, const OfflineTrack& b) { return a.position < b.position; });
    // CreateLayoutInfo relies on this order when it adds the count of tracks already inserted to
    // each position. The sort is stable so that tracks with the same position keep the order they
    // were given in.
    impl_->mOfflineTracks = std::move(tracks);
}

const std::vector<CDDocument::OfflineTrack>& CDDocument::GetOfflineTracks() const { return impl_->mOfflineTracks; }

CDDocument::TrackVector CDDocument::GetCDTracksForDocument(DocumentPtr document) const
{
    TrackVector tracks;
    if (!document)
        return tracks;
    // The result follows the order of the map's keys, not the order on the disc; a caller that
    // needs disc order has to sort it.
    for (const auto& [track, source] : impl_->mTrackDocuments)
        if (source == document)
            tracks.push_back(track);
    return tracks;
}

CDDocument::DocumentPtr CDDocument::GetDocumentForCDTrack(TrackPtr track) const
{
    const auto entry = impl_->mTrackDocuments.find(track);
    return entry == impl_->mTrackDocuments.end() ? nullptr : entry->second;
}

boost::intrusive_ptr<cdlayout::CDLayoutInfo> CDDocument::CreateLayoutInfo(bool includeDocumentIDs)
{
    boost::intrusive_ptr<cdlayout::CDLayoutInfo> info(new cdlayout::CDLayoutInfo);
    const auto sequence = Sequence();
    if (!sequence)
        return info;
    // Indexed by CDTextID, so the order of the pointers must match the order of the ids; swapping
    // two would write one item's text into another.
    zvcore::UTF16String* const disc[hbe::kCDTextItemCount] = {&info->mcn,      &info->title,    &info->artist,
                                                              &info->songwriter, &info->composer, &info->arranger,
                                                              &info->message,  &info->isrc,     &info->genre};
    for (int id = 0; id < hbe::kCDTextItemCount; ++id)
        *disc[id] = sequence->GetDiscProperty(hbe::CDTextID(id));
    info->genreCode = sequence->GetDiscGenreCode();

    // File numbers follow first use in disc order.
    std::map<DocumentPtr, uint32_t> numbers;
    for (auto it = sequence->CDTrackBegin(); it != sequence->CDTrackEnd(); ++it) {
        const TrackPtr& track = *it;
        const DocumentPtr document = GetDocumentForCDTrack(track);
        if (!document)
            continue;
        // The size is read before the entry goes in, so numbers start at 0, and emplace leaves an
        // existing number alone. Tracks from A, B, A get file numbers 0, 1, 0.
        const auto number = numbers.emplace(document, uint32_t(numbers.size())).first->second;
        boost::intrusive_ptr<cdlayout::CDTrackInfo> t(new cdlayout::CDTrackInfo);
        t->index = uint32_t(sequence->GetTrackNumberFromCDTrack(track));
        t->fileID = number;
        // Slot 0 is null because a track has no catalogue number, and the loop below starts at 1
        // so that it is never written through.
        zvcore::UTF16String* const text[hbe::kCDTextItemCount] = {nullptr,     &t->title,    &t->artist,
                                                                  &t->songwriter, &t->composer, &t->arranger,
                                                                  &t->message, &t->isrc,     &t->genre};
        for (int id = 1; id < hbe::kCDTextItemCount; ++id)
            *text[id] = track->GetProperty(hbe::CDTextID(id));
        t->genreCode = track->GetGenreCode();
        t->pause = track->GetPause();
        t->sourceInPoint = track->GetStart();
        t->sourceOutPoint = track->GetLength();
        if (const auto marker = track->GetSourceMarker())
            t->sourceMarker = marker->GetName();
        info->tracks.push_back(t);
    }
    // The tracks whose file is missing go back in their places, each file once after the others
    // (its relative path leading where the one it was read with led); the tracks are numbered
    // again in the merged order.
    std::map<const cdlayout::WaveFileInfo*, boost::intrusive_ptr<cdlayout::WaveFileInfo>> offlineFiles;
    size_t inserted = 0;
    for (const OfflineTrack& offline : impl_->mOfflineTracks) {
        if (!offline.track || !offline.file)
            continue;
        // Keyed by the record's address, so tracks that share a missing file share one new entry.
        // The lookup itself adds an empty entry the first time, which the number given below takes
        // into account.
        boost::intrusive_ptr<cdlayout::WaveFileInfo>& file = offlineFiles[offline.file.get()];
        if (!file) {
            file = new cdlayout::WaveFileInfo;
            // Continues after the connected files. The new entry is already counted, hence the
            // minus one: with two connected files the first missing one gets 2 + 1 - 1 = 2, the
            // next 3.
            file->id = uint32_t(numbers.size() + offlineFiles.size() - 1);
            file->absolutePath = offline.file->absolutePath;
            file->duration = offline.file->duration;
            file->mediaHandler = offline.file->mediaHandler;
            file->relativeTarget = offline.expectedPath;
        }
        const cdlayout::CDTrackInfo& kept = *offline.track;
        boost::intrusive_ptr<cdlayout::CDTrackInfo> t(new cdlayout::CDTrackInfo);
        t->fileID = file->id;
        t->sourceInPoint = kept.sourceInPoint;
        t->sourceOutPoint = kept.sourceOutPoint;
        t->pause = kept.pause;
        t->sourceMarker = kept.sourceMarker;
        t->title = kept.title;
        t->artist = kept.artist;
        t->songwriter = kept.songwriter;
        t->composer = kept.composer;
        t->arranger = kept.arranger;
        t->message = kept.message;
        t->isrc = kept.isrc;
        t->genre = kept.genre;
        t->genreCode = kept.genreCode;
        // Positions count the other tracks alone, so those already inserted are added. With A B on
        // the disc and X and Y both at position 1, X goes to 1 and Y to 1 + 1 = 2, giving A X Y B.
        // If tracks were removed since, the minimum puts the missing one at the end.
        const size_t at = std::min(offline.position + inserted, info->tracks.size());
        info->tracks.insert(info->tracks.begin() + std::ptrdiff_t(at), t);
        ++inserted;
    }
    // Inserting shifts the tracks behind it, so the numbers taken from the sequence no longer fit.
    // Without insertions they are left as they are.
    if (inserted > 0)
        for (size_t i = 0; i < info->tracks.size(); ++i)
            info->tracks[i]->index = uint32_t(i + 1);
    std::vector<boost::intrusive_ptr<cdlayout::WaveFileInfo>> offlineInOrder;
    for (const auto& [kept, file] : offlineFiles)
        offlineInOrder.push_back(file);
    // The map is ordered by address, which differs from run to run; sorting by number brings back
    // the order of first use.
    std::sort(offlineInOrder.begin(), offlineInOrder.end(), [](const auto& x, const auto& y) { return x->id < y->id; });
    // This map too is ordered by address, so the file entries need not come in rising number.
    // Tracks name a file by its id and not by its place in the list.
    for (const auto& [document, number] : numbers) {
        const auto wave = boost::dynamic_pointer_cast<WaveDocument>(document);
        const auto asset = wave ? wave->GetWaveAsset() : nullptr;
        const auto specifier = asset ? asset->GetAssetSpecifier() : nullptr;
        if (!specifier)
            continue;
        boost::intrusive_ptr<cdlayout::WaveFileInfo> file(new cdlayout::WaveFileInfo);
        file->id = number;
        file->absolutePath = specifier->GetPath();
        file->duration = asset->GetDuration();
        if (specifier->GetPlioxHandlerID().handlerID != zvcore::utility::Guid())
            file->mediaHandler = specifier->GetPlioxHandlerID().handlerID;
        if (includeDocumentIDs)
            file->uniqueDocID = document->GetUniqueDocID();
        info->files.push_back(file);
    }
    info->files.insert(info->files.end(), offlineInOrder.begin(), offlineInOrder.end());
    return info;
}

} // namespace app
