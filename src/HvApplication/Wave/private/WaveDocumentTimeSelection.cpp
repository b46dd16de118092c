// What a waveform document adds to the base's time selection: a selection needs a selected
// channel, a finished selection is the sequence's spectral edit range and may rebuild the effect
// preview, its edges can go to zero crossings, and positions are those of the main audio while a
// preview with another timing plays.
#include "Asset/WaveAsset.h"
#include "Wave/WaveDocument.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceChannel.h"
#include "hbe/AudioSourceSequence.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace app {

bool WaveDocument::CanTimeSelect() { return IsAnyChannelSelected() && Document::CanTimeSelect(); }
bool WaveDocument::CanTimeDeselect() { return IsAnyChannelSelected() && Document::CanTimeDeselect(); }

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

namespace {

// The sequence looks at one channel, or at the louder of two.
bool IsZeroCrossingGroup(const WaveDocument::ChannelGroup& group) { return group.size() == 1 || group.size() == 2; }

} // namespace

bool WaveDocument::FindZeroCrossingAdjust(bool flag, int mode, int64_t& left, int64_t& right)
{
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!sequence)
        return false;
    ChannelGroup group;
    GetSelectedChannelGroup(group);
    if (!IsZeroCrossingGroup(group))
        return false;
    return sequence->FindZeroCrossingAdjust(flag, mode, left, right, group);
}

void WaveDocument::DoZeroCrossingAdjust(bool flag, int mode)
{
    if (!impl_->waveAsset)
        return;
    int64_t left = GetSelectionLeft();
    const int64_t length = GetSelectionLength();
    int64_t right = left + length;
    ChannelGroup group;
    GetSelectedChannelGroup(group);
    const SequencePtr sequence = impl_->waveAsset->GetAudioSourceSequence(false);
    if (!IsZeroCrossingGroup(group) || !sequence)
        return;
    if (sequence->FindZeroCrossingAdjust(flag, mode, left, right, group))
        SetTimeSelection(left, length > 0 ? right - left : 0, kCTISync_IfInSync, true);
}

int64_t WaveDocument::GetPlayPosition() const { return PreviewToOriginalPosition(Document::GetPlayPosition()); }
int64_t WaveDocument::GetStartPosition() const { return PreviewToOriginalPosition(Document::GetStartPosition()); }

void WaveDocument::SetPlayPosition(int64_t position, bool force)
{
    Document::SetPlayPosition(OriginalToPreviewPosition(position), force);
}

} // namespace app
