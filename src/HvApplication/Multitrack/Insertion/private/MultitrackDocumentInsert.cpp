// MultitrackDocument: what the insertion of media relies on: which offered documents become clips,
// where a waveform document lands (its range at the session's rate, the broadcast-wave time, the
// time selection), the video reference clip, the snapshot of old clips new ones may crossfade
// with, and posting one document's insertion.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "Asset/VideoAsset.h"
#include "Asset/WaveAsset.h"
#include "Constants/PreferenceSections.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Document/VideoDocument.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Multitrack/Clips/private/DragFadeState.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Insertion/private/InsertionMath.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ClipContainer.h"
#include "hbe/ClipMove.h"
#include "hbe/MediaReader.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoFormat.h"
#include "hbe/XmpMetadata.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

/// The waveform document the video document was made beside, when it is open.
boost::intrusive_ptr<Document> LinkedAudioOf(const Document& document)
{
    const auto* video = dynamic_cast<const VideoDocument*>(&document);
    if (!video)
        return nullptr;
    // The ID may match nothing that is open, or a document of another kind; both give null, so a
    // non-null result is known to be a WaveDocument.
    const boost::intrusive_ptr<Document> found = DocumentManager::Get().FindDocumentFromUniqueID(video->GetLinkedWaveDocID());
    return dynamic_cast<WaveDocument*>(found.get()) ? found : nullptr;
}

} // namespace

// The result is ordered: the video taken as reference, then its linked audio if that was offered
// too, then the rest as offered. With A, V, L and B offered, L being V's linked audio, the list
// becomes V, L, A, B. The two lists must be separate objects, because the output is cleared before
// the input is read.
void MultitrackDocument::GetInsertableDocuments(const DocumentList& offered, DocumentList& insertable) const
{
    insertable.clear();
    const bool hasReferenceVideo = GetReferenceVideoClip() != nullptr;
    bool videoTaken = false;
    boost::intrusive_ptr<Document> linkedAudio;
    DocumentList others;
    for (const boost::intrusive_ptr<Document>& document : offered) {
        if (!document)
            continue;
        const zvcore::utility::Guid& type = document->GetType();
        if (type == kVideoDocumentID && !videoTaken && !hasReferenceVideo) {
            hbe::VideoFormat format;
            if (const boost::intrusive_ptr<Asset> asset = document->GetAsset())
                asset->GetVideoFormat(format);
            // A video document without a picture is dropped but does not use up the place:
            // videoTaken stays false, so a later one can still become the reference.
            if (format.HasVideo()) {
                insertable.push_back(document);
                videoTaken = true;
                linkedAudio = LinkedAudioOf(*document);
            }
            continue;
        }
        if (type == kMultitrackDocumentID || type == kCDDocumentID)
            continue;
        // A waveform document is left out when WhyRateCannotConform gives a reason, which is any
        // text that is not empty.
        if (dynamic_cast<const WaveDocument*>(document.get()) &&
            !WhyRateCannotConform(document->GetAudioSampleRate()).empty())
            continue;
        others.push_back(document);
    }
    // Searching the filtered list means the linked audio is never pulled in unasked, nor let past
    // the rate test above; being open is not enough.
    if (linkedAudio && std::find(others.begin(), others.end(), linkedAudio) != others.end())
        insertable.push_back(linkedAudio);
    // Linked audio offered twice still comes out once, as every occurrence is skipped here. Other
    // documents offered twice stay twice.
    for (const boost::intrusive_ptr<Document>& document : others)
        if (document != linkedAudio)
            insertable.push_back(document);
}

// Works on its arguments in place: start and length come in as samples of the file and, when a
// conformed copy is used, leave as samples of the session. The time is changed only by the time
// reference or the selection at the end.
void MultitrackDocument::GetInfoForInsertedDoc(const boost::intrusive_ptr<WaveDocument>& document,
                                               boost::intrusive_ptr<WaveDocument>& conformed, int64_t& time,
                                               int64_t& start, int64_t& length, bool useSelection, bool useTimeReference)
{
    boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
    boost::rational<int64_t> ratio(1, 1);
    // A script may ask for a range before the file's start: it starts at the file's start.
    start = std::max<int64_t>(start, 0);
    length = std::max<int64_t>(length, 0);
    if (asset) {
        int64_t total = std::max<int64_t>(asset->GetConformingDuration(), 0);
        // Cutting to the file's duration before scaling turns a huge to-the-end length into a real
        // one, which can then be scaled without saturating.
        length = std::min(length, total);
        const boost::intrusive_ptr<hbe::AudioSourceSequence> source = asset->GetAudioSourceSequence(false);
        // Without a source, or while the asset is still decompressing, no copy is made and the
        // ratio stays 1, so the range remains in the file's own samples.
        if (source && !asset->IsDecompressing()) {
            // A copy at the session's rate; none when the rates agree.
            if (!conformed)
                conformed = CreateConformedDocument(document, time);
            // A copy the caller passed in is used as it is; one made here goes back through the
            // same reference. If there is still none, the original asset and unscaled values are
            // kept.
            const boost::intrusive_ptr<WaveAsset> conformedAsset = conformed ? conformed->GetWaveAsset() : nullptr;
            if (conformedAsset) {
                // From here on the asset is the copy, so the time reference further down is read
                // from the copy's metadata.
                asset = conformedAsset;
                const int fileRate = source->GetAudioFormat().GetSampleRate();
                const int sessionRate = GetAudioSampleRate();
                if (fileRate != sessionRate && fileRate != 0 && sessionRate > 0) {
                    // For a 44100 Hz file in a 48000 Hz session this reduces to 160/147, so a
                    // start of 44100 becomes 44100 / 147 × 160 = 48000.
                    ratio = boost::rational<int64_t>(sessionRate, fileRate);
                    // A start that does not fit saturates and restarts at 0 below.
                    if (!utility::ScaleByRatio(start, ratio))
                        start = INT64_MAX;
                    if (!utility::ScaleByRatio(length, ratio))
                        length = INT64_MAX;
                    if (!utility::ScaleByRatio(total, ratio))
                        total = INT64_MAX;
                }
            }
        }
        // A start at or past the end falls back to the beginning. With a total of 1000, a start of
        // 1000 becomes 0, while a start of 900 stays and cuts a length of 500 to 100.
        if (total <= start)
            start = 0;
        length = std::min(length, total - start);
    }
    // The time reference takes precedence over the selection. If it is asked for but cannot be
    // used, the time stays as passed in and the selection is not tried.
    if (useTimeReference) {
        int64_t referenceTime = time;
        if (GetWaveAssetBwfInsertTime(asset, referenceTime, start, length, ratio))
            time = referenceTime;
    } else if (useSelection && GetSelectionLength() != 0) {
        // The selection can shorten the clip but never lengthen it. A length of 100000 with 48000
        // samples selected from 96000 gives 48000 samples placed at 96000.
        length = std::min(length, GetSelectionLength());
        time = GetSelectionLeft();
    }
}

// Turns the stored broadcast-wave offset into a session position: offset × ratio, less the
// session's SMPTE start, plus the start within the file. An offset of 480000 at ratio 1, an SMPTE
// start of 96000 and a start of 4800 give 388800. On every false return the time is left
// untouched.
bool MultitrackDocument::GetWaveAssetBwfInsertTime(const boost::intrusive_ptr<WaveAsset>& asset, int64_t& time,
                                                   int64_t start, int64_t length,
                                                   const boost::rational<int64_t>& ratio) const
{
    const boost::intrusive_ptr<Metadata> metadata = asset ? asset->GetMetadata() : nullptr;
    const boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata ? metadata->GetXmpMetadata() : nullptr;
    int64_t offset = 0;
    if (!xmp || !xmp->GetBwfTimeOffset(offset) || offset < 0)
        return false;
    // The offset is brought to the same rate as start and length, which the caller has already
    // scaled by this ratio; otherwise the sum below would mix two rates.
    if (!utility::ScaleByRatio(offset, ratio))
        return false;
    const int64_t smpteStart = GetSMPTEStart();
    // Material stamped earlier than the session's start is placed from 0 instead of at a negative
    // time.
    offset = smpteStart > offset ? 0 : offset - smpteStart;
    // 128 bits: a damaged reference or the to-the-end length must not wrap around.
    if (static_cast<__int128>(length) + offset >= INT64_MAX)
        return false;
    const __int128 result = static_cast<__int128>(offset) + start;
    if (result > INT64_MAX || result < 0)
        return false;
    time = static_cast<int64_t>(result);
    return true;
}

// Only builds the action that adds the reference track together with its clip; posting is left to
// the caller. Null means there is no document, sequence, editor or video asset, or that the clip
// would not fit on the timeline.
MultitrackDocument::ActionPtr MultitrackDocument::CreateInsertVideoAction(const boost::intrusive_ptr<Document>& document,
                                                                        int64_t time)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!document || !sequence)
        return nullptr;
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(sequence);
    const boost::intrusive_ptr<Asset> asset = document->GetAsset();
    auto* videoAsset = dynamic_cast<VideoAsset*>(asset.get());
    if (!editor || !videoAsset)
        return nullptr;
    hbe::VideoFormat format;
    videoAsset->GetVideoFormat(format);
    const boost::intrusive_ptr<hbe::MediaReader> reader = videoAsset->GetReader();
    const boost::rational<int64_t> frameRate = format.GetFrameRate();
    // A missing reader or a negative count yields 0 frames, and so a clip of length 0 rather than
    // a failure.
    const int64_t frames = reader ? std::max(reader->GetVideoFrameCount(), 0) : 0;
    const int64_t rate = GetAudioSampleRate();
    // Frames / frame rate × rate, exact and truncated; 0 for a frame rate of 0.
    __int128 length = 0;
    // Multiplying first keeps the fraction of rates such as 30000/1001: 100 frames at 48000 Hz
    // give 100 × 1001 × 48000 / 30000 = 160160 samples.
    if (frameRate.numerator() > 0)
        length = static_cast<__int128>(frames) * frameRate.denominator() * rate / frameRate.numerator();
    // Comparing against the room left after the time avoids forming a sum that could overflow, and
    // makes the narrowing of the length below lossless.
    if (time < 0 || length > static_cast<__int128>(INT64_MAX) - time)
        return nullptr;
    const boost::intrusive_ptr<hbe::VideoClipTrack> track =
        hbe::VideoClipTrack::Create(format, int(rate), GetLocString("$$$/app/MultitrackDocument/VideoReference=Video Reference"));
    const boost::intrusive_ptr<hbe::VideoClip> clip =
        hbe::VideoClip::CreateClip(time, time + static_cast<int64_t>(length), 0, format, rate, reader);
    clip->SetName(videoAsset->GetDisplayName(false));
    clip->SetHue(-1.0);
    return editor->CreateAddVideoReferenceClipAction(track, clip);
}

// Records the clips already on the tracks and returns the z-order for the first new one, which is
// at least 1 even in an empty session. It has to run before the new clips are added, or they would
// count as old ones. Entries are added to the map without clearing it.
int MultitrackDocument::BeginClipAdd(TrackClipMoves& existing)
{
    std::vector<TrackPtr> tracks;
    GetClipTracks(tracks, true);
    int largest = 0;
    for (const TrackPtr& track : tracks) {
        // Taken before the container test, so a track that is skipped below still raises the
        // z-order.
        largest = std::max(largest, GetTrackMaxZOrder(track));
        const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get());
        if (!container)
            continue;
        for (auto clip = container->ClipBegin(); clip != container->ClipEnd(); ++clip) {
            const auto* audio = dynamic_cast<const hbe::AudioClip*>(clip->get());
            // A clip armed for recording is kept out of the snapshot.
            if (audio && audio->IsArmedForRecord())
                continue;
            existing.emplace(track, new hbe::ClipMove(*clip, track));
        }
    }
    RefreshGestureFadeValues();
    return largest + 1;
}

// The narrower variant for when the new positions are known: it records only clips around the
// spans to be covered, not the whole session, and returns no z-order.
void MultitrackDocument::BeginClipAdd(const ClipMoveList& adding, TrackClipMoves& existing)
{
    // Spans are grouped by track so that each track is searched once for all of them: three clips
    // going to one track make one search with three spans. Moves that are null or have no target
    // track are passed over.
    std::map<TrackPtr, std::vector<std::pair<int64_t, int64_t>>> spans;
    for (const boost::intrusive_ptr<hbe::ClipMove>& move : adding)
        if (move && move->newTrack)
            spans[move->newTrack].emplace_back(move->newStartTime, move->newEndTime);
    std::vector<hbe::Clip*> window;
    for (const auto& [track, covered] : spans) {
        const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get());
        if (!container)
            continue;
        // The vector is shared by all rounds of the loop, so this depends on the call replacing
        // its contents; leftovers would be recorded under the wrong track.
        ClipsAroundSpans(*container, covered, window);
        for (hbe::Clip* clip : window) {
            const auto* audio = dynamic_cast<const hbe::AudioClip*>(clip);
            if (audio && audio->IsArmedForRecord())
                continue;
            existing.emplace(track, new hbe::ClipMove(ClipPtr(clip), track));
        }
    }
    RefreshGestureFadeValues();
}

// The order of steps matters: the before restorer and the first clip list are made while the
// session is unchanged, and the after restorer only once the new clips are selected.
void MultitrackDocument::ExecuteActionForInsertDocument(const boost::intrusive_ptr<Document>& document,
                                                        const boost::intrusive_ptr<zvundo::MultiAction>& action)
{
    if (!action)
        return;
    // Building a pointer from this works because an intrusive pointer uses the count kept in the
    // object itself.
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    action->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    const ClipList before = GetClipsForDocument(document);
    if (const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer())
        undoer->PostAction(action);
    ClipList added;
    // New clips are found by comparison, since posting does not report them here. If the document
    // had two clips and now has three, only the third is selected.
    for (const ClipPtr& clip : GetClipsForDocument(document))
        if (std::find(before.begin(), before.end(), clip) == before.end())
            added.push_back(clip);
    mClipSelectionManager->ReplaceSelection(added, true);
    // The action is already posted at this point; the restorer is attached to that same shared
    // object.
    action->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
}

} // namespace app
