// The edit commands that change the audio in place or change its length without a clipboard:
// silence, insert silence, invert, delete, crop and the multiple delete of a silence removal.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "SelectionTarget.h"
#include "SpectralEdits.h"
#include "TimeEditMarkers.h"
#include "Wave/AudioSourceSequenceEditor.h"
#include "Wave/MultipleDeleteAction.h"
#include "Wave/WaveDocument.h"
#include "WaveDocumentImpl.h"
#include "WaveEditSupport.h"
#include "hbe/AsyncSequenceRenderOperation.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/CopyRenderOperation.h"
#include "hbe/MarkerContainer.h"
#include "hbe/InsertSilenceRenderOperation.h"
#include "hbe/InvertRenderOperation.h"
#include "hbe/SilenceRenderOperation.h"
#include "zvaudiodsp/nosilence/SilenceParam.h"
#include "zvundo/Action.h"

namespace app {

namespace {

using ActionPtr = boost::intrusive_ptr<zvundo::Action>;

// Yields null when the document has no asset or the asset has no metadata. The callers below test
// for that and then make the audio edit without a marker action.
boost::intrusive_ptr<MetadataEditor> MetadataEditorOf(const WaveDocument& document)
{
    const boost::intrusive_ptr<WaveAsset> asset = document.GetWaveAsset();
    const boost::intrusive_ptr<Metadata> metadata = asset ? asset->GetMetadata() : nullptr;
    return metadata ? metadata->GetEditor() : nullptr;
}

/// The ranges to delete inside the file, in order, overlaps joined: each range is cut to
/// [0, duration) and empty ones are dropped.
std::vector<std::pair<int64_t, int64_t>> NormalizedRanges(const std::vector<dsp::nosilence::SilenceRange>& ranges,
                                                         int64_t duration)
{
    // Held as start and end while sorting and joining, because overlaps compare ends. The last
    // loop turns the second value into a length.
    std::vector<std::pair<int64_t, int64_t>> spans; // start, end
    for (const dsp::nosilence::SilenceRange& range : ranges) {
        const int64_t start = std::max<int64_t>(range.start, 0);
        // The comparison subtracts instead of adding, so a huge start or length cannot overflow.
        // With a duration of 1000, start 900 and length 200 give 900 < 800, which is false, so the
        // end becomes 1000. Start -50 and length 100 give the end 50, and the start was already
        // raised to 0.
        const int64_t end = range.length > 0 && range.start < duration - range.length ? range.start + range.length
                                                                                      : duration;
        // Drops what lies wholly outside the file: start 1200 in a file of 1000 gets the end 1000,
        // which is before its start. A zero or negative length was given the duration as its end
        // above, so the length has to be tested again here.
        if (range.length > 0 && start < end)
            spans.emplace_back(start, end);
    }
    // Pairs sort by start, then by end, so the joining loop needs to compare a span with the last
    // merged one and no other.
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int64_t, int64_t>> merged;
    for (const auto& span : spans) {
        // The test is strict: 100 to 200 and 200 to 300 merely touch and stay two spans, each
        // later getting its own margin. Taking the larger end matters for a span inside another:
        // 100 to 200 followed by 150 to 180 must still end at 200.
        if (!merged.empty() && span.first < merged.back().second)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    for (auto& span : merged)
        span.second -= span.first; // start, length
    return merged;
}

/// The margin in samples: rate × milliseconds / 1000, truncated; none for values that make no
/// sense as a margin.
int64_t MarginSamples(const dsp::nosilence::SilenceParam& ranges)
{
    // A rate of 44100 and 5 ms give 220.5, so 220 samples. The upper bound keeps the value well
    // inside 64 bits, where the cast is defined, and a NaN or infinite product gives 0.
    const double margin = double(ranges.sampleRate * ranges.marginMs) / 1000.0;
    return std::isfinite(margin) && margin > 0.0 && margin < 1e15 ? static_cast<int64_t>(margin) : 0;
}

} // namespace

// The common first half of the completions: it checks the operation and gathers what is needed to
// build an undo action. An empty result means there is nothing to edit, and the caller returns
// without touching the document.
std::optional<RenderedRange> TakeRenderedRange(WaveDocument& document,
                                               const boost::intrusive_ptr<hbe::AsyncOperation>& operation)
{
    const boost::intrusive_ptr<WaveAsset> asset = document.GetWaveAsset();
    if (!asset || !operation || !document.CheckAsyncOperationResult(operation, true))
        return std::nullopt;
    RenderedRange rendered;
    // A plain pointer into the operation, not a reference that owns it, so the result must not
    // outlive the operation passed in.
    rendered.render = dynamic_cast<hbe::AsyncSequenceRenderOperation*>(operation.get());
    if (!rendered.render)
        return std::nullopt;
    rendered.start = rendered.render->GetStart();
    // The length really rendered, which can be less than was asked for when a cancelled operation
    // keeps its partial audio. The edit has to be built over this length, not over the requested
    // one.
    rendered.length = rendered.render->GetFinalLength();
    // The sequence is fetched from the asset again at completion, so the action is built on what
    // the asset holds now and not on a pointer kept since the render began.
    rendered.sequence = asset->GetAudioSourceSequence(false);
    if (rendered.length == 0 || !rendered.sequence)
        return std::nullopt;
    rendered.editor = AudioSourceSequenceEditor::Create(rendered.sequence);
    if (!rendered.editor)
        return std::nullopt;
    // Fetched last, after the checks that can still end the edit.
    rendered.render->GetAudioData(rendered.audio);
    return rendered;
}

// Builds the undo action through a member function of the sequence editor, which is the one thing
// that differs between silence and invert. Another in-place edit can use it if its builder takes
// start, length and audio.
void CompleteInPlaceEdit(WaveDocument& document, const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                         BuildInPlace build, const zvcore::UTF16String& name)
{
    const std::optional<RenderedRange> rendered = TakeRenderedRange(document, operation);
    if (!rendered)
        return;
    const auto& [render, sequence, editor, start, length, audio] = *rendered;
    const ActionPtr action = ((*editor).*build)(start, length, audio);
    if (!name.empty())
        action->SetActionString(name);
    // The selection moves to the start of the edit but keeps its present length. After a partial
    // render it therefore still spans the range the user chose, not just the rendered part.
    document.ExecuteAction(action, start, document.GetSelectionLength(), kCTISync_Always, -1, -1);
}

// Builds the marker half of a delete. It must be called with the duration from before the delete,
// since the locked case counts back from the old end.
boost::intrusive_ptr<zvundo::Action> CreateDeleteTimeMarkerAction(WaveDocument& document, int64_t start,
                                                                  int64_t length, int64_t duration, bool locked)
{
    const boost::intrusive_ptr<MetadataEditor> editor = MetadataEditorOf(document);
    if (!editor)
        return nullptr;
    // Unlocked markers lose the time where the audio goes. Locked ones lose it at the end of the
    // file: deleting 100 samples at 300 from a file of 1000 passes 900 as the start, so markers
    // before 900 lie outside the deleted time.
    return editor->CreateDeleteTimeAction(locked ? duration - length : start, length, document.GetAudioSampleRate());
}

void WaveDocument::ExecuteEdit(boost::intrusive_ptr<zvundo::Action> action, int64_t left, int64_t length)
{
    ExecuteAction(std::move(action), left, length, kCTISync_Always, -1, -1);
}

// --- edits in place

void WaveDocument::Silence()
{
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::Ends, ActionRegion::Set);
    if (!target)
        return;
    const auto& [sequence, start, length, group] = *target;
    const zvcore::UTF16String progress = GetLocString("$$$/app/WaveDocument/SilenceProgress=Silencing...");
    const zvcore::UTF16String description = GetLocString("$$$/app/WaveDocument/SilenceDescription=Silence");
    // A limited frequency selection must not reach the plain silence operation below, which is
    // given no frequency limits and would take the whole band.
    if (!IsFullFrequencySelection()) {
        // Only the selected frequencies go: a spectral edit over the mask the sequence gets now.
        RefreshSpectralBitMask(*this);
        if (const AsyncOperationPtr operation =
                CreateSpecEditOperation(*this, progress, description, group, start, length, true, false))
            StartAsyncOperation(operation, [this](AsyncOperationPtr op) { OnSpecEditProcessComplete(std::move(op)); },
                                50);
        // Returns even when no spectral operation could be created. Falling through would silence
        // frequencies that are not selected.
        return;
    }
    boost::intrusive_ptr<hbe::AsyncOperation> operation(
        new hbe::SilenceRenderOperation(progress, description, sequence, group, start, length));
    // This call only starts the render. The undo action is made by OnSilenceProcessComplete when
    // the operation ends.
    StartAsyncOperation(operation, [this](AsyncOperationPtr op) { OnSilenceProcessComplete(std::move(op)); }, 50);
}

void WaveDocument::OnSilenceProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    CompleteInPlaceEdit(*this, operation, &AudioSourceSequenceEditor::CreateSilenceAction);
}

// With no selection the whole file is inverted, unlike Silence, which then does nothing. A
// frequency selection needs no separate path here: the operation is told of it by its last
// argument.
void WaveDocument::Invert()
{
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::SelectsWholeFile, ActionRegion::Set);
    if (!target)
        return;
    const auto& [sequence, start, length, group] = *target;
    boost::intrusive_ptr<hbe::AsyncOperation> operation(new hbe::InvertRenderOperation(
        GetLocString("$$$/app/WaveDocument/InvertProgress=Inverting..."),
        GetLocString("$$$/app/WaveDocument/InvertDescription=Invert"), sequence, group, start, length,
        !IsFullFrequencySelection()));
    StartAsyncOperation(operation, [this](AsyncOperationPtr op) { OnInvertProcessComplete(std::move(op)); }, 50);
}

void WaveDocument::OnInvertProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    CompleteInPlaceEdit(*this, operation, &AudioSourceSequenceEditor::CreateInvertAction);
}

// --- insert silence

void WaveDocument::InsertSilence(int64_t length)
{
    // A zero or negative length ends the command before the selection is looked at or an action
    // region is set.
    if (length <= 0)
        return;
    // The selection is what the silence replaces; an empty one replaces nothing.
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::IsKept, ActionRegion::Set);
    if (!target)
        return;
    // Two lengths are in play: inserting 48000 samples over a selection of 12000 makes the range
    // 36000 longer, while an empty selection has a replaced length of 0 and is a pure insert.
    const auto& [sequence, start, replaced, group] = *target;
    boost::intrusive_ptr<hbe::AsyncOperation> operation(new hbe::InsertSilenceRenderOperation(
        GetLocString("$$$/app/WaveDocument/InsertSilenceProgress=Inserting Silence..."),
        GetLocString("$$$/app/WaveDocument/InsertSilenceDescription=Insert Silence"), sequence, group, start, length,
        replaced));
    StartAsyncOperation(operation, [this](AsyncOperationPtr op) { OnInsertSilenceProcessComplete(std::move(op)); },
                        50);
}

void WaveDocument::OnInsertSilenceProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    // What was rendered goes in: after a cancel whose partial audio is kept, less than asked.
    const std::optional<RenderedRange> rendered = TakeRenderedRange(*this, operation);
    if (!rendered)
        return;
    const auto& [render, sequence, editor, start, length, audio] = *rendered;
    // The replaced length is known to the insert operation alone and not to the gathered range, so
    // the operation is cast once more to its own type.
    const auto* insert = dynamic_cast<const hbe::InsertSilenceRenderOperation*>(render);
    if (!insert)
        return;
    const int64_t replaced = insert->GetReplaceLength();
    ActionPtr action = editor->CreateInsertSilenceAction(start, replaced, length, audio);
    // Markers move only if the rendered audio covers all channels of the sequence. With fewer
    // channels the timeline is still shared with channels that were not edited, so the markers
    // stay, as they do when locked.
    if (audio.size() == size_t(sequence->GetChannelCount()) && !AreMarkersLockedToTimeLine()) {
        // Joined to the audio action so that one undo takes back both. The marker edit uses the
        // same start, replaced length and new length, which keeps markers and audio in step.
        if (const boost::intrusive_ptr<MetadataEditor> markers = MetadataEditorOf(*this))
            action = JoinMarkerAction(action, markers->CreateReplaceTimeAction(start, replaced, length,
                                                                               GetAudioSampleRate()));
    }
    // The inserted silence ends up selected, at the length that was rendered.
    ExecuteEdit(action, start, length);
}

// --- delete and crop, made at once

void WaveDocument::Delete()
{
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::Ends, ActionRegion::Set);
    if (!target)
        return;
    const auto& [sequence, start, length, group] = *target;
    if (!IsFullFrequencySelection()) {
        // The selected frequencies are removed in place: nothing moves, no marker changes.
        RefreshSpectralBitMask(*this);
        if (const AsyncOperationPtr operation = CreateSpecEditOperation(
                *this, GetLocString("$$$/app/WaveDocument/SpecDeleteProgress=Deleting Spectral Selection..."),
                GetLocString("$$$/app/WaveDocument/SpecDeleteDescription=Delete Spectral Selection"), group, start,
                length, true, false))
            StartAsyncOperation(operation, [this](AsyncOperationPtr op) { OnSpecEditProcessComplete(std::move(op)); },
                                50);
        return;
    }
    const boost::intrusive_ptr<AudioSourceSequenceEditor> editor = AudioSourceSequenceEditor::Create(sequence);
    // The same call serves both cases below. What the group holds decides whether samples go away
    // or the range is silenced, so the marker handling has to follow the same channel test.
    const ActionPtr action = editor->CreateDeleteAction(group, start, length);
    if (size_t(sequence->GetChannelCount()) > group.size()) {
        // Some channels: the range becomes silence there, nothing moves, the selection stays.
        ExecuteEdit(action, start, length);
        return;
    }
    // The duration is read while the audio is still whole, because the action runs only in the
    // call after this. Read later, it would already lack the deleted samples and put the locked
    // range too early.
    const ActionPtr markers =
        CreateDeleteTimeMarkerAction(*this, start, length, GetDuration(), AreMarkersLockedToTimeLine());
    // The selection collapses to a cursor at the cut, since the selected audio is gone.
    ExecuteEdit(JoinMarkerAction(action, markers), start, 0);
}

void WaveDocument::Crop()
{
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::Ends, ActionRegion::Set);
    if (!target)
        return;
    const auto& [sequence, start, length, group] = *target;
    if (!IsFullFrequencySelection()) {
        // The selected frequencies of the range are what is kept: copied first, put in place by
        // the completion, which then crops.
        RefreshSpectralBitMask(*this);
        // No undo action is made here. The document is changed by OnSpecCropProcessComplete, once
        // the copy has been rendered.
        boost::intrusive_ptr<hbe::AsyncOperation> operation(new hbe::CopyRenderOperation(
            GetLocString("$$$/app/WaveDocument/CropProgress=Cropping..."),
            GetLocString("$$$/app/WaveDocument/CropDescription=Crop"), sequence, group, start, length, true));
        StartAsyncOperation(operation, [this](AsyncOperationPtr op) { OnSpecCropProcessComplete(std::move(op)); },
                            50);
        return;
    }
    const boost::intrusive_ptr<AudioSourceSequenceEditor> editor = AudioSourceSequenceEditor::Create(sequence);
    const ActionPtr action = editor->CreateCropAction(group, start, length);
    // With only some channels cropped the selection stays at its old place and no markers change,
    // as in Delete.
    if (size_t(sequence->GetChannelCount()) > group.size()) {
        ExecuteEdit(action, start, length);
        return;
    }
    // Stays null when the document has no metadata editor, and the join below is then handed null,
    // just as in Delete.
    ActionPtr markers;
    if (const boost::intrusive_ptr<MetadataEditor> metadataEditor = MetadataEditorOf(*this)) {
        const int64_t duration = GetDuration();
        const int rate = GetAudioSampleRate();
        // The whole duration stands for the tail: it reaches past the end, so every marker after
        // the kept range is in it.
        markers = AreMarkersLockedToTimeLine() ? metadataEditor->CreateDeleteTimeAction(length, duration - length, rate)
                                               : metadataEditor->CreateCropAction(start, length, duration, rate);
    }
    // The kept audio now begins at 0, so the selection does too.
    ExecuteEdit(JoinMarkerAction(action, markers), 0, length);
}

// --- multiple delete

void WaveDocument::MultiDelete(const zvcore::UTF16String& name, const dsp::nosilence::SilenceParam* ranges,
                               boost::intrusive_ptr<zvcore::utility::RefCountedObject> blob, int64_t start, int64_t end)
{
    // A missing or empty analysis ends the command, even if the list of ranges has entries.
    if (!impl_->waveAsset || !ranges || ranges->analysis.empty())
        return;
    const SequencePtr sequence = impl_->waveAsset->GetAudioSourceSequence(false);
    if (!sequence)
        return;
    // An end of -1 stands for the current selection. The start argument is then ignored, and the
    // start is taken from the selection below by the same test.
    const int64_t length = end != -1 ? end - start : GetSelectionLength();
    if (length == 0)
        return;
    const int64_t effectiveStart = end != -1 ? start : GetSelectionLeft();
    ChannelGroup group;
    // All channels are cut, whatever is selected. The deletes therefore shorten the file, and the
    // marker actions below can go with them without a channel test.
    GetChannelGroupForAllChannels(group);
    const boost::intrusive_ptr<AudioSourceSequenceEditor> editor = AudioSourceSequenceEditor::Create(sequence);
    SetActionRegion(effectiveStart, length);

    const boost::intrusive_ptr<AudioSourceSequence::MultipleDeleteAction> multiple(
        new AudioSourceSequence::MultipleDeleteAction(name));
    // Read once. The loop only builds actions and executes none, so the document keeps this
    // duration until the end, and the running total of deleted samples makes up for it.
    const int64_t duration = GetDuration();
    const int64_t margin = MarginSamples(*ranges);
    const bool locked = AreMarkersLockedToTimeLine();
    // Becomes the selection length after the edit: a region of 1000 samples losing 100 and 50
    // leaves 850 selected. This holds for ranges that lie inside the region, as the spans are cut
    // to the file and not to the region.
    int64_t remaining = length;
    int64_t deleted = 0;
    const std::vector<std::pair<int64_t, int64_t>> spans = NormalizedRanges(ranges->ranges, duration);
    // From the last range to the first, so each range is still where the list says when its
    // delete runs.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        int64_t rangeStart = it->first;
        int64_t rangeLength = it->second;
        if (ranges->leaveMargin) {
            // A range no longer than the margin would have nothing left to delete, so it is kept
            // whole.
            if (rangeLength <= margin)
                continue;
            // Half the margin stays on either side. With a margin of 480, a range at 10000 of 4800
            // samples is deleted from 10240 for 4320, leaving 240 before and 240 after. An odd
            // margin of 221 leaves 110 before and 111 after.
            rangeStart += margin / 2;
            rangeLength -= margin;
        }
        const ActionPtr deleteAction = editor->CreateDeleteAction(group, rangeStart, rangeLength);
        remaining -= rangeLength;
        // Locked markers keep their times: the samples that go are taken from the end of the file
        // as it is after the deletes before this one.
        const ActionPtr markers =
            CreateDeleteTimeMarkerAction(*this, rangeStart, rangeLength, duration - deleted, locked);
        deleted += rangeLength;
        // Must come before the first AddAction, since an empty list is what marks the first pass.
        // The type is taken from the delete nearest the end of the file and stands for the whole
        // edit.
        if (multiple->empty())
            multiple->SetActionType(deleteAction->GetActionType());
        multiple->AddAction(deleteAction);
        multiple->AddAction(markers);
    }
    // Nothing was left to delete: no range lay in the file, or all were within the margin.
    // Returning here avoids an undo step that changes nothing.
    if (multiple->empty())
        return;
    multiple->SetParameterBlob(std::move(blob));
    ExecuteEdit(multiple, effectiveStart, remaining);
}

} // namespace app
