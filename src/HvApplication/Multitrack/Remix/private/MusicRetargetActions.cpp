// The undoable steps of installing a remix on a clip and taking it off, the remap of the clip's
// automation into the remixed timeline and back, and the clip's recorded source range in samples.

#include "Multitrack/Remix/MusicRetargetActions.h"

#include <limits>
#include <vector>

#include <boost/integer/common_factor_rt.hpp>

#include "Asset/MultitrackAsset.h"
#include "Localization/LocString.h"
#include "Multitrack/Clips/ClipStretch.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/private/AudioComponentActions.h"
#include "Multitrack/Remix/private/MusicRetargetSupport.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/StretchParameters.h"
#include "zvundo/MultiAction.h"
#include "hbe/AudioClipUtils.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ClipMusicRetargetParameters.h"
#include "hbe/PropertyList.h"
#include "hvc/KeyframeContainer.h"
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

int64_t TargetSamples(float sampleRate, const hbe::ClipMusicRetargetParameters::Rational& target)
{
    // Single precision throughout, as the settings' users compute it.
    const float seconds = float(target.numerator()) / float(target.denominator());
    return int64_t(sampleRate * seconds);
}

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

namespace app::MusicRetargetActions {

namespace {

using ClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;
using SequencePtr = boost::intrusive_ptr<hbe::AudioSourceSequence>;
using ResultsPtr = std::shared_ptr<hvc::components::MusicRetargetResults>;
using Rational = hvc::components::MusicRetargetResults::Rational;
using Wide = __int128;

Wide WideGcd(Wide a, Wide b)
{
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0) {
        const Wide rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

/// A count of samples held in the 64-bit range (damaged results can reach past it).
int64_t Held(Wide samples)
{
    if (samples > Wide(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    // Kept off the lowest value, whose magnitude has no 64-bit form (rationals normalise by it).
    if (samples < -Wide(std::numeric_limits<int64_t>::max()))
        return -std::numeric_limits<int64_t>::max();
    return int64_t(samples);
}

/// A double truncated to samples, held in the 64-bit range; not a number gives 0.
int64_t Truncated(double samples)
{
    if (!(samples == samples))
        return 0;
    if (samples >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (samples <= -9.2e18)
        return -std::numeric_limits<int64_t>::max();
    return int64_t(samples);
}

/// numerator / denominator × rate, exact, truncated towards zero. Results come from session files:
/// a product beyond 64 bits is held at the nearest end of the range instead of overflowing.
int64_t TruncatedProduct(Wide numerator, Wide denominator, int64_t rate)
{
    if (denominator == 0)
        return 0;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const Wide g = WideGcd(numerator, denominator);
    if (g > 1) {
        numerator /= g;
        denominator /= g;
    }
    const Wide g2 = WideGcd(rate, denominator);
    Wide product = 0;
    if (__builtin_mul_overflow(numerator, Wide(rate) / g2, &product))
        return (numerator < 0) != (rate < 0) ? -std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::max();
    return Held(product / (denominator / g2));
}

/// truncate(seconds × rate / divisor), exact.
int64_t SegmentSamples(const Rational& seconds, int64_t rate, int64_t divisor = 1)
{
    return TruncatedProduct(seconds.numerator(), Wide(seconds.denominator()) * divisor, rate);
}

/// truncate((first + second) × rate), the sum taken exactly before truncating.
int64_t SegmentEndSamples(const Rational& first, const Rational& second, int64_t rate)
{
    const Wide numerator =
        Wide(first.numerator()) * second.denominator() + Wide(second.numerator()) * first.denominator();
    return TruncatedProduct(numerator, Wide(first.denominator()) * second.denominator(), rate);
}

/// Where a position of the remixed audio lies in the clip: p / rate normalised, as double seconds,
/// times the stretch ratio when stretched, times the rate, truncated.
int64_t ClipTimeOf(int64_t position, int64_t rate, double ratio, bool stretched)
{
    double seconds = boost::rational_cast<double>(Rational(position, rate));
    if (stretched)
        seconds *= ratio;
    return Truncated(seconds * double(rate));
}

/// The clip times at which a recorded keyframe time plays in the remix: unstretched to source time
/// when stretched, mapped through the results as normalised rational seconds, stretched back.
std::vector<int64_t> RemappedTimes(int64_t time, int64_t rate, double ratio, bool stretched,
                                   const hvc::components::MusicRetargetResults& results)
{
    if (stretched)
        time = Truncated(double(time) / ratio);
    std::vector<Rational> remixed;
    results.RemapTime(Rational(time, rate), remixed);
    std::vector<int64_t> times;
    for (const Rational& at : remixed) {
        double seconds = boost::rational_cast<double>(at);
        if (stretched)
            seconds *= ratio;
        times.push_back(Truncated(double(rate) * seconds));
    }
    return times;
}

/// The automation of one parameter in the remixed timeline, from what it held before the remix:
/// each recorded keyframe where its moment plays (as often as it plays), and at each segment's two
/// ends the value the recorded curve has where the segment's steady part starts and ends.
hvc::KeyframeSet RemixedKeyframes(const hvc::KeyframeSet& recorded, const hvc::components::MusicRetargetResults& results,
                                  int64_t rate, double ratio, bool stretched)
{
    hvc::KeyframeSet remixed;
    for (const hvc::KeyframeBase<float>& keyframe : recorded)
        for (int64_t at : RemappedTimes(keyframe.GetTime(), rate, ratio, stretched, results))
            remixed.insert(hvc::KeyframeBase<float>(keyframe.GetValue(), at, keyframe.GetFirstFlag(), false));

    hvc::KeyframeContainer curve;
    const hvc::KeyframeContainer::ChangeSuspender quiet(curve);
    curve.SetKeyframes(recorded, false);
    const auto& segments = results.GetSegments();
    int64_t p = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto& segment = segments[i];
        const int64_t h = SegmentSamples(segment.crossfade, rate, 2);
        const int64_t a = SegmentSamples(segment.sourceStart, rate);
        const int64_t e = SegmentEndSamples(segment.sourceStart, segment.duration, rate);
        const int64_t d = SegmentSamples(segment.duration, rate);
        const Wide steady = i == 0 ? Wide(d) - h : (i + 1 < segments.size() ? Wide(d) - 2 * Wide(h) : Wide(d));
        remixed.insert(hvc::KeyframeBase<float>(curve.GetValue(Held(Wide(a) + h)), ClipTimeOf(p, rate, ratio, stretched)));
        remixed.insert(hvc::KeyframeBase<float>(curve.GetValue(Held(Wide(e) - h)),
                                                ClipTimeOf(Held(p + steady), rate, ratio, stretched)));
        p = Held(p + steady + 1 + 2 * Wide(h));
    }
    return remixed;
}

/// Adds the step that gives the parameter its automation for the clip's new state: remapped from
/// what was recorded when remix was set up (a set, `results` given), or what was recorded (a
/// reset). A parameter recorded without keyframes stays without; on a reset, a parameter with no
/// record loses the automation made after the remix; on a set it is left alone.
void RemapComponentKeyframes(const boost::intrusive_ptr<hbe::AudioComponent>& component, uint32_t index,
                             const hvc::KeyframeSet& keyframes, const std::vector<hbe::ComponentKeyframeInfo>& infos,
                             const ResultsPtr& results, const ClipPtr& clip,
                             const boost::intrusive_ptr<zvundo::MultiAction>& compound)
{
    if (!component || !compound)
        return;
    const hvc::KeyframeSet old = keyframes;
    const hbe::ComponentKeyframeInfo* entry = nullptr;
    for (const hbe::ComponentKeyframeInfo& info : infos)
        if (info.component == component->GetGuid() && info.parameter == index) {
            entry = &info;
            break;
        }
    const bool reset = !results || results->Empty() || !clip;
    if (!entry) {
        if (reset)
            compound->AddAction(new SetKeyframesAction(u"", false, component, int(index), old, hvc::KeyframeSet()));
        return;
    }
    hvc::KeyframeSet remapped;
    if (reset) {
        remapped = entry->keyframes;
    } else if (!entry->keyframes.empty()) {
        // Without recorded keyframes the curve is its default: nothing to follow the remix.
        const int64_t rate = clip->GetSourceAudioFormat().GetSampleRate();
        if (rate <= 0)
            return;
        const double ratio = clip->GetStretchRatio();
        const bool stretched = ratio != 1.0 && clip->IsStretchEnabled();
        remapped = RemixedKeyframes(entry->keyframes, *results, rate, ratio, stretched);
    }
    compound->AddAction(new SetKeyframesAction(u"", false, component, int(index), old, remapped));
}

boost::intrusive_ptr<zvundo::Action> CreateRetargetSequenceAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                                                  const ClipPtr& clip, const SequencePtr& sequence,
                                                                  const ResultsPtr& results,
                                                                  const zvcore::UTF16String& name)
{
    if (!document || !clip || !sequence)
        return nullptr;
    const boost::intrusive_ptr<MultitrackAsset> asset = document->GetMultitrackAsset();
    const boost::intrusive_ptr<hbe::MultitrackSequence> multitrack = asset ? asset->GetMultitrackSequence() : nullptr;
    const boost::intrusive_ptr<hbe::Track> track = multitrack ? multitrack->TrackForClip(clip) : nullptr;
    if (!track)
        return nullptr;
    const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(clip, track));
    const int64_t start = clip->GetStartTime();
    int64_t offset = 0;
    int64_t length = 0;
    if (results && !results->Empty()) {
        length = sequence->GetDuration();
    } else {
        MusicRetargetUtils::GetSourceRangeInSamples(clip, offset, length);
        if (length < 0)
            length = sequence->GetDuration();
    }
    const boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(name));

    // The stretch to the exact target, or back from it.
    const hbe::ClipMusicRetargetParameters settings =
        hbe::ClipMusicRetargetParameters::GetClipMusicRetargetParameters(*clip->GetPropertyList());
    hbe::StretchParameters stretch = clip->GetStretchParameters();
    double factor = 1.0;
    const bool skip = (!settings.stretchExact && stretch.stretchMode == hbe::StretchParameters::MODE_OFF) ||
                      settings.targetDuration <= 0;
    if (!skip) {
        const int64_t duration = sequence->GetDuration();
        if (settings.musicRetargetingEnabled) {
            if (settings.stretchExact && duration > 0) {
                const int64_t target = MusicRetargetUtils::TargetSamples(
                    float(clip->GetSourceAudioFormat().GetSampleRate()), settings.targetDuration);
                stretch.stretchRatio = double(target) / double(duration);
                stretch.stretchType = hbe::StretchParameters::TYPE_POLYPHONIC;
            }
            if (stretch.stretchMode != hbe::StretchParameters::MODE_RENDERED)
                stretch.stretchMode = hbe::StretchParameters::MODE_REALTIME;
        } else if (settings.stretchExact && duration > 0) {
            stretch.stretchRatio = 1.0;
        }
        if (const auto action = CreateStretchClipsAction(
                document, {{clip, stretch}},
                GetLocString("$$$/HvApplication/MusicRetargetUtils/StretchToExactDuration=Stretch Clip to Exact Target "
                             "Duration"),
                true))
            compound->AddAction(action);
        factor = stretch.stretchRatio;
    }
    length = int64_t(double(length) * factor);

    move->newStartTime = start;
    move->newEndTime = start + length;
    move->newFadeIn.beginOffset = move->newFadeIn.endOffset = 0;
    move->newFadeOut.beginOffset = move->newFadeOut.endOffset = length;

    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(multitrack);
    if (!editor)
        return nullptr;
    if (const auto action = editor->CreateMoveClipsAction({move}))
        compound->AddAction(action);
    compound->AddAction(new SwapRetargetSequenceAction(clip, sequence, results, name));
    if (const auto action = editor->CreateTrimClipsAction({move}, true, true))
        compound->AddAction(action);
    if (const auto action = editor->CreateSlipClipAction(clip, offset))
        compound->AddAction(action);

    // The automation follows: remapped into the remixed timeline, or back to what was recorded.
    // A clip that never recorded any (its remix was not set up here) keeps its automation.
    const std::vector<hbe::ComponentKeyframeInfo> infos = hbe::AudioClipUtils::GetClipComponentInfos(clip);
    if (!infos.empty())
        hbe::AudioClipUtils::IterateOverClipComponents(
            clip, [&](const boost::intrusive_ptr<hbe::AudioComponent>& component, uint32_t index,
                      const hvc::KeyframeSet& keyframes) {
                RemapComponentKeyframes(component, index, keyframes, infos, results, clip, compound);
            });
    return compound;
}

} // namespace

boost::intrusive_ptr<zvundo::Action> CreateSetRetargetSequenceAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                                                     const ClipPtr& clip, const SequencePtr& sequence,
                                                                     const ResultsPtr& results,
                                                                     const zvcore::UTF16String& name)
{
    return CreateRetargetSequenceAction(document, clip, sequence, results, name);
}

boost::intrusive_ptr<zvundo::Action> CreateResetRetargetSequenceAction(const boost::intrusive_ptr<MultitrackDocument>& document,
                                                                       const ClipPtr& clip, const zvcore::UTF16String& name)
{
    return CreateRetargetSequenceAction(document, clip, clip ? clip->GetTrueAudioSourceSequence() : nullptr, nullptr,
                                        name);
}

} // namespace app::MusicRetargetActions
