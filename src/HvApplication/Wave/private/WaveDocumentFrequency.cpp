// The frequency extent of a selection (the range, the point selections, the spectral bit mask and
// its inversion), the switch that plays only the selected frequencies, and the pitch settings.
#include <algorithm>
#include <utility>

#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/spectral/BitMask.h"

namespace app {

namespace {

// The points a shape needs.
bool HasEnoughPoints(const FrequencyPointSelection& selection)
{
    // Kind 1 needs three points, kinds 2 and 3 need one, and other kinds pass even with an empty
    // list. A kind 1 shape with two points therefore makes the whole selection invalid in
    // IsValidFrequencySelection.
    switch (selection.kind) {
    case 1:
        return selection.points.size() >= 3;
    case 2:
    case 3:
        return !selection.points.empty();
    default:
        return true;
    }
}

// Shapes that have no inside to swap with their outside.
bool ForbidsInversion(const std::vector<FrequencyPointSelection>& selections)
{
    // One such shape anywhere in the list rules out inversion for the whole selection; an empty
    // list allows it.
    return std::any_of(selections.begin(), selections.end(),
                       [](const FrequencyPointSelection& s) { return s.kind == 1 || s.kind == 3; });
}

} // namespace

// --- the range

void WaveDocument::EnableFrequencySelection(bool enabled) { impl_->frequencySelectionEnabled = enabled; }
bool WaveDocument::IsFrequencySelectionEnabled() const { return impl_->frequencySelectionEnabled; }
float WaveDocument::GetFrequencyLow() const { return impl_->frequencyLow; }
float WaveDocument::GetFrequencyHigh() const { return impl_->frequencyHigh; }

void WaveDocument::SetFrequencySelection(float low, float high, bool finalize)
{
    Impl& d = *impl_;
    // Each edge is limited on its outer side only: -0.2 and 1.3 become 0 and 1. The order of the
    // two is not enforced here; IsValidFrequencySelection judges it.
    if (low < 0.0f)
        low = 0.0f;
    if (high > 1.0f)
        high = 1.0f;
    bool changed = false;
    if (low != d.frequencyLow) {
        d.frequencyLow = low;
        changed = true;
    }
    if (high != d.frequencyHigh) {
        d.frequencyHigh = high;
        changed = true;
    }
    // Unchanged edges end the call here, so neither the signal nor FinalizeSelection runs,
    // whatever finalize says.
    if (!changed)
        return;
    d.frequencySelectionChanged();
    if (finalize)
        FinalizeSelection(false, true);
}

bool WaveDocument::IsValidFrequencySelection() const
{
    const Impl& d = *impl_;
    // The comparison is strict, so a range of no height, such as 0.4 to 0.4, is invalid. An empty
    // list of shapes passes.
    return d.frequencyLow < d.frequencyHigh &&
           std::all_of(d.frequencyPointSelections.begin(), d.frequencyPointSelections.end(), HasEnoughPoints);
}

bool WaveDocument::IsFullFrequencySelection() const
{
    const Impl& d = *impl_;
    // A disabled or invalid selection counts as full, meaning that it restricts nothing. Callers
    // can thus use this one test before limiting anything to the selected frequencies.
    if (!d.frequencySelectionEnabled || !IsValidFrequencySelection())
        return true;
    // Exact float comparison works because the defaults and the limits in SetFrequencySelection
    // are exactly 0.0f and 1.0f. The bit mask is not consulted.
    return d.frequencyLow == 0.0f && d.frequencyHigh == 1.0f && d.frequencyPointSelections.empty();
}

// --- point selections

void WaveDocument::GetFrequencyPointSelections(std::vector<FrequencyPointSelection>& selections) const
{
    selections = impl_->frequencyPointSelections;
}

void WaveDocument::SetFrequencyPointSelections(const std::vector<FrequencyPointSelection>& selections)
{
    // The shapes are stored unchecked, and the signal goes out even if the list is the same as
    // before.
    impl_->frequencyPointSelections = selections;
    impl_->frequencySelectionChanged();
}

void WaveDocument::GetInteractiveFrequencyPointSelections(std::vector<FrequencyPointSelection>& selections) const
{
    selections = impl_->interactiveFrequencyPointSelections;
}

void WaveDocument::SetInteractiveFrequencyPointSelections(const std::vector<FrequencyPointSelection>& selections)
{
    // Stored silently, unlike the committed selections; EndFrequencySelectionCreation empties this
    // list.
    impl_->interactiveFrequencyPointSelections = selections;
}

void WaveDocument::GetNewFrequencySelection(FrequencyPointSelection& selection) const
{
    selection = impl_->newFrequencySelection;
}

void WaveDocument::SetNewFrequencySelection(const FrequencyPointSelection& selection, bool notify)
{
    impl_->newFrequencySelection = selection;
    if (notify)
        impl_->frequencySelectionChanged();
}

void WaveDocument::BeginFrequencySelectionCreation() { impl_->creatingFrequencySelection = true; }

void WaveDocument::EndFrequencySelectionCreation()
{
    Impl& d = *impl_;
    // Ending discards the interactive shapes and the new one but leaves the committed selections
    // alone. No signal is sent.
    d.creatingFrequencySelection = false;
    d.interactiveFrequencyPointSelections.clear();
    d.newFrequencySelection = FrequencyPointSelection();
}

bool WaveDocument::IsCreatingFrequencySelection() const { return impl_->creatingFrequencySelection; }

void WaveDocument::ClearFrequencySelections()
{
    // The shapes are cleared first because SetSpectralBitMask calls IsFullFrequencySelection,
    // which reads this list.
    impl_->frequencyPointSelections.clear();
    SetSpectralBitMask(nullptr);
}

void WaveDocument::OffsetFrequencySelections(std::vector<FrequencyPointSelection>& selections, int64_t timeOffset,
                                             float frequencyOffset) const
{
    // The caller's list is overwritten with a shifted copy, and the document's own shapes stay
    // put. Results are not limited to 0 to 1: a point at 0.9 moved by 0.2 ends at 1.1.
    selections = impl_->frequencyPointSelections;
    for (FrequencyPointSelection& selection : selections)
        for (FrequencyPoint& point : selection.points) {
            point.time += timeOffset;
            point.frequency += frequencyOffset;
        }
}

// --- the bit mask and its inversion

WaveDocument::BitMaskPtr WaveDocument::GetSpectralBitMask() const { return impl_->spectralBitMask; }

void WaveDocument::SetSpectralBitMask(BitMaskPtr mask)
{
    Impl& d = *impl_;
    // The document keeps the mask in every case, even when no sequence exists or the selection
    // restricts nothing.
    d.spectralBitMask = std::move(mask);
    const SequencePtr sequence = d.waveAsset ? d.waveAsset->GetAudioSourceSequence(false) : nullptr;
    // A selection that restricts nothing leaves the sequence's mask as it is.
    if (sequence && !IsFullFrequencySelection())
        sequence->SetSpecEditBitMask(d.spectralBitMask);
}

bool WaveDocument::IsInverseFrequency() const { return impl_->inverseFrequency; }

namespace {

void PassInversion(const WaveAsset* asset, bool inverse)
{
    if (!asset)
        return;
    // The main and the preview sequence get the same flag, so that both treat the selection alike;
    // either may be absent.
    for (const bool preview : {false, true})
        if (const WaveDocument::SequencePtr sequence = asset->GetAudioSourceSequence(preview))
            sequence->SetInverseFrequencies(inverse);
}

} // namespace

void WaveDocument::SetInverseFrequency(bool inverse, bool notify)
{
    Impl& d = *impl_;
    // A shape that forbids inversion turns the request into false. Asking for true with a kind 3
    // shape present therefore switches off an inversion that was on.
    const bool value = ForbidsInversion(d.frequencyPointSelections) ? false : inverse;
    if (value == d.inverseFrequency)
        return;
    d.inverseFrequency = value;
    PassInversion(d.waveAsset.get(), value);
    if (notify)
        d.frequencySelectionInverted(value);
}

void WaveDocument::ToggleInverseFrequency()
{
    Impl& d = *impl_;
    // Unlike SetInverseFrequency, this passes on and signals the result even when it is unchanged:
    // with a kind 1 shape, false stays false and listeners still hear false.
    d.inverseFrequency = ForbidsInversion(d.frequencyPointSelections) ? false : !d.inverseFrequency;
    PassInversion(d.waveAsset.get(), d.inverseFrequency);
    d.frequencySelectionInverted(d.inverseFrequency);
}

// --- playing only the selected frequencies

bool WaveDocument::GetPlayOnlySelectedFrequencies() const
{
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    // The sequence itself holds this switch, so without one the answer is false.
    return sequence && sequence->GetPlayOnlySelectedFrequencies();
}

void WaveDocument::UpdatePlayOnlySelectedFrequencies()
{
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!sequence)
        return;
    bool onlySelected = true;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootSpectralPlayback,
                                              kPref_SpectralPlayback_OnlySelectedFrequencies, onlySelected,
                                              ApplicationSettings::ApplicationSettingsFile);
    // The preference alone is not enough: with a full selection there is nothing to single out, so
    // the switch goes off. A range of 0.2 to 0.6, enabled and with valid shapes, turns it on.
    const bool wanted = onlySelected && !IsFullFrequencySelection();
    if (wanted == sequence->GetPlayOnlySelectedFrequencies())
        return;
    sequence->SetPlayOnlySelectedFrequencies(wanted);
    impl_->playOnlySelectedFrequenciesChanged(wanted);
}

// --- pitch settings

int WaveDocument::GetPitchReferenceChannel() const { return impl_->pitchReferenceChannel; }

void WaveDocument::SetPitchReferenceChannel(int channel)
{
    Impl& d = *impl_;
    const SequencePtr sequence = d.waveAsset ? d.waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!sequence)
        return;
    // Without channels there is nothing to refer to: the stored channel stays, rather than
    // becoming -1, an index no sequence has.
    const int count = sequence->GetChannelCount();
    if (count < 1)
        return;
    // With two channels, 5 becomes 1 and -3 becomes 0. std::clamp requires its lower bound not to
    // exceed the upper, which the count check above ensures.
    channel = std::clamp(channel, 0, count - 1);
    if (channel == d.pitchReferenceChannel)
        return;
    d.pitchReferenceChannel = channel;
    d.pitchSettingsChanged(this);
}

float WaveDocument::GetPitchCorrectionDefaultOffset() const { return impl_->pitchCorrectionDefaultOffset; }

void WaveDocument::SetPitchCorrectionDefaultOffset(float offset)
{
    if (offset == impl_->pitchCorrectionDefaultOffset)
        return;
    impl_->pitchCorrectionDefaultOffset = offset;
    impl_->pitchSettingsChanged(this);
}

void WaveDocument::GetPitchCorrectionKeyframes(PitchKeyframes& keyframes) const
{
    keyframes = impl_->pitchCorrectionKeyframes;
}

void WaveDocument::SetPitchCorrectionKeyframes(const PitchKeyframes& keyframes)
{
    // Must be read before the assignment. Listeners hear only of a change between no keyframes and
    // some: going from none to three signals, while going from three to five is stored silently.
    const bool wasEmpty = impl_->pitchCorrectionKeyframes.empty();
    impl_->pitchCorrectionKeyframes = keyframes;
    if (wasEmpty != keyframes.empty())
        impl_->pitchSettingsChanged(this);
}

} // namespace app
