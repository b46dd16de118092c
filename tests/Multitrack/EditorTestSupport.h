#pragma once
// Small model fixtures for the editor tests: a component with plain and normalised parameters.

#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioComponent.h"
#include "hbe/AudioParamNormalizer.h"
#include "zvaudiodsp/Fade.h"

namespace edtest {

/// Three parameters: 0 a gain in dB (-96..6, default 0) whose keyframes are normalised, 1 a plain
/// amount (0..10, default 2), 2 a plain switch.
class TestComponent : public hbe::AudioComponent {
public:
    static boost::intrusive_ptr<TestComponent> Create(bool normalisedFirst = true)
    {
        boost::intrusive_ptr<TestComponent> c(new TestComponent);
        c->SetParameters({Param(u"Gain", -96.0f, 6.0f, 0.0f, normalisedFirst), Param(u"Amount", 0.0f, 10.0f, 2.0f),
                          Param(u"Switch", 0.0f, 1.0f, 0.0f)});
        return c;
    }
    /// A component without parameters.
    static boost::intrusive_ptr<TestComponent> CreateEmpty() { return new TestComponent; }

private:
    static hbe::AudioParam::Description Param(const char16_t* name, float minimum, float maximum, float initial,
                                              bool normalised = false)
    {
        hbe::AudioParam::Description d;
        d.name = name;
        d.minimum = minimum;
        d.maximum = maximum;
        d.defaultValue = initial;
        if (normalised)
            d.scale = hbe::AudioParamNormalizer::Scale::Linear;
        return d;
    }
};

} // namespace edtest

#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"

namespace edtest {

/// An offline stereo clip (no source) over [start, end), off any track.
inline boost::intrusive_ptr<hbe::AudioSourceSequenceClip> MakeClip(int64_t start, int64_t end, int64_t inPoint = 0)
{
    return hbe::AudioSourceSequenceClip::CreateClip(start, end, inPoint,
                                                    hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), nullptr);
}

inline hbe::FadeParams Fade(int64_t begin, int64_t end, bool fadeIn, int32_t shape = 0, bool logarithmic = true,
                            bool symmetric = true)
{
    hbe::FadeParams f;
    f.beginOffset = begin;
    f.endOffset = end;
    f.fadeIn = fadeIn;
    f.logarithmic = logarithmic;
    f.shape = shape;
    f.verticalModifier = logarithmic ? dsp::GetLogVerticalModifier(float(shape)) : dsp::GetCosineVerticalModifier(float(shape));
    f.symmetricLink = symmetric;
    return f;
}

/// What a clip's fades and links are, to compare before and after.
struct ClipState {
    hbe::FadeParams fadeIn, fadeOut;
    hbe::AudioClip* head = nullptr;
    hbe::AudioClip* tail = nullptr;
    int64_t start = 0, end = 0, inPoint = 0;

    static ClipState Of(const boost::intrusive_ptr<hbe::AudioClip>& c)
    {
        return {c->GetFadeInParams(), c->GetFadeOutParams(), c->GetHeadCrossfadeClip().get(),
                c->GetTailCrossfadeClip().get(), c->GetStartTime(), c->GetEndTime(), c->GetContentInPoint()};
    }
    friend bool operator==(const ClipState&, const ClipState&) = default;
};

} // namespace edtest

#include "hbe/AudioClipTrack.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/threads/Threads.h"

namespace edtest {

/// A 48 kHz stereo sequence with two clip tracks.
struct Session {
    boost::intrusive_ptr<hbe::MultitrackSequence> sequence;
    boost::intrusive_ptr<hbe::AudioClipTrack> track1, track2;

    Session() : Session(nullptr) {}
    /// Two new clip tracks on the given sequence (null: a new one).
    explicit Session(boost::intrusive_ptr<hbe::MultitrackSequence> existing) : sequence(std::move(existing))
    {
        zvcore::threads::RegisterMainThread();
        if (!sequence)
            sequence = hbe::MultitrackSequence::Create(u"s", zvmediatypes::CreateStereoChannelLayout(), 48000);
        track1 = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"1");
        track2 = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"2");
        sequence->AppendAudioClipTrack(track1);
        sequence->AppendAudioClipTrack(track2);
    }
    /// A clip put on the track.
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> Add(int64_t start, int64_t end,
                                                            const boost::intrusive_ptr<hbe::AudioClipTrack>& track,
                                                            int64_t inPoint = 0)
    {
        auto clip = MakeClip(start, end, inPoint);
        sequence->AddAudioSourceSequenceClip(clip, track, false, true);
        return clip;
    }
};

/// Links a's tail with b's head, with matching fades over their overlap (a ends inside b).
inline void Crossfade(const boost::intrusive_ptr<hbe::AudioClip>& a, const boost::intrusive_ptr<hbe::AudioClip>& b)
{
    const int64_t overlap = a->GetEndTime() - b->GetStartTime();
    a->SetTailCrossfadeClip(b);
    b->SetHeadCrossfadeClip(a);
    a->SetFadeOutParams(Fade(a->GetDuration() - overlap, a->GetDuration(), false));
    b->SetFadeInParams(Fade(0, overlap, true));
}

} // namespace edtest

namespace edtest {

/// A silent stereo source of `length` samples.
inline boost::intrusive_ptr<hbe::AudioSourceSequence> MakeSource(int64_t length)
{
    std::vector<float> zeros(size_t(length), 0.0f);
    const float* channels[] = {zeros.data(), zeros.data()};
    auto source = hbe::AudioSourceSequence::CreateEmpty(u"source", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000));
    source->AddAudio(hbe::CreateAudioSelectionFromBuffers(0, length, 2, channels, 48000), false);
    return source;
}

} // namespace edtest
