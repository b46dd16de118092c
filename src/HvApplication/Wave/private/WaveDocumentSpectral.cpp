// Edits inside the frequency selection: the spectral edit command, and the completions of the
// spectral forms of silence, delete, cut and crop. The back end edits only the sequence's spectral
// region; what it renders for the range takes the range's place as one history entry.
#include <optional>
#include <utility>

#include "Asset/WaveAsset.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "SelectionTarget.h"
#include "SpectralEdits.h"
#include "TimeEditMarkers.h"
#include "Wave/AudioSourceSequenceEditor.h"
#include "Wave/WaveDocument.h"
#include "WaveDocumentImpl.h"
#include "WaveEditSupport.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/SpecEditRenderOperation.h"
#include "zvundo/Action.h"
#include "zvundo/MultiAction.h"

namespace app {

// Sets the mask the document already has, so that the setter's work is done again without a change
// of the selection.
void RefreshSpectralBitMask(WaveDocument& document) { document.SetSpectralBitMask(document.GetSpectralBitMask()); }

// Reads the spectral region out of a sequence; HandTo is the counterpart that writes it into
// another one. The four range values count only when hasRange is true.
CopiedBand::Region CopiedBand::Region::Of(const hbe::AudioSourceSequence& sequence)
{
    Region region;
    region.hasRange = sequence.GetSpecEditRange(region.start, region.length, region.lowHz, region.highHz);
    region.mask = sequence.GetSpecEditBitMask();
    region.inverse = sequence.GetInverseFrequencies();
    return region;
}

void CopiedBand::Region::HandTo(hbe::AudioSourceSequence& sequence) const
{
    // A region without a range clears the target's range instead of leaving it, so nothing of an
    // earlier region survives. The mask and the inverse flag are handed over in both cases.
    if (hasRange)
        sequence.SetSpecEditRange(start, length, lowHz, highHz);
    else
        sequence.ClearSpecEditRange();
    sequence.SetSpecEditBitMask(mask);
    sequence.SetInverseFrequencies(inverse);
}

// Records the band twice: as the document's frequency selection, and as the region its sequence
// holds. The low and high edges are stored even when the full range is selected, so spectral tells
// whether they restrict anything.
CopiedBand CaptureCopiedBand(const WaveDocument& document)
{
    CopiedBand band;
    band.spectral = !document.IsFullFrequencySelection();
    band.low = document.GetFrequencyLow();
    band.high = document.GetFrequencyHigh();
    band.mask = document.GetSpectralBitMask();
    const boost::intrusive_ptr<WaveAsset> asset = document.GetWaveAsset();
    // Without an asset or a sequence the region stays as it was constructed.
    if (const WaveDocument::SequencePtr sequence = asset ? asset->GetAudioSourceSequence(false) : nullptr)
        band.region = CopiedBand::Region::Of(*sequence);
    return band;
}

// Builds the render on the asset's own sequence but does not start it; that is left to the caller.
// The result is null when there is no sequence to edit, so callers must test it.
boost::intrusive_ptr<hbe::AsyncOperation> CreateSpecEditOperation(WaveDocument& document,
                                                                  const zvcore::UTF16String& progress,
                                                                  const zvcore::UTF16String& description,
                                                                  const WaveDocument::ChannelGroup& group,
                                                                  int64_t start, int64_t length, bool invert,
                                                                  bool logMode)
{
    const boost::intrusive_ptr<WaveAsset> asset = document.GetWaveAsset();
    const WaveDocument::SequencePtr sequence = asset ? asset->GetAudioSourceSequence(false) : nullptr;
    if (!sequence)
        return nullptr;
    const boost::intrusive_ptr<hbe::SpecEditRenderOperation> operation(
        new hbe::SpecEditRenderOperation(progress, description, sequence, group, start, length));
    // The constructor does not take these two options, so they are set here and callers receive an
    // operation that is ready to start.
    operation->Initialize(invert, logMode);
    return operation;
}

namespace {

using ActionPtr = boost::intrusive_ptr<zvundo::Action>;

} // namespace

void WaveDocument::SpecEdit(bool invert, bool logMode)
{
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::SelectsWholeFile, ActionRegion::Set);
    if (!target)
        return;
    const auto& [sequence, start, length, group] = *target;
    // The operation reads the mask the sequence already holds.
    const AsyncOperationPtr operation = CreateSpecEditOperation(
        *this, GetLocString("$$$/app/WaveDocument/SpecEditProgress=Spectral Editing..."),
        GetLocString("$$$/app/WaveDocument/SpecEditDescription=Spectral Edit"), group, start, length, invert, logMode);
    if (!operation)
        return;
    // Nothing in the document changes until the render has finished; OnSpecEditProcessComplete
    // then puts the result in place.
    StartAsyncOperation(operation, [this](AsyncOperationPtr op) { OnSpecEditProcessComplete(std::move(op)); }, 50);
}

void WaveDocument::OnSpecEditProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    // No name is given, so the history entry keeps the action's own.
    CompleteInPlaceEdit(*this, operation, &AudioSourceSequenceEditor::CreateSpecEditAction);
}

void WaveDocument::OnSpecCutProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    // The audio is replaced exactly as for a spectral edit; only the name of the history entry
    // differs.
    CompleteInPlaceEdit(*this, operation, &AudioSourceSequenceEditor::CreateSpecEditAction,
                        GetLocString("$$$/hvi/AudioSourceSequenceEditor/CutAudioAction=Cut Audio"));
}

void WaveDocument::OnSpecCropProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    const std::optional<RenderedRange> rendered = TakeRenderedRange(*this, operation);
    if (!rendered)
        return;
    // Start and length are those of the rendered range, which is shorter than the selection after
    // a cancel whose partial audio is kept. The crop below therefore keeps only what was rendered.
    const auto& [render, sequence, editor, start, length, audio] = *rendered;
    ChannelGroup group;
    GetSelectedChannelGroup(group);
    // The region's content takes the range's place, then everything outside the range goes.
    const ActionPtr replace = editor->CreateSpecEditAction(start, length, audio);
    // Both actions are built before either one runs. That works because the replacement has the
    // length of the range, so start and length still fit when the crop follows.
    const ActionPtr crop = editor->CreateCropAction(group, start, length);
    // Taking the crop's name and type makes the pair appear in the history as one crop, which is
    // undone in one step.
    const boost::intrusive_ptr<zvundo::MultiAction> action(new zvundo::MultiAction(crop->GetActionString()));
    action->SetActionType(crop->GetActionType());
    action->AddAction(replace);
    action->AddAction(crop);
    int64_t left = start;
    // Only a crop of every channel moves the time line. With a partial channel selection the
    // markers stay and the selection remains at the start of the range.
    if (size_t(sequence->GetChannelCount()) == group.size()) {
        const boost::intrusive_ptr<Metadata> metadata = impl_->waveAsset->GetMetadata();
        if (const boost::intrusive_ptr<MetadataEditor> markers = metadata ? metadata->GetEditor() : nullptr) {
            const int64_t duration = GetDuration();
            const int rate = GetAudioSampleRate();
            // With a duration of 1000, start 200 and length 300, locked markers lose the 700
            // samples from 300 on, because the file shrinks at its end. Markers that are not
            // locked follow the crop to 200 through 499 instead.
            if (const ActionPtr moved = AreMarkersLockedToTimeLine()
                                            ? markers->CreateDeleteTimeAction(length, duration - length, rate)
                                            : markers->CreateCropAction(start, length, duration, rate))
                action->AddAction(moved);
        }
        // The first kept sample is now the first of the file.
        left = 0;
    }
    ExecuteAction(action, left, GetSelectionLength(), kCTISync_Always, -1, -1);
}

} // namespace app
