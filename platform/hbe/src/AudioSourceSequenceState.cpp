// What a sequence keeps beside its audio: plain values its owners set and read back, and the two
// components made from them.

#include "AudioSourceSequenceState.h"

#include "zvcore/threads/Threads.h"

namespace hbe {

namespace {

// The amplify effect's identifier and gain parameter in the effects host.
constexpr char16_t kAmplifyID[] = u"hv.Amplify";
constexpr char kAmplifyGain[] = "GainDb";

} // namespace

// The gain goes into the state first, so an amplify component that does not exist yet picks it up
// when GetAmplifyRenderingComponent makes it; one already made is updated here. When the main
// thread check fails, neither the stored gain nor the component changes.
void AudioSourceSequence::SetMasterGain(double decibels)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    state_->masterGain = decibels;
    if (state_->amplify)
        state_->amplify->SetParameter(kAmplifyGain, decibels);
}

double AudioSourceSequence::GetMasterGain() const { return state_->masterGain; }

// Builds the amplify filter on the first call and hands out the same one afterwards. If the
// effects host gives none, the result is null and nothing is kept, so the next call tries again.
boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> AudioSourceSequence::GetAmplifyRenderingComponent() const
{
    if (!state_->amplify) {
        state_->amplify = zvaudiofilterhost::utility::CreateAudioFilter(kAmplifyID);
        // A new filter knows nothing of gains set before it existed, so the stored one is passed
        // on here.
        if (state_->amplify)
            state_->amplify->SetParameter(kAmplifyGain, state_->masterGain);
    }
    return state_->amplify;
}

FadeParams AudioSourceSequence::GetFadeParams() const { return state_->fade; }

void AudioSourceSequence::SetFadeParams(const FadeParams& fade)
{
    if (HV_ASSERT_MAIN_THREAD())
        state_->fade = fade;
}

void AudioSourceSequence::ClearFadeParams()
{
    if (HV_ASSERT_MAIN_THREAD())
        state_->fade = FadeParams{};
}

boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> AudioSourceSequence::GetHvPreviewComponent() const
{
    return state_->preview;
}

void AudioSourceSequence::SetHvPreviewComponent(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& component)
{
    if (HV_ASSERT_MAIN_THREAD())
        state_->preview = component;
}

boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> AudioSourceSequence::GetHvPreviewProcessComponent() const
{
    return state_->previewProcess;
}

void AudioSourceSequence::SetHvPreviewProcessComponent(
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& component)
{
    if (HV_ASSERT_MAIN_THREAD())
        state_->previewProcess = component;
}

boost::intrusive_ptr<AudioComponent> AudioSourceSequence::GetAudioComponent() const { return state_->liveEffect; }

// Replaces the component held so far; a null pointer leaves the sequence with none.
void AudioSourceSequence::SetAudioComponent(const boost::intrusive_ptr<AudioComponent>& component)
{
    if (HV_ASSERT_MAIN_THREAD())
        state_->liveEffect = component;
}

boost::intrusive_ptr<AudioHvCompRack> AudioSourceSequence::GetAudioHvCompRack() const { return state_->rack; }

void AudioSourceSequence::SetSpecEditBitMask(const boost::intrusive_ptr<spectral::BitMask>& mask)
{
    if (HV_ASSERT_MAIN_THREAD())
        state_->specMask = mask;
}

boost::intrusive_ptr<spectral::BitMask> AudioSourceSequence::GetSpecEditBitMask() const { return state_->specMask; }

// The values are stored as given, without checks; HasValidSpectralSelection judges them later
// against the sample rate. At 48000 Hz a band of 0 to 24000 Hz is kept and read back, yet does not
// count as a valid selection, because it leaves no frequency out.
void AudioSourceSequence::SetSpecEditRange(int64_t start, int64_t length, double lowHz, double highHz)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    state_->hasSpecRange = true;
    state_->specStart = start;
    state_->specLength = length;
    state_->specLow = lowHz;
    state_->specHigh = highHz;
}

// Dropping the flag is enough: the old numbers stay in the state, but GetSpecEditRange and
// HasValidSpectralSelection both test the flag before they read them.
void AudioSourceSequence::ClearSpecEditRange()
{
    if (HV_ASSERT_MAIN_THREAD())
        state_->hasSpecRange = false;
}

// When no range is set the result is false and the four outputs keep whatever the caller had in
// them, so test the result before using them. A true result says that a range was set, not that it
// is valid.
bool AudioSourceSequence::GetSpecEditRange(int64_t& start, int64_t& length, double& lowHz, double& highHz) const
{
    if (!state_->hasSpecRange)
        return false;
    start = state_->specStart;
    length = state_->specLength;
    lowHz = state_->specLow;
    highHz = state_->specHigh;
    return true;
}

void AudioSourceSequence::SetInverseFrequencies(bool inverse)
{
    if (HV_ASSERT_MAIN_THREAD())
        state_->inverseFrequencies = inverse;
}

bool AudioSourceSequence::GetInverseFrequencies() const { return state_->inverseFrequencies; }

void AudioSourceSequence::SetPlayOnlySelectedFrequencies(bool only)
{
    if (HV_ASSERT_MAIN_THREAD())
        state_->playOnlySelected = only;
}

bool AudioSourceSequence::GetPlayOnlySelectedFrequencies() const { return state_->playOnlySelected; }

void AudioSourceSequence::SetOffline(bool offline)
{
    if (HV_ASSERT_MAIN_THREAD())
        state_->offline = offline;
}

bool AudioSourceSequence::IsOffline() const { return state_->offline; }

void AudioSourceSequence::SetHighPriority(bool high)
{
    if (HV_ASSERT_MAIN_THREAD())
        state_->highPriority = high;
}

bool AudioSourceSequence::IsHighPriority() const { return state_->highPriority; }

} // namespace hbe
