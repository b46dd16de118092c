// Copy and cut: the selected audio with its markers and playlist items on the active audio
// clipboard, and for a cut the deletion of what was copied.
#include <map>
#include <optional>
#include <utility>

#include "Asset/AudioAndMetadataClipboardInfo.h"
#include "Asset/ClipboardManager.h"
#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Preferences/ApplicationSettings.h"
#include "SelectionTarget.h"
#include "SpectralEdits.h"
#include "TimeEditMarkers.h"
#include "Wave/AudioSourceSequenceEditor.h"
#include "Wave/WaveDocument.h"
#include "WaveDocumentImpl.h"
#include "WaveEditSupport.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/CopyRenderOperation.h"
#include "hbe/MarkerContainer.h"
#include "hbe/PlayList.h"
#include "hbe/XmpMetadata.h"
#include "zvundo/Action.h"

namespace app {

namespace {

using AudioClipboard = ClipboardTemplate<AudioAndMetadataClipboardInfo>;
using MarkerPtr = boost::intrusive_ptr<hbe::Marker>;

// Renders the selection with a CopyRenderOperation and, once that job ends, packs its result into
// one clipboard item. Copy and Cut share ExtractCopyToClipboard; a cut then removes the same
// range, by an edit action for full frequencies or by a second asynchronous job for a spectral
// selection. The band is captured as the job starts and travels in the completion lambda, while
// range and channels are read back from the operation. The marker preference counts as on unless
// the settings say otherwise.
bool IncludeMarkersInCutCopy()
{
    bool include = true;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsData, kPref_Data_IncludeMarkersInCutCopy, include,
                                              ApplicationSettings::ApplicationSettingsFile);
    return include;
}

/// Copies of the markers in [start, start + length), ranges clipped to it (a point at its end
/// counts, a range covering all of it does not), and new playlist items playing the copies.
void CopyMarkersOfRange(Metadata* metadata, int64_t start, int64_t length, AudioAndMetadataClipboardInfo& item)
{
    // Emptied first, so that an early return leaves no markers or playlist items from before.
    item.markers.clear();
    item.playListItems.clear();
    const boost::intrusive_ptr<hbe::MarkerContainer> container = metadata ? metadata->GetMarkerContainer() : nullptr;
    if (!container)
        return;
    const int64_t end = start + length;
    // The source marker, by address, to its source and its copy.
    std::map<const hbe::Marker*, std::pair<MarkerPtr, MarkerPtr>> copies;
    // The extra sample lets the search find a point lying exactly at the end. For start 100 and
    // length 50 the end is 150: a point at 150 is copied, while a range beginning at 150 is found
    // too but dropped below.
    for (const MarkerPtr& candidate : container->FindMarkersThatOverlapRange(start, end + 1)) {
        const int64_t s = candidate->GetStart();
        const int64_t l = candidate->GetLength();
        const int64_t e = s + l;
        MarkerPtr copy;
        if (l == 0) {
            copy = candidate->Clone();
        } else if (s < start && e >= end) {
            // With the range 100 to 150, a marker from 80 to 200 is skipped, and so is one from 80
            // to 150, since reaching the end is enough.
            continue;
        } else if (s < start) {
            copy = candidate->Clone();
            // Cuts off the part before the range: a marker at 80 with length 40 becomes one at 100
            // with length 20. The clone is changed, not the document's marker.
            copy->SetStartAndLength(start, e - start, false);
        } else if (e < end) {
            copy = candidate->Clone();
        } else {
            // The marker starts inside and reaches or passes the end. One at 140 with length 30 is
            // cut to length 10 for an end of 150; one starting at the end would have nothing left.
            if (end - s < 1)
                continue;
            copy = candidate->Clone();
            copy->SetStartAndLength(s, end - s, false);
        }
        item.markers.push_back(copy);
        // Playlist items point at source markers, so the copy is filed under its source's address
        // for the lookup below. The positions are still those of the document; the caller shifts
        // them.
        copies.emplace(candidate.get(), std::make_pair(candidate, copy));
    }
    if (copies.empty())
        return;
    hbe::MarkerList sources;
    for (const auto& entry : copies)
        sources.push_back(entry.second.first);
    for (const boost::intrusive_ptr<hbe::PlayListItem>& playListItem :
         metadata->GetPlayList().FindPlayListItemsFromMarkers(sources)) {
        const auto found = copies.find(playListItem->GetMarker().get());
        // The new item refers to the copied marker and keeps the loop count, so the clipboard does
        // not lean on the document's own marker.
        if (found != copies.end())
            item.playListItems.push_back(new hbe::PlayListItem(found->second.second, playListItem->GetNumLoops()));
    }
}

} // namespace

// Returns null when there is no target to copy. An empty selection takes the whole file here,
// whereas for a cut it ends the command.
boost::intrusive_ptr<hbe::AsyncOperation> WaveDocument::CreateCopyOperation()
{
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::SelectsWholeFile, ActionRegion::Untouched);
    if (!target)
        return nullptr;
    const auto& [sequence, start, length, group] = *target;
    const bool spectral = !IsFullFrequencySelection();
    // Refreshed before the operation is built. Copy captures the band only after this method
    // returns, so the capture also comes after the refresh.
    if (spectral)
        RefreshSpectralBitMask(*this);
    return new hbe::CopyRenderOperation(GetLocString("$$$/app/WaveDocument/CopyProgress=Copying..."),
                                        GetLocString("$$$/app/WaveDocument/CopyDescription=Copy"), sequence, group,
                                        start, length, spectral);
}

void WaveDocument::Copy()
{
    // A copy changes nothing of the document: no action region, no history entry.
    if (const AsyncOperationPtr operation = CreateCopyOperation())
        StartAsyncOperation(operation,
                            [this, band = CaptureCopiedBand(*this)](AsyncOperationPtr op) {
                                ExtractCopyToClipboard(op, band);
                            },
                            50);
}

// For callers that carry no band: it is taken from the document as it stands now, not as it stood
// when the job began.
bool WaveDocument::ExtractDataFromCopyOperationToClipboard(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    return ExtractCopyToClipboard(operation, CaptureCopiedBand(*this));
}

bool WaveDocument::ExtractCopyToClipboard(const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                                          const CopiedBand& band)
{
    // A cancelled copy passes only if the user's preference keeps partial data, as
    // CheckAsyncOperationResult decides.
    if (!operation || !CheckAsyncOperationResult(operation, true))
        return false;
    auto* copy = dynamic_cast<hbe::CopyRenderOperation*>(operation.get());
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!copy || !sequence)
        return false;
    AudioAndMetadataClipboardInfo item;
    copy->GetAudioData(item.audio);
    if (item.audio.empty())
        return false;
    for (auto& entry : item.audio)
        entry.second.SetSampleRate(sequence->GetSampleRate());
    auto* clipboard = dynamic_cast<AudioClipboard*>(ClipboardManager::Get().GetActiveAudioClipboard().get());
    // Up to here each failure returns before SetItem, so the clipboard keeps its former item.
    if (!clipboard)
        return false;

    // The range, channels and frequencies the copy rendered, whatever the selection has become
    // meanwhile.
    const int64_t start = copy->GetStart();
    const int64_t length = copy->GetFinalLength();
    const bool full = !band.spectral;
    const boost::intrusive_ptr<Metadata> metadata = impl_->waveAsset->GetMetadata();
    const boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata ? metadata->GetXmpMetadata() : nullptr;
    // Markers and the time offset go along only with full-frequency audio; a spectral copy carries
    // neither.
    if (full && IncludeMarkersInCutCopy()) {
        CopyMarkersOfRange(metadata.get(), start, length, item);
        // Positions become relative to the copied audio: a marker at 120 in a copy starting at 100
        // moves to 20.
        for (const MarkerPtr& marker : item.markers)
            marker->SetStartAndLength(marker->GetStart() - start, marker->GetLength(), false);
        int64_t offset = 0;
        if (xmp && xmp->GetBwfTimeOffset(offset)) {
            item.hasBwfOffset = true;
            // The copy begins later than the file, so its offset grows by the start: 48000 and a
            // start of 100 give 48100.
            item.bwfOffset = offset + start;
        }
    }
    // All three must hold: it starts at 0, spans the full duration and includes each channel. Only
    // such a copy, with all frequencies, takes the file's metadata along.
    const bool wholeFile =
        start == 0 && length == GetDuration() && item.audio.size() == size_t(sequence->GetChannelCount());
    if (xmp && wholeFile && full)
        item.xmp = xmp->Clone();
    item.spectral = band.spectral;
    item.frequencyLow = band.low;
    item.frequencyHigh = band.high;
    item.spectralBitMask = band.mask;
    item.sampleType = sequence->GetAudioFormat().GetSampleType();
    // The item is handed over complete and in one step, after the last check that can fail.
    clipboard->SetItem(std::move(item));
    return true;
}

void WaveDocument::OnCopyProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    ExtractDataFromCopyOperationToClipboard(std::move(operation));
}

void WaveDocument::Cut()
{
    // An empty selection cuts nothing, and unlike a copy this sets the action region, because the
    // document is about to change.
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::Ends, ActionRegion::Set);
    if (!target)
        return;
    const auto& [sequence, start, length, group] = *target;
    const bool spectral = !IsFullFrequencySelection();
    if (spectral)
        RefreshSpectralBitMask(*this);
    boost::intrusive_ptr<hbe::AsyncOperation> operation(new hbe::CopyRenderOperation(
        GetLocString("$$$/app/WaveDocument/CutProgress=Cutting..."),
        GetLocString("$$$/app/WaveDocument/CutDescription=Cut"), sequence, group, start, length, spectral));
    // The capture follows the refresh above, so the band belongs to the selection that is being
    // rendered.
    StartAsyncOperation(operation,
                        [this, band = CaptureCopiedBand(*this)](AsyncOperationPtr op) { CompleteCut(op, band); }, 50);
}

// As with the copy's counterpart, the band is the one in force at this call; Cut itself passes the
// band from the job's start.
void WaveDocument::OnCutProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    CompleteCut(operation, CaptureCopiedBand(*this));
}

void WaveDocument::CompleteCut(const boost::intrusive_ptr<hbe::AsyncOperation>& operation, const CopiedBand& band)
{
    // Checked here although the extraction checks too, because the extraction's result is ignored
    // below. A failed job must not lead to a deletion.
    if (!operation || !CheckAsyncOperationResult(operation, true))
        return;
    // The audio goes whether or not the clipboard took it.
    ExtractCopyToClipboard(operation, band);
    auto* copy = dynamic_cast<hbe::CopyRenderOperation*>(operation.get());
    if (!copy || !impl_->waveAsset)
        return;
    const int64_t length = copy->GetFinalLength();
    const SequencePtr sequence = impl_->waveAsset->GetAudioSourceSequence(false);
    // Nothing was rendered, so there is nothing to remove.
    if (length == 0 || !sequence)
        return;
    // What was copied goes: the copy's range and channels, not a selection changed meanwhile.
    const int64_t start = copy->GetStart();
    const ChannelGroup group = copy->GetChannelGroup();
    if (group.empty())
        return;
    if (band.spectral) {
        // The second step of a spectral cut: the copied frequencies are removed in place. The
        // removal reads the sequence's region when it is built: for that moment the sequence
        // holds the region the copy read, then its own again.
        const CopiedBand::Region now = CopiedBand::Region::Of(*sequence);
        band.region.HandTo(*sequence);
        const AsyncOperationPtr remove = CreateSpecEditOperation(
            *this, GetLocString("$$$/app/WaveDocument/SpecDeleteProgress=Deleting Spectral Selection..."),
            GetLocString("$$$/app/WaveDocument/SpecDeleteDescription=Delete Spectral Selection"), group, start, length,
            true, false);
        // Comes before the null test, so the sequence gets its own region back even if no removal
        // could be built.
        now.HandTo(*sequence);
        if (remove)
            StartAsyncOperation(remove, [this](AsyncOperationPtr op) { OnSpecCutProcessComplete(std::move(op)); }, 50);
        // Removing frequencies in place takes no time out of the file, so the marker action below
        // is not for this path.
        return;
    }
    const boost::intrusive_ptr<AudioSourceSequenceEditor> editor = AudioSourceSequenceEditor::Create(sequence);
    boost::intrusive_ptr<zvundo::Action> action = editor->CreateCutAction(group, start, length);
    // Markers belong to the whole timeline, so they are adjusted only when each channel loses the
    // range. In a stereo file a group of two joins the marker action and a group of one does not.
    // Joining makes audio and markers one edit, and the duration passed along is that from before
    // the cut.
    if (group.size() == size_t(sequence->GetChannelCount()))
        action = JoinMarkerAction(
            action, CreateDeleteTimeMarkerAction(*this, start, length, GetDuration(), AreMarkersLockedToTimeLine()));
    ExecuteEdit(action, start, 0);
}

} // namespace app
