// What a waveform document adds to the base's time selection: a finished selection is the
// sequence's spectral edit range and may rebuild the effect preview, and positions are those of
// the main audio while a preview with another timing plays.
#include "Asset/WaveAsset.h"
#include "Wave/WaveDocument.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace app {

void WaveDocument::FinalizeSelection(bool sync, bool changed)
{
    Document::FinalizeSelection(sync, changed);
    UpdatePlayOnlySelectedFrequencies();
    Impl& d = *impl_;
    if (!IsActive() || !d.waveAsset)
        return;
    const SequencePtr sequence = d.waveAsset->GetAudioSourceSequence(false);
    if (!sequence)
        return;

    const int64_t left = GetSelectionLeft();
    const int64_t length = GetSelectionLength();
    if (!IsFullFrequencySelection()) {
        // The edges are fractions of the Nyquist frequency.
        const float nyquist = float(sequence->GetSampleRate()) * 0.5f;
        sequence->SetSpecEditRange(left, length, double(nyquist * d.frequencyLow), double(nyquist * d.frequencyHigh));
    } else {
        sequence->ClearSpecEditRange();
    }

    bool selectionDependent = false;
    bool generator = false;
    if (d.waveAsset->HasAudioPreviewSequence()) {
        const AudioFilterPtr component = d.previewThroughRack ? nullptr : sequence->GetHvPreviewComponent();
        if (component) {
            selectionDependent = true;
            // A generator puts its audio at the selection's start: it moves along.
            if (component->IsGenerator()) {
                component->SetSelectionLeft(double(left));
                generator = true;
            }
        } else if (const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = sequence->GetAudioHvCompRack();
                   rack && !rack->GetBypass() && !rack->Empty()) {
            selectionDependent = rack->GetProcessingSelectionOnly();
        }
    }
    if ((changed && selectionDependent) || generator)
        CreatePreviewSequence(nullptr);
}

int64_t WaveDocument::GetPlayPosition() const { return PreviewToOriginalPosition(Document::GetPlayPosition()); }
int64_t WaveDocument::GetStartPosition() const { return PreviewToOriginalPosition(Document::GetStartPosition()); }

void WaveDocument::SetPlayPosition(int64_t position, bool force)
{
    Document::SetPlayPosition(OriginalToPreviewPosition(position), force);
}

} // namespace app
