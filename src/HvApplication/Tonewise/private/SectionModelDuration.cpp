/*
 * Brings a clip to a target duration either by stretching it or by remixing its music. The target
 * is kept as a clip property, while length, stretch ratio and remix settings are read from the
 * clip each time they are needed. SetParamNormalized picks the path for a write, and changes to
 * the clip end in PostClipAction, which runs them without undo. While active, the model follows
 * the clip's start and end times, and takes the active document as its session whenever that
 * changes.
 */
#include "Tonewise/SectionModelDuration.h"

#include <cmath>
#include <cstdint>

#include <boost/rational.hpp>

#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Localization/LocString.h"
#include "Multitrack/Clips/ClipStretch.h"
#include "Multitrack/Document/DocumentActionHelper.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Remix/MusicRetargetUtils.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/SectionModelHelpers.h"
#include "Tonewise/TonewiseKeys.h"
#include "TonewiseRegistrations.h"
#include "hbe/Clip.h"
#include "hbe/ClipMusicRetargetParameters.h"
#include "hbe/PropertyList.h"
#include "tonewise/Factory.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/SectionParams.h"
#include "tonewise/TonewiseConstants.h"
#include "zvundo/Action.h"

namespace app::Tonewise {

namespace {

using Params = tonewise::SectionModelDurationParams;
using RemixSettings = hbe::ClipMusicRetargetParameters;

const char* const kModelName = "model_duration";
const char* const kDisplayName = "$$$/tonewise/Sections/Duration=Duration";

/// Targets within this many seconds of the clip's length change nothing.
constexpr float kTargetTolerance = 0.00001f;
/// A remix target within a second of the original length is the original.
constexpr float kRemixRevertTolerance = 1.0f;
/// The two values the remix-setting switch chooses between.
constexpr float kRemixSettingOn = 0.2f;
constexpr float kRemixSettingOff = 1.0f;

/// |a - b|: the difference taken in single precision, its magnitude in double.
float Distance(float a, float b) { return float(std::fabs(double(a - b))); }

std::string TargetPath() { return MakeNestedPath(kDurationSectionKey, kTargetDurationKey); }

} // namespace

SectionModelDuration::SectionModelDuration(std::string adjustmentsMode,
                                           const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                                           boost::intrusive_ptr<MultitrackDocument> document, bool listenToComponents)
    : SectionModelHalvernBase(std::move(adjustmentsMode), clip, kDurationSectionKey, Params::kEnabled,
                              Params::sParamDefinitions, listenToComponents),
      audioClip_(clip), document_(std::move(document))
{
}

SectionModelDuration::~SectionModelDuration()
{
    // The callbacks capture a bare this, so none of these connections may outlive the model.
    clipEndConnection_.disconnect();
    clipStartConnection_.disconnect();
    activeDocumentConnection_.disconnect();
}

std::string SectionModelDuration::GetName() const { return kModelName; }

bool SectionModelDuration::GetSectionDefinition(tonewise::SectionDefinition& out) const
{
    out = tonewise::SectionDefinition(kModelName, GetLocString(kDisplayName), zvcore::proplist::PropList(),
                                      Params::sParamDefinitions, {}, kDurationSectionKey);
    return true;
}

// --- what the clip says

int SectionModelDuration::ClipRate() const { return audioClip_ ? audioClip_->GetAudioFormat().GetSampleRate() : 0; }

float SectionModelDuration::ClipLength() const
{
    // A clip without a rate (offline, no format) has no length in seconds.
    const int rate = ClipRate();
    // The duration counts samples at the clip's own rate: 96000 at 48000 per second is 2 seconds.
    return rate > 0 ? float(audioClip_->GetDuration()) / float(rate) : 0.0f;
}

float SectionModelDuration::StretchRatio() const
{
    return audioClip_ ? float(audioClip_->GetStretchParameters().stretchRatio) : 1.0f;
}

float SectionModelDuration::UnstretchedLength() const
{
    // A damaged ratio (not positive) would make every limit infinite.
    const float ratio = StretchRatio();
    // A clip that lasts 20 s at a ratio of 2 is 10 s long unstretched.
    return ratio > 0.0f ? ClipLength() / ratio : ClipLength();
}

float SectionModelDuration::OriginalLength() const
{
    // The source duration kept with the remix settings comes first, because the current length of
    // a remixed clip says nothing about its original one. If it is zero, the unstretched length is
    // used.
    if (audioClip_) {
        const RemixSettings settings = RemixSettings::GetClipMusicRetargetParameters(*audioClip_->GetPropertyList());
        // Both parts become float before the division, so 3/2 gives 1.5 and not 1.
        const float original =
            float(settings.sourceClipDuration.numerator()) / float(settings.sourceClipDuration.denominator());
        if (original > 0.0f)
            return original;
    }
    return UnstretchedLength();
}

bool SectionModelDuration::IsRemixActive() const
{
    if (!audioClip_)
        return false;
    // The enabled flag alone is not enough: with invalid remix data the clip counts as not remixed
    // and is handled by stretching.
    const hbe::PropertyList& list = *audioClip_->GetPropertyList();
    return RemixSettings::GetClipMusicRetargetParameters(list).musicRetargetingEnabled &&
           !RemixSettings::IsClipMusicRetargetDataInvalid(list);
}

int SectionModelDuration::ReadStoredTargetDuration(float& target) const
{
    return GetClipProperty(GetClip(), TargetPath(), target) ? tonewise::kResult_NoError
                                                            : tonewise::kResult_ValueNotRetrievable;
}

bool SectionModelDuration::HasTargetDuration() const
{
    float target = 0.0f;
    return ReadStoredTargetDuration(target) == tonewise::kResult_NoError;
}

// --- reads and writes

int SectionModelDuration::GetParamNormalized(int id, float& normalized) const
{
    // Relies on the order of the ids. A new parameter placed inside this range needs its own case,
    // or it falls to the default and is read as a stored section value.
    if (id < Params::kTargetDuration || id > Params::kRemixSmoothness)
        return SectionModelHalvernBase::GetParamNormalized(id, normalized);
    float physical = 0.0f;
    switch (id) {
    case Params::kMethod:
        // 0 stands for remix and 1 for stretch, in step with SetParamNormalized, which takes a
        // value below 0.5 as remix.
        normalized = IsRemixActive() ? 0.0f : 1.0f;
        return tonewise::kResult_NoError;
    case Params::kRemixSwitch: {
        const float setting =
            audioClip_ ? RemixSettings::GetClipMusicRetargetParameters(*audioClip_->GetPropertyList()).parameter12Value
                       : kRemixSettingOff;
        // The scale is reversed: the lower setting means on. The threshold lies between the two
        // values this model writes, so 0.2 reads as 1 and 1.0 reads as 0.
        normalized = setting < 0.5f ? 1.0f : 0.0f;
        return tonewise::kResult_NoError;
    }
    case Params::kTargetDuration:
        // The clip's length stands in until a stored target overwrites it, so a clip that was
        // never given a target reports its present length.
        physical = ClipLength();
        ReadStoredTargetDuration(physical);
        break;
    case Params::kSampleRate:
        physical = document_ ? float(document_->GetAudioSampleRate()) : 0.0f;
        break;
    case Params::kMinTarget:
        // Remix goes down to 10 s, or to the clip's own length if that is shorter; stretching goes
        // down to an eighth. A 40 s clip gives 10 s and 5 s.
        physical = IsRemixActive() ? std::min(UnstretchedLength(), 10.0f) : UnstretchedLength() * 0.125f;
        break;
    case Params::kMaxTarget:
        // Remix goes up to 86400 s, which is a day, or further if the clip itself is longer;
        // stretching goes up to eight times the length, 320 s for a 40 s clip.
        physical = IsRemixActive() ? std::max(UnstretchedLength(), 86400.0f) : UnstretchedLength() * 8.0f;
        break;
    default:
        ReadStoredParamValue(kDurationSectionKey, id, physical);
        break;
    }
    ToNormalized(id, physical, normalized);
    return tonewise::kResult_NoError;
}

int SectionModelDuration::SetParamNormalized(int id, float normalized)
{
    if (GetParamDefinition(id).IsReadOnly())
        return tonewise::kResult_ReadOnly;
    const bool changesClip = id == Params::kTargetDuration || id == Params::kMethod || id == Params::kRemixSwitch;
    // Without the session there is no one to run the clip's actions; a clip without a rate has no
    // length to reach.
    if ((changesClip || id == Params::kEnabled || id == Params::kRemixSmoothness) && !document_)
        return tonewise::kResult_UnknownError;
    if (changesClip && ClipRate() <= 0)
        return tonewise::kResult_UnknownError;
    switch (id) {
    case Params::kTargetDuration: {
        // Zero is not a duration but a request to drop the target. The original length is then
        // restored and the property removed, provided a positive target was stored.
        if (normalized > 0.0f) {
            float physical = 0.0f;
            if (!ToPhysical(id, normalized, physical))
                return tonewise::kResult_OutOfRange;
            ApplyTargetDuration(physical);
            return tonewise::kResult_NoError;
        }
        float target = 0.0f;
        if (ReadStoredTargetDuration(target) == tonewise::kResult_NoError && target > 0.0f) {
            RestoreOriginalDuration();
            RemoveClipProperty(GetClip(), TargetPath());
        }
        return tonewise::kResult_NoError;
    }
    case Params::kMethod:
        SetRemixMode(normalized < 0.5f);
        return tonewise::kResult_NoError;
    case Params::kRemixSwitch: {
        const float value = normalized > 0.5f ? kRemixSettingOn : kRemixSettingOff;
        const float current = RemixSettings::GetClipMusicRetargetParameters(*audioClip_->GetPropertyList()).parameter12Value;
        // A setting already within 0.001 of the wanted one posts no action.
        if (Distance(value, current) > 0.001f)
            SetRemixValue(value);
        return tonewise::kResult_NoError;
    }
    // Only stored with the section; no action is posted to the clip.
    case Params::kRemixSmoothness: {
        float physical = 0.0f;
        ToPhysical(id, normalized, physical);
        WriteStoredParamValue(kDurationSectionKey, id, physical);
        return tonewise::kResult_NoError;
    }
    default:
        return SectionModelHalvernBase::SetParamNormalized(id, normalized);
    }
}

int SectionModelDuration::SetSectionEnabled(bool enabled)
{
    bool stored = true;
    // The early return needs a successful read, so a flag that cannot be read is written even when
    // it would match the initial true.
    if (GetSectionEnabled(stored) == tonewise::kResult_NoError && stored == enabled)
        return tonewise::kResult_NoError;
    // The flag must be stored before ApplyTargetDuration runs, since that reads it back to decide
    // whether it may stretch.
    SectionModelHalvernBase::SetSectionEnabled(enabled);
    if (!enabled) {
        // The stored target stays on the clip, which is what lets a later switch back on apply it
        // again.
        RestoreOriginalDuration();
    } else {
        float target = 0.0f;
        if (ReadStoredTargetDuration(target) == tonewise::kResult_NoError)
            ApplyTargetDuration(target);
    }
    return tonewise::kResult_NoError;
}

// --- the clip's changes

void SectionModelDuration::PostClipAction(const boost::intrusive_ptr<zvundo::Action>& action)
{
    // A null action counts as nothing to do.
    if (!action)
        return;
    action->SetActionType(tonewise::kActionType_SetSectionModelParam);
    // Runs on the active document and not on document_. While the model is active,
    // OnActiveDocumentChanged keeps the two in step.
    DocumentActionHelper::ExecuteActionOnActiveDocumentWithoutUndo(action);
}

void SectionModelDuration::ApplyStretchParameters(const hbe::StretchParameters& parameters)
{
    PostClipAction(CreateChangeClipStretchPropertiesAction(document_, {{audioClip_, parameters}}, {}));
}

void SectionModelDuration::ApplyTargetDuration(float target)
{
    if (ClipRate() <= 0)
        return;
    const float current = ClipLength();
    // Returning here also leaves the stored target as it was.
    if (Distance(target, current) <= kTargetTolerance)
        return;
    // Heard back through the clip as a change of the whole section.
    SetClipProperty(GetClip(), TargetPath(), target);
    const float ratioNow = StretchRatio();
    const float unstretched = ratioNow > 0.0f ? current / ratioNow : current;
    // A section whose flag was never written reads as on, and is on: a target set is applied.
    bool sectionOn = true;
    GetSectionEnabled(sectionOn);
    // The ratio is taken against the unstretched length, because a stretch ratio replaces the old
    // one and does not multiply it. For a clip of 20 s at ratio 2, a target of 15 s gives 15 / 10
    // = 1.5; dividing by the current 20 s would give 0.75.
    const float ratio = unstretched > 0.0f ? target / unstretched : 1.0f;
    // With the section off the target is stored all the same, but the clip is not stretched toward
    // it.
    const bool stretch = sectionOn && Distance(ratio, 1.0f) > kTargetTolerance;
    if (!stretch) {
        hbe::StretchParameters parameters = audioClip_->GetStretchParameters();
        // Checked first so that a clip which is not stretched gets no needless action.
        if (parameters.stretchMode != hbe::StretchParameters::MODE_OFF) {
            parameters.stretchMode = hbe::StretchParameters::MODE_OFF;
            parameters.stretchRatio = 1.0;
            ApplyStretchParameters(parameters);
        }
    }
    // An active remix reaches the target by its own settings, so no stretch toward the target is
    // set up on this path.
    if (IsRemixActive()) {
        ApplyRemixTarget(target);
        return;
    }
    if (!stretch)
        return;
    hbe::StretchParameters parameters = audioClip_->GetStretchParameters();
    // Stretching is switched on by an action of its own, before the one that sets the ratio.
    if (parameters.stretchMode == hbe::StretchParameters::MODE_OFF) {
        parameters.stretchMode = hbe::StretchParameters::MODE_REALTIME;
        ApplyStretchParameters(parameters);
    }
    // Read again because the action above may have changed the clip, and the local copy would then
    // be out of date.
    parameters = audioClip_->GetStretchParameters();
    parameters.stretchRatio = double(ratio);
    parameters.stretchType = hbe::StretchParameters::TYPE_POLYPHONIC;
    ApplyStretchParameters(parameters);
}

void SectionModelDuration::ApplyRemixTarget(float target)
{
    const int rate = ClipRate();
    if (rate <= 0)
        return;
    // The comparison is strict: for an original of 30 s, a target of 30.5 s reverts the clip,
    // while 31 s is remixed.
    if (Distance(target, OriginalLength()) < kRemixRevertTolerance) {
        PostClipAction(MusicRetargetUtils::CreateRevertClipIntoOriginalAction(document_, audioClip_));
        return;
    }
    RemixSettings settings = RemixSettings::GetClipMusicRetargetParameters(*audioClip_->GetPropertyList());
    settings.musicRetargetingEnabled = true;
    // The target becomes a fraction over the clip's rate, cut down to a whole number of samples:
    // 12.5 s at 48000 is 600000 / 48000.
    settings.targetDuration = RemixSettings::Rational(int64_t(float(rate) * target), int64_t(rate));
    PostClipAction(MusicRetargetUtils::CreateChangeClipRetargetParametersAction(document_, audioClip_, settings, {}));
}

void SectionModelDuration::SetRemixMode(bool useRemix)
{
    // Taken before the switch, since changing the method can change the clip's length. Without a
    // stored target, the present length is what the new method has to reach.
    float target = ClipLength();
    ReadStoredTargetDuration(target);
    if (useRemix && !IsRemixActive()) {
        // The stretch is removed first, so that it does not act on top of the remix.
        hbe::StretchParameters parameters = audioClip_->GetStretchParameters();
        if (parameters.stretchMode != hbe::StretchParameters::MODE_OFF) {
            parameters.stretchMode = hbe::StretchParameters::MODE_OFF;
            parameters.stretchRatio = 1.0;
            ApplyStretchParameters(parameters);
        }
        // Without a different target it is enough to switch the remix on. Otherwise
        // ApplyRemixTarget enables it and sets the duration in a single action, or reverts if the
        // target is close to the original.
        if (target == ClipLength())
            SetRemixEnabled(true);
        else
            ApplyRemixTarget(target);
    } else if (!useRemix && IsRemixActive()) {
        SetRemixEnabled(false);
    }
    // Covers the case where the switch left the clip at another length. ApplyTargetDuration then
    // works with the method now in force and returns at once if the length already fits.
    if (target != ClipLength())
        ApplyTargetDuration(target);
}

void SectionModelDuration::SetRemixEnabled(bool enable)
{
    // Copied before the revert below, so the settings posted after it are the earlier ones with
    // only the enabled flag changed.
    RemixSettings settings = RemixSettings::GetClipMusicRetargetParameters(*audioClip_->GetPropertyList());
    if (enable == IsRemixActive())
        return;
    if (!enable)
        PostClipAction(MusicRetargetUtils::CreateRevertClipIntoOriginalAction(document_, audioClip_));
    settings.musicRetargetingEnabled = enable;
    PostClipAction(MusicRetargetUtils::CreateChangeClipRetargetParametersAction(document_, audioClip_, settings, {}));
}

void SectionModelDuration::SetRemixValue(float value)
{
    // Starts from the clip's present settings, because the action takes the whole set and the
    // other fields must keep their values.
    RemixSettings settings = RemixSettings::GetClipMusicRetargetParameters(*audioClip_->GetPropertyList());
    settings.parameter12Value = value;
    PostClipAction(MusicRetargetUtils::CreateChangeClipRetargetParametersAction(document_, audioClip_, settings, {}));
}

void SectionModelDuration::RestoreOriginalDuration()
{
    // A remix is undone by the revert action alone. Otherwise only the ratio goes back to 1 and
    // the stretch mode stays as it is; a ratio that is already 1 posts nothing.
    if (IsRemixActive()) {
        PostClipAction(MusicRetargetUtils::CreateRevertClipIntoOriginalAction(document_, audioClip_));
        return;
    }
    hbe::StretchParameters parameters = audioClip_->GetStretchParameters();
    if (parameters.stretchRatio != 1.0) {
        parameters.stretchRatio = 1.0;
        ApplyStretchParameters(parameters);
    }
}

// --- following the clip and the active document

void SectionModelDuration::SetActive(bool active)
{
    SectionModelHalvernBase::SetActive(active);
    if (!active) {
        activeDocumentConnection_.disconnect();
        clipStartConnection_.disconnect();
        clipEndConnection_.disconnect();
        return;
    }
    activeDocumentConnection_ = DocumentManager::Get().GetActiveDocumentChangedSignal().connect(
        [this](const boost::intrusive_ptr<Document>& active, const boost::intrusive_ptr<Document>&) {
            OnActiveDocumentChanged(active);
        });
    // Both ends are followed because moving either one can change the clip's length.
    if (audioClip_) {
        clipStartConnection_ =
            audioClip_->GetClipStartTimeChangedSignal().connect([this](const boost::intrusive_ptr<hbe::Clip>&) {
                OnClipTimeChanged();
            });
        clipEndConnection_ = audioClip_->GetClipEndTimeChangedSignal().connect(
            [this](const boost::intrusive_ptr<hbe::Clip>&) { OnClipTimeChanged(); });
    }
}

void SectionModelDuration::OnClipPropertyChanged(const boost::intrusive_ptr<hbe::Clip>& clip,
                                                 const std::string& rootKey, const std::set<std::string>& changedPaths)
{
    SectionModelHalvernBase::OnClipPropertyChanged(clip, rootKey, changedPaths);
    // Remix settings feed several parameters at once, among them the method, the switch and both
    // limits, so the notice passes -1 and names no single one.
    if (rootKey == hbe::kMusicRetargetParametersProperty)
        NotifyParamChanged(-1, 0.0f);
}

void SectionModelDuration::OnClipTimeChanged()
{
    float normalized = 0.0f;
    // Sends the length the clip has now, not the stored target.
    ToNormalized(Params::kTargetDuration, ClipLength(), normalized);
    NotifyParamChanged(Params::kTargetDuration, normalized);
}

void SectionModelDuration::OnActiveDocumentChanged(const boost::intrusive_ptr<Document>& active)
{
    // Must be read before document_ is replaced, or there would be no old rate to compare with.
    const int oldRate = document_ ? document_->GetAudioSampleRate() : 0;
    // Becomes null when the active document is not a multitrack session. The sample rate then
    // reads as 0, and SetParamNormalized turns down the writes that need a session.
    document_ = dynamic_cast<MultitrackDocument*>(active.get());
    const int newRate = document_ ? document_->GetAudioSampleRate() : 0;
    float normalized = 0.0f;
    if (oldRate != newRate && ToNormalized(Params::kSampleRate, float(newRate), normalized))
        NotifyParamChanged(Params::kSampleRate, normalized);
}

// --- creation

SectionModelPtr CreateDurationSectionModel(const std::string& adjustmentsMode, const tonewise::SectionDefinition&,
                                           const boost::intrusive_ptr<MultitrackDocument>& document,
                                           const boost::intrusive_ptr<hbe::Clip>& clip, bool listenToComponents)
{
    // The write paths count on audioClip_ being set, so a clip of another kind gets no model.
    auto* audio = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get());
    if (!audio)
        return nullptr;
    return new SectionModelDuration(adjustmentsMode, audio, document, listenToComponents);
}

// Registration happens as a side effect of initializing this constant. The registered function
// hands CreateDurationSectionModel to CreateSectionMultiModel as the way to build a model for a
// clip.
extern const bool kDurationSectionRegistered = [] {
    tonewise::factory::RegisterModelClass(
        kModelName, [](const std::string& mode, const tonewise::SectionDefinition& definition,
                       const boost::intrusive_ptr<tonewise::SessionHandlerInterface>& handler,
                       const tonewise::ClipModelList& clipModels, bool listen, SectionModelPtr& result) {
            CreateSectionMultiModel(mode, definition, handler, clipModels, listen, result, &CreateDurationSectionModel);
        });
    return true;
}();

} // namespace app::Tonewise
