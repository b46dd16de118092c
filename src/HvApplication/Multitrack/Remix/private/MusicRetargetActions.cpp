// The undoable steps of installing a remix on a clip and taking it off, and the clip's recorded
// source range in samples.

#include "Multitrack/Remix/MusicRetargetActions.h"

#include <boost/integer/common_factor_rt.hpp>

#include "Asset/MultitrackAsset.h"
#include "Localization/LocString.h"
#include "Multitrack/Clips/ClipStretch.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Remix/private/MusicRetargetSupport.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/StretchParameters.h"
#include "zvundo/MultiAction.h"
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
