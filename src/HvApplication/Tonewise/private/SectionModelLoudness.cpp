/*
 * Matches a clip's volume to a target loudness and keeps the switches, measurement and status in
 * the clip's property list, where separate models of one clip find the same state. Switching
 * matching on leads to UpdateClipGain, which sets the gain from the stored measurement or, lacking
 * one, requests a measurement whose callback stores the value and returns to UpdateClipGain. While
 * a model is active, volume changes come back to it and switch matching on or off by whether the
 * target is still met. Changed clip content drops the stored entries and replays the switches
 * through a temporary model.
 */
#include "Tonewise/SectionModelLoudness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <boost/bind/bind.hpp>

#include "Multitrack/Document/ClipContentChangeDistributor.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/MixTypeUtils.h"
#include "Tonewise/SectionModelHelpers.h"
#include "Tonewise/TonewiseKeys.h"
#include "TonewiseRegistrations.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioParams.h"
#include "hbe/Clip.h"
#include "tonewise/ConfigurationManager.h"
#include "tonewise/Factory.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/SectionConfigs.h"
#include "tonewise/SectionParams.h"
#include "tonewise/TonewiseConstants.h"
#include "zvcore/utility/Murmur3Mixer.h"

namespace app::Tonewise {

namespace {

using Params = tonewise::SectionModelLoudnessParams;

/// The gain at +15 dB: a clip raised this far and still below the target keeps matching on.
constexpr float kMaximumMatchGain = 5.6234f;
/// Relative tolerance of "the gain still meets the target".
constexpr float kTargetTolerance = 0.001f;
/// Names the measurements of this section, so that a repeated request for a clip replaces one
/// still queued.
constexpr char kMeasurementName[] = "MeasureLoudnessForTSPLoudnessModel";

std::string EntryPath(const char* entry) { return MakeNestedPath(kLoudnessSectionKey, entry); }

// Gain is a linear factor, so it enters as decibels: -23 measured with a gain of 0.5 gives about
// -29.02. The floor of 1e-15 turns a gain of zero into -300 dB instead of minus infinity.
float LoudnessAfterGain(float measured, float gain)
{
    return measured + 20.0f * std::log10(std::max(gain, 1e-15f));
}

} // namespace

// The base class is initialised before the members, so it receives a copy of the clip pointer and
// only then is the parameter moved into clip_.
SectionModelLoudness::SectionModelLoudness(const std::string& adjustmentsMode,
                                           const zvcore::proplist::PropList& configuration,
                                           boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip,
                                           boost::intrusive_ptr<MultitrackDocument> document, bool listenToComponents)
    : SectionModelHalvernBase(adjustmentsMode, clip, kLoudnessSectionKey, Params::kEnabled,
                              Params::sParamDefinitions, listenToComponents),
      clip_(std::move(clip)), document_(std::move(document)), adjustmentsMode_(adjustmentsMode)
{
    ReadLoudnessConfiguration(configuration);
}

// The volume callback holds a plain `this`, so the connection must not outlive the model.
SectionModelLoudness::~SectionModelLoudness() { volumeConnection_.disconnect(); }

std::string SectionModelLoudness::GetName() const { return tonewise::kModelLoudness; }

// Minimum, maximum and target are taken together or not at all: they are read into locals first,
// so a configuration lacking one of them leaves the members unchanged. The loudness standard is
// looked at only when all three are present, and may itself be missing.
void SectionModelLoudness::ReadLoudnessConfiguration(const zvcore::proplist::PropList& configuration)
{
    float minimum = 0.0f, maximum = 0.0f, target = 0.0f;
    if (configuration.GetValue(tonewise::SectionLoudnessConfig::kConfig_MinLoudness, minimum) &&
        configuration.GetValue(tonewise::SectionLoudnessConfig::kConfig_MaxLoudness, maximum) &&
        configuration.GetValue(tonewise::SectionLoudnessConfig::kConfig_DefaultLoudness, target)) {
        minimumLoudness_ = minimum;
        maximumLoudness_ = maximum;
        targetLoudness_ = target;
        int32_t standard = 0;
        if (configuration.GetValue(tonewise::SectionLoudnessConfig::kConfig_LoudnessStandard, standard))
            loudnessStandard_ = standard;
    }
    NotifyParamChanged(-1, 0.0f);
}

// The suspender covers exactly the path being written and lasts until the function returns, so the
// write happens while it is held.
template <typename T>
void SectionModelLoudness::WriteEntry(const char* entry, const T& value)
{
    const std::string path = EntryPath(entry);
    hbe::PropertyListSignalSuspender hold(clip_->GetPropertyList(), true, tonewise::kBasicAdjustmentsProperty, path);
    SetClipProperty(boost::intrusive_ptr<hbe::Clip>(clip_), path, value);
}

// ---- stored state and the clip gain

int SectionModelLoudness::GetSectionEnabled(bool& enabled) const
{
    // A clip without the entry counts as on. Auto matching has the opposite default, and
    // OnLoudnessClipContentChanged depends on both when it replays the switches after removing the
    // entries.
    enabled = true;
    GetClipProperty(boost::intrusive_ptr<hbe::Clip>(clip_), EntryPath(kAdjustLoudnessEnabledKey), enabled);
    return tonewise::kResult_NoError;
}

bool SectionModelLoudness::GetAutoLoudnessEnabled() const
{
    bool enabled = false;
    GetClipProperty(boost::intrusive_ptr<hbe::Clip>(clip_), EntryPath(kAutoLoudnessEnabledKey), enabled);
    return enabled;
}

// A missing measurement is a normal state, not only an error: UpdateClipGain takes this result as
// the cue to start measuring, and OnVolumeParameterChanged as the cue to do nothing.
int SectionModelLoudness::GetMeasuredLoudness(float& loudness) const
{
    return GetClipProperty(boost::intrusive_ptr<hbe::Clip>(clip_), EntryPath(kMeasuredLoudnessKey), loudness)
               ? tonewise::kResult_NoError
               : tonewise::kResult_ValueNotRetrievable;
}

// In this file 0 stands for no result, which is also what a missing entry reads as; 1 for a stored
// measurement; 2 for statistics that yielded no value for the requested match type; and 3 for a
// measurement that was asked for.
int SectionModelLoudness::GetAnalysisStatus() const
{
    int32_t status = 0;
    GetClipProperty(boost::intrusive_ptr<hbe::Clip>(clip_), EntryPath(kAnalysisStatusKey), status);
    return status;
}

void SectionModelLoudness::SetAnalysisStatus(int status)
{
    if (status != GetAnalysisStatus())
        WriteEntry(kAnalysisStatusKey, int32_t(status));
}

// Without a volume component the clip counts as unity gain, so the loudness after gain equals the
// measured one.
float SectionModelLoudness::GetClipVolumeGain() const
{
    const auto volume = clip_->GetVolumeComp();
    return volume ? volume->GetParam(hbe::AudioGainComp::kVolume) : 1.0f;
}

void SectionModelLoudness::SetClipVolumeGain(float gain)
{
    if (const auto volume = clip_->GetVolumeComp())
        volume->SetParam(hbe::AudioGainComp::kVolume, gain);
}

// ---- parameters

int SectionModelLoudness::SetParamNormalized(int id, float normalized)
{
    if (GetParamDefinition(id).IsReadOnly())
        return tonewise::kResult_ReadOnly;
    if (id < 0)
        return tonewise::kResult_ParamNotRecognized;
    if (id == Params::kEnabled || id == Params::kAutoMatch) {
        float physical = 0.0f;
        ToPhysical(id, normalized, physical);
        if (id == Params::kEnabled)
            SetSectionEnabled(physical > 0.5f);
        else
            SetAutoLoudnessEnabled(physical > 0.5f, true);
        return tonewise::kResult_NoError;
    }
    // This parameter acts as a trigger: above 0.5 it drops the measurement and sets the status to
    // 0, while the clip gain and the auto-match switch stay as they are. It reads back as 0.
    if (id == Params::kDiscardMeasurement) {
        if (normalized > 0.5f) {
            {
                // The inner block ends this suspender before SetAnalysisStatus, which holds its
                // own for a different path.
                const std::string path = EntryPath(kMeasuredLoudnessKey);
                hbe::PropertyListSignalSuspender hold(clip_->GetPropertyList(), true,
                                                      tonewise::kBasicAdjustmentsProperty, path);
                RemoveClipProperty(boost::intrusive_ptr<hbe::Clip>(clip_), path);
            }
            SetAnalysisStatus(0);
        }
        return tonewise::kResult_NoError;
    }
    return tonewise::kResult_ParamNotRecognized;
}

int SectionModelLoudness::GetParamNormalized(int id, float& normalized) const
{
    float physical = 0.0f;
    switch (id) {
    case Params::kEnabled: {
        bool enabled = true;
        GetSectionEnabled(enabled);
        physical = enabled ? 1.0f : 0.0f;
        break;
    }
    case Params::kAutoMatch: physical = GetAutoLoudnessEnabled() ? 1.0f : 0.0f; break;
    case Params::kMeasuredLoudness:
    case Params::kLoudnessAfterGain: {
        float measured = 0.0f;
        // Both loudness values depend on the stored measurement, so without one neither can be
        // read.
        if (GetMeasuredLoudness(measured) != tonewise::kResult_NoError)
            return tonewise::kResult_ValueNotRetrievable;
        physical = id == Params::kMeasuredLoudness ? measured : LoudnessAfterGain(measured, GetClipVolumeGain());
        break;
    }
    case Params::kAnalysisStatus: physical = float(GetAnalysisStatus()); break;
    case Params::kDiscardMeasurement: normalized = 0.0f; return tonewise::kResult_NoError;
    default: return tonewise::kResult_ParamNotRecognized;
    }
    ToNormalized(id, physical, normalized);
    return tonewise::kResult_NoError;
}

int SectionModelLoudness::SetSectionEnabled(bool enabled)
{
    bool current = true;
    if (GetSectionEnabled(current) == tonewise::kResult_NoError && current == enabled)
        return tonewise::kResult_NoError;
    // The switch is stored before the gain moves. A volume callback running during the reset then
    // sees the section off and leaves auto matching alone; in the other order it would find the
    // target missed and clear that switch, so turning the section on again would no longer restore
    // the match.
    WriteEntry(kAdjustLoudnessEnabledKey, enabled);
    // Turning the section on without auto matching also takes the reset branch and sets unity
    // gain.
    UpdateClipGain(enabled && GetAutoLoudnessEnabled(), true, false);
    NotifyParamChanged(-1, 0.0f);
    return tonewise::kResult_NoError;
}

// resetToUnity separates the two callers' needs: a switch set as a parameter returns the gain to 1
// when matching ends, whereas the volume callback passes false so that the gain just set is kept.
// While the section is off the switch is still stored, but no match is applied.
void SectionModelLoudness::SetAutoLoudnessEnabled(bool enabled, bool resetToUnity)
{
    if (GetAutoLoudnessEnabled() == enabled)
        return;
    WriteEntry(kAutoLoudnessEnabledKey, enabled);
    bool sectionOn = true;
    GetSectionEnabled(sectionOn);
    UpdateClipGain(enabled && sectionOn, resetToUnity, false);
    NotifyParamChanged(Params::kAutoMatch, enabled ? 1.0f : 0.0f);
}

// The gain is the distance to the target turned from decibels into a factor: target -23 and
// measured -29 give 10^(6/20), about 1.995. With no measurement the gain stays unchanged for now,
// and OnLoudnessMeasured calls back here once a value is stored.
void SectionModelLoudness::UpdateClipGain(bool apply, bool resetToUnity, bool notify)
{
    if (apply) {
        float measured = 0.0f;
        if (GetMeasuredLoudness(measured) == tonewise::kResult_NoError)
            SetClipVolumeGain(std::pow(10.0f, (targetLoudness_ - measured) / 20.0f));
        else
            StartLoudnessMeasurement();
    } else if (resetToUnity) {
        SetClipVolumeGain(1.0f);
    }
    if (notify)
        NotifyParamChanged(Params::kAutoMatch, apply ? 1.0f : 0.0f);
}

// ---- measuring

void SectionModelLoudness::StartLoudnessMeasurement()
{
    SetAnalysisStatus(3);
    if (!document_)
        return; // no session to measure in: the status says it waits
    // The request ID is built from the name, the standard and the clip's address, so the same clip
    // and standard give the same ID, while another clip or standard contributes different input.
    zvcore::utility::Murmur3Mixer mixer;
    mixer.MixInData(kMeasurementName, std::strlen(kMeasurementName));
    const int32_t matchType = loudnessStandard_;
    mixer.MixIn(matchType);
    const uint64_t clipAddress = uint64_t(reinterpret_cast<uintptr_t>(clip_.get()));
    mixer.MixIn(clipAddress);
    MatchClipVolumeHelper helper(document_, {boost::intrusive_ptr<hbe::Clip>(clip_)}, mixer.ToGuid());
    // The bound pointer keeps the model alive until the callback is released, which matters for
    // the temporary model in OnLoudnessClipContentChanged. The match type is bound too, so the
    // result is read by the standard it was requested with even if loudnessStandard_ has changed
    // since.
    helper.MeasureLoudness(boost::bind(&SectionModelLoudness::OnLoudnessMeasured, boost::placeholders::_1,
                                       boost::placeholders::_2, boost::intrusive_ptr<SectionModelLoudness>(this),
                                       int(matchType)),
                           true, nullptr, nullptr);
}

// Missing statistics and statistics without a usable value both switch auto matching off, which
// returns the gain to unity if it was on; they differ in the status left behind, 0 or 2.
void SectionModelLoudness::OnLoudnessMeasured(const MatchClipVolumeHelper::ClipPtr& clip,
                                              const MatchClipVolumeHelper::StatisticResultData* statistics,
                                              const boost::intrusive_ptr<SectionModelLoudness>& model, int matchType)
{
    int status = 0;
    float value = 0.0f;
    if (!statistics) {
        model->SetParamNormalized(Params::kAutoMatch, 0.0f);
    } else if (!MatchVolumeUtils::GetAnalysisValueForMatchVolumeType(*statistics, MatchVolumeUtils::MatchType(matchType),
                                                                     value)) {
        model->SetParamNormalized(Params::kAutoMatch, 0.0f);
        status = 2;
    } else {
        // The value must be stored before UpdateClipGain runs below, which would otherwise find no
        // measurement and request another one.
        const std::string path = EntryPath(kMeasuredLoudnessKey);
        hbe::PropertyListSignalSuspender hold(clip->GetPropertyList(), true, tonewise::kBasicAdjustmentsProperty, path);
        SetClipProperty(clip, path, value);
        status = 1;
    }
    model->SetAnalysisStatus(status);
    if (status == 1)
        model->UpdateClipGain(true, true, true);
}

// ---- following the clip gain

void SectionModelLoudness::SetActive(bool active)
{
    // Dropping the old connection first means that repeated activation leaves a single callback.
    volumeConnection_.disconnect();
    if (!active)
        return;
    if (const auto volume = clip_->GetVolumeComp())
        volumeConnection_ = volume->ConnectParameterChanged(
            hbe::AudioGainComp::kVolume, [this](unsigned index, float value) { OnVolumeParameterChanged(index, value); });
}

// Matching lasts as long as the gain meets the target. For a target of -23 the tolerance is about
// 0.023 dB, so a result of -24 switches it off. It also works the other way: a gain moved onto the
// target by hand switches matching on, and UpdateClipGain then sets the exact value.
void SectionModelLoudness::OnVolumeParameterChanged(unsigned index, float value)
{
    float measured = 0.0f;
    if (index != hbe::AudioGainComp::kVolume || GetMeasuredLoudness(measured) != tonewise::kResult_NoError)
        return;
    const float current = LoudnessAfterGain(measured, GetClipVolumeGain());
    // The gain cannot go past the component's maximum: a clip held there and still below the
    // target keeps matching on.
    float ceiling = kMaximumMatchGain;
    if (const auto volume = clip_->GetVolumeComp(); volume && volume->GetAudioParams())
        if (const auto param = volume->GetAudioParams()->GetAudioParam(hbe::AudioGainComp::kVolume))
            ceiling = std::min(ceiling, param->GetMaximum());
    // A clip measured at -43 with a target of -23 would need 20 dB; held at a 15 dB ceiling it
    // reaches about -28. The second condition keeps that from counting as a departure from the
    // target.
    const bool keep = IsNearlyEqual(current, targetLoudness_, kTargetTolerance) ||
                      (value >= ceiling && current < targetLoudness_);
    bool sectionOn = true;
    GetSectionEnabled(sectionOn);
    // While the section is off its gain says nothing about matching, so the stored switch is left
    // alone.
    if (sectionOn)
        SetAutoLoudnessEnabled(keep, false);
}

// ---- the class for the model library

SectionModelPtr CreateLoudnessSectionModel(const std::string& adjustmentsMode,
                                           const tonewise::SectionDefinition& definition,
                                           const boost::intrusive_ptr<MultitrackDocument>& document,
                                           const boost::intrusive_ptr<hbe::Clip>& clip, bool listenToComponents)
{
    // Clips of other kinds get a null model, which callers must expect.
    auto* audio = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get());
    if (!audio)
        return nullptr;
    return new SectionModelLoudness(adjustmentsMode, definition.GetConfiguration(), audio, document,
                                    listenToComponents);
}

void OnLoudnessClipContentChanged(const boost::intrusive_ptr<hbe::Clip>& clip,
                                  const boost::intrusive_ptr<MultitrackDocument>& document)
{
    const std::string mode = MixTypeUtils::GetAdjustmentsMode(clip);
    const tonewise::ConfigurationManager* configurations = tonewise::ConfigurationManager::Get();
    if (mode == tonewise::kAdjustmentsModeUnknown || !configurations)
        return;
    zvcore::proplist::PropList configuration;
    tonewise::SectionDefinition definition;
    if (!configurations->GetModelConfiguration(mode, tonewise::kModelLoudness, configuration) ||
        !tonewise::factory::CreateSectionModelDefinition(tonewise::kModelLoudness, configuration, definition))
        return;
    const SectionModelPtr model = CreateLoudnessSectionModel(mode, definition, document, clip, false);
    if (!model)
        return;
    // The switches have to be read before the entries are removed, since afterwards the model
    // would report only the defaults.
    float enabled = 0.0f, automatic = 0.0f;
    const bool read = model->GetParamNormalized(Params::kEnabled, enabled) == tonewise::kResult_NoError &&
                      model->GetParamNormalized(Params::kAutoMatch, automatic) == tonewise::kResult_NoError;
    {
        const boost::intrusive_ptr<hbe::PropertyList> list = clip->GetPropertyList();
        hbe::PropertyListSignalSuspender hold(list, true, tonewise::kBasicAdjustmentsProperty, kLoudnessSectionKey);
        for (const char* entry :
             {kMeasuredLoudnessKey, kAdjustLoudnessEnabledKey, kAutoLoudnessEnabledKey, kAnalysisStatusKey})
            RemoveClipProperty(clip, EntryPath(entry));
    }
    if (!read)
        return;
    if (enabled > 0.5f) {
        // With the entries gone the section already reads as on, so this call changes nothing.
        // Auto matching reads as off, so setting it to 1 counts as a change, finds no measurement
        // and requests a fresh one; setting it to 0 returns early and leaves the gain alone.
        model->SetParamNormalized(Params::kEnabled, enabled);
        model->SetParamNormalized(Params::kAutoMatch, automatic);
        return;
    }
    // A section that is off gets its switches back as they were; the gain the user set stays.
    hbe::PropertyListSignalSuspender hold(clip->GetPropertyList(), true, tonewise::kBasicAdjustmentsProperty,
                                          kLoudnessSectionKey);
    // These are written directly because SetSectionEnabled(false) would go through UpdateClipGain
    // and reset the gain to unity.
    SetClipProperty(clip, EntryPath(kAdjustLoudnessEnabledKey), false);
    SetClipProperty(clip, EntryPath(kAutoLoudnessEnabledKey), automatic > 0.5f);
}

// The initialiser runs the registrations during static initialisation. `extern` gives the constant
// external linkage, which a const at namespace scope otherwise lacks, so other translation units
// can refer to it.
extern const bool kLoudnessSectionRegistered = [] {
    tonewise::factory::RegisterModelClass(
        tonewise::kModelLoudness,
        [](const std::string& mode, const tonewise::SectionDefinition& definition,
           const boost::intrusive_ptr<tonewise::SessionHandlerInterface>& handler,
           const tonewise::ClipModelList& clipModels, bool listen, SectionModelPtr& result) {
            CreateSectionMultiModel(mode, definition, handler, clipModels, listen, result, &CreateLoudnessSectionModel);
        });
    ClipContentChangeDistributor::RegisterHandler(&OnLoudnessClipContentChanged);
    return true;
}();

} // namespace app::Tonewise
