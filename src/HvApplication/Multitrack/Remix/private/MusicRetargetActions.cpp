// The undoable steps of installing a remix on a clip and taking it off, and the clip's recorded
// source range in samples.

#include "Multitrack/Remix/MusicRetargetActions.h"

#include <boost/integer/common_factor_rt.hpp>

#include "Multitrack/Remix/private/MusicRetargetSupport.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ClipMusicRetargetParameters.h"
#include "hbe/PropertyList.h"
#include "hvc/components/MusicRetarget.h"
#include "zvcore/debug/Assert.h"

namespace app {

SwapRetargetSequenceAction::SwapRetargetSequenceAction(const ClipPtr& clip, const SequencePtr& sequence,
                                                       const ResultsPtr& results, const zvcore::UTF16String& name)
    : Action(true, false, name), clip_(clip), oldSequence_(clip ? clip->GetProxyAudioSourceSequence() : nullptr),
      newSequence_(sequence),
      oldResults_(clip ? hbe::ClipMusicRetargetParameters::GetMusicRetargetResults(*clip->GetPropertyList()) : nullptr),
      newResults_(results)
{
}

SwapRetargetSequenceAction::~SwapRetargetSequenceAction() = default;

void SwapRetargetSequenceAction::RedoSelf() { Apply(clip_, newSequence_, newResults_); }

void SwapRetargetSequenceAction::UndoSelf() { Apply(clip_, oldSequence_, oldResults_); }

void SwapRetargetSequenceAction::Apply(const ClipPtr& clip, const SequencePtr& sequence, const ResultsPtr& results)
{
    if (!clip || !sequence)
        return;
    hbe::PropertyList& list = *clip->GetPropertyList();
    if (!results || results->Empty())
        hbe::ClipMusicRetargetParameters::RemoveMusicRetargetResults(list);
    else
        hbe::ClipMusicRetargetParameters::SetMusicRetargetResults(list, results);
    clip->SetProxyAudioSourceSequence(sequence);
}

namespace MusicRetargetUtils {

namespace {

/// Seconds as samples at the rate, truncated: (rate / g × numerator) / (denominator / g), with g
/// the greatest common divisor of the rate and the denominator.
int64_t ToSamples(const hbe::ClipMusicRetargetParameters::Rational& seconds, int64_t rate)
{
    // The stored settings are read with a zero denominator taken as the default, and
    // boost::rational keeps its denominator positive: never a division by zero.
    if (!HV_CHECK(seconds.denominator() > 0, "a stored rational with a denominator of 0") || rate == 0)
        return 0;
    const int64_t g = boost::integer::gcd(rate < 0 ? -rate : rate, seconds.denominator());
    return (rate / g * seconds.numerator()) / (seconds.denominator() / g);
}

} // namespace

void GetSourceRangeInSamples(const ClipPtr& clip, int64_t& offset, int64_t& length)
{
    offset = 0;
    length = 0;
    const boost::intrusive_ptr<hbe::AudioSourceSequence> source = clip ? clip->GetTrueAudioSourceSequence() : nullptr;
    if (!source)
        return;
    const hbe::ClipMusicRetargetParameters settings =
        hbe::ClipMusicRetargetParameters::GetClipMusicRetargetParameters(*clip->GetPropertyList());
    const int64_t rate = source->GetAudioFormat().GetSampleRate();
    offset = ToSamples(settings.sourceClipRangeStart, rate);
    length = ToSamples(settings.sourceClipDuration, rate);
}

} // namespace MusicRetargetUtils

} // namespace app
