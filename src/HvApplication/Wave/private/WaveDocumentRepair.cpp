// The edits that depart from the common road in one point each: repair (auto heal) passes the
// frequency selection in hertz and may end in a state its caller prepared, reverse makes blocks
// that read their audio back to front (under a frequency selection it renders through audio
// interfaces into a temporary file), normalize passes its own settings, and gain
// applies the sequence's amplify component as an effect.
#include <optional>
#include <utility>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Localization/LocString.h"
#include "SelectionTarget.h"
#include "Undo/MultiUndoer.h"
#include "Wave/AudioSourceSequenceEditor.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentStateRestorer.h"
#include "WaveDocumentImpl.h"
#include "WaveEditSupport.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/AudioSourceChannelGroupSpectralInterface.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/NormalizeRenderOperation.h"
#include "hbe/RepairRenderOperation.h"
#include "hbe/ReverseRenderOperation.h"
#include "hbe/ReverseSequenceRenderOperation.h"
#include "hbe/TypicalAudioDestination.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/pk/PeakChannel.h"
#include "hbe/spectral/BitMask.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvundo/Action.h"

namespace app {

// --- repair

void WaveDocument::Repair(int repairArgument)
{
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::SelectsWholeFile, ActionRegion::Set);
    if (!target)
        return;
    const auto& [sequence, start, length, group] = *target;
    // The bounds are fractions of the Nyquist frequency; the band goes over in hertz whatever
    // the selection, the whole band for the default bounds.
    const float nyquist = float(sequence->GetSampleRate()) * 0.5f;
    const double low = double(nyquist * impl_->frequencyLow);
    const double high = double(nyquist * impl_->frequencyHigh);
    const BitMaskPtr mask = IsFullFrequencySelection() ? nullptr : impl_->spectralBitMask;
    const AsyncOperationPtr operation(new hbe::RepairRenderOperation(
        GetLocString("$$$/app/WaveDocument/RepairProgress=Auto Healing..."),
        GetLocString("$$$/app/WaveDocument/RepairDescription=Auto Heal"), sequence, group, start, length,
        static_cast<unsigned>(repairArgument), low, high, mask));
    StartAsyncOperation(operation, [this](AsyncOperationPtr op) { OnRepairProcessComplete(std::move(op)); }, 50);
}

void WaveDocument::OnRepairProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    Impl& d = *impl_;
    if (!d.waveAsset || !operation)
        return;
    if (!CheckAsyncOperationResult(operation, true)) {
        // The state prepared for after the repair is put back and used up.
        if (const boost::intrusive_ptr<DocumentStateRestorer> state = std::move(d.postActionState))
            state->RestoreState();
        return;
    }
    // Nothing rendered: a prepared state waits for the next repair.
    const std::optional<RenderedRange> rendered = TakeRenderedRange(*this, operation);
    if (!rendered)
        return;
    const auto& [render, sequence, editor, start, length, audio] = *rendered;
    const boost::intrusive_ptr<zvundo::Action> action = editor->CreateRepairAction(start, length, audio);
    if (!d.postActionState) {
        ExecuteAction(action, GetSelectionLeft(), GetSelectionLength(), kCTISync_Always, -1, -1);
        return;
    }
    const boost::intrusive_ptr<DocumentStateRestorer> state = std::move(d.postActionState);
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    // Without a history (the document is closing) nothing is edited: restoring the state over
    // the unchanged audio would show a result that is not there, so it is only let go.
    if (!undoer)
        return;
    // Undo comes back to the document without a time selection, redo to the prepared state.
    RemoveTimeSelection(true);
    action->SetBeforeRestorer(new WaveDocumentStateRestorer(this));
    undoer->PostAction(action);
    state->RestoreState();
    action->SetAfterRestorer(state);
}

// --- reverse

void WaveDocument::Reverse()
{
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::SelectsWholeFile, ActionRegion::Set);
    if (!target)
        return;
    const auto& [sequence, start, length, group] = *target;
    if (IsFullFrequencySelection()) {
        const AsyncOperationPtr operation(new hbe::ReverseSequenceRenderOperation(
            GetLocString("$$$/app/WaveDocument/ReverseProgress=Reversing..."),
            GetLocString("$$$/app/WaveDocument/ReverseDescription=Reverse"), sequence, group, start, length));
        StartAsyncOperation(
            operation,
            [this](AsyncOperationPtr op) {
                CompleteInPlaceEdit(*this, op, &AudioSourceSequenceEditor::CreateReverseAction);
            },
            50);
        return;
    }

    // The reversed audio goes to a temporary file, gathering its peaks as it is written. Without
    // one (a full or read-only temporary folder) nothing runs, and the reason is told as a failed
    // operation's is.
    zvcore::UTF16String why;
    const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file = hbe::afs::AudioFileSystem::AudioFileCreateNormal(
        sequence->GetSampleRate(), hbe::GetChannelLayoutFromChannelGroup(group), &why);
    if (!file) {
        CreateAlert(why, kAlertType_Error, false);
        return;
    }
    std::vector<boost::intrusive_ptr<hbe::pk::PeakChannel>> peaks =
        hbe::pk::CreatePeakChannels(int(group.size()), sequence->GetBestPeakBlockSize());
    const boost::intrusive_ptr<hbe::BasicOAudioInterface> destination(
        new hbe::TypicalAudioDestination(file, peaks, start));
    // One interface reads the selected frequencies and writes their reverse in their place, the
    // rest of the audio kept, on to the file.
    const boost::intrusive_ptr<hbe::AudioSourceChannelGroupSpectralInterface> spectral(
        new hbe::AudioSourceChannelGroupSpectralInterface(group, start, false));
    spectral->SetFinalAudioDestination(destination, 0);
    const AsyncOperationPtr operation(new hbe::ReverseRenderOperation(spectral, spectral, length));
    StartAsyncOperation(
        operation,
        // Captured by name: clang 14 cannot capture a structured binding.
        [this, start = start, file, peaks = std::move(peaks), group = group](AsyncOperationPtr op) {
            OnReverseProcessComplete(std::move(op), start, file, peaks, group);
        },
        50);
}

void WaveDocument::OnReverseProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation, int64_t start,
                                            boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file,
                                            std::vector<boost::intrusive_ptr<hbe::pk::PeakChannel>> peaks,
                                            ChannelGroup group)
{
    // A cancelled reverse keeps nothing, whatever the partial-data preference: it renders from the
    // range's end, so what it wrote is the reverse of the tail, not of the range.
    if (!impl_->waveAsset || !operation || !CheckAsyncOperationResult(operation, false) || !file)
        return;
    const int64_t count = file->GetSampleCount();
    const SequencePtr sequence = impl_->waveAsset->GetAudioSourceSequence(false);
    if (count == 0 || !sequence)
        return;
    const boost::intrusive_ptr<AudioSourceSequenceEditor> editor = AudioSourceSequenceEditor::Create(sequence);
    if (!editor)
        return;
    const std::vector<hbe::AudioBlockReferences> blocks =
        hbe::AudioSourceBlock::CreateBlocksFromMultiChannelSource(start, start + count, 0, file);
    hbe::AudioSelection audio =
        hbe::AudioSourceSequence::CreateAudioSelectionFromBlocksAndPeaks(blocks, peaks, file->GetFormat().GetSampleRate());
    // The selection is made of the file from its first frame; the audio lies at the start.
    hbe::SetStartOffsetOfSelection(audio, start);
    hbe::MapSelectionToChannelGroup(group, audio);
    ExecuteAction(editor->CreateReverseAction(start, count, audio), start, GetSelectionLength(), kCTISync_Always, -1,
                  -1);
}

// --- normalize and gain

void WaveDocument::Normalize(bool doNormalize, double normalizeValue, bool doDCAdjust, double dcAdjustValue,
                             bool linkChannels)
{
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::SelectsWholeFile, ActionRegion::Set);
    if (!target)
        return;
    const auto& [sequence, start, length, group] = *target;
    const AsyncOperationPtr operation(new hbe::NormalizeRenderOperation(
        GetLocString("$$$/app/WaveDocument/NormalizeProgress=Normalizing..."),
        GetLocString("$$$/app/WaveDocument/NormalizeDescription=Normalize"), sequence, group, start, length,
        doNormalize, normalizeValue, doDCAdjust, dcAdjustValue, linkChannels, !IsFullFrequencySelection()));
    StartAsyncOperation(operation, [this](AsyncOperationPtr op) { OnNormalizeProcessComplete(std::move(op)); }, 50);
}

void WaveDocument::OnNormalizeProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    CompleteInPlaceEdit(*this, operation, &AudioSourceSequenceEditor::CreateNormalizeAction);
}

void WaveDocument::ApplyGain()
{
    if (!impl_->waveAsset)
        return;
    // Selection, rendering and history are those of any effect.
    if (const SequencePtr sequence = impl_->waveAsset->GetAudioSourceSequence(false))
        ApplyAudioComponent(sequence->GetAmplifyRenderingComponent());
}

} // namespace app
