/*
 * Keeps a clip's dynamics processing matched to its measured loudness. Switching dynamics on,
 * changing the clip gain or creating the model leads to ConfigureOrMeasure, which uses the two
 * levels stored on the clip or starts a measurement that reports to OnLoudnessMeasured.
 * ConfigureDynamics then shifts the levels by the clip gain and turns them into new mappings for
 * the dynamics component. Levels and status live in clip properties, but the set of clips being
 * measured lives only in memory. Changed content drops the stored results and may start the cycle
 * again.
 */
#include "Tonewise/SectionModelClarity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "Batch/Loudness/MatchClipVolumeHelper.h"
#include "Multitrack/Document/ClipContentChangeDistributor.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/MixTypeUtils.h"
#include "Tonewise/SectionModelHelpers.h"
#include "Tonewise/SimplifiedComponentControl.h"
#include "Tonewise/TonewiseKeys.h"
#include "TonewiseRegistrations.h"
#include "hbe/AudioGainComp.h"
#include "hbe/Clip.h"
#include "tonewise/ConfigurationManager.h"
#include "tonewise/Factory.h"
#include "tonewise/PresetUtils.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/SectionConfigs.h"
#include "tonewise/TonewiseConstants.h"
#include "zvaudiodsp/StatData.h"
#include "zvcore/utility/Murmur3Mixer.h"

namespace app::Tonewise {

namespace {

enum Param { kEnabled = 0, kDynamics = 1, kDynamicsAmount = 2, kEQAmount = 4, kAnalysisStatus = 18, kReanalyze = 19 };
// These numbers are written into clip properties, so renumbering them would change the meaning of
// what saved sessions hold.
enum Status { kStatus_Failed = 0, kStatus_Measured = 1, kStatus_NoValidChannel = 2, kStatus_Measuring = 3 };

const char* const kJobName = "MeasureLoudnessForTSPClarityModelDynamicsEffect";
const char* const kProgressKey = "$$$/app/MultitrackDocument/BasicAdjustments/ModelClarity/"
                                 "MeasureLoudnessOperationProgress=Analyzing Clip to Configure Dynamics Effect...";
const char* const kDescriptionKey = "$$$/app/MultitrackDocument/BasicAdjustments/ModelClarity/"
                                    "MeasureLoudnessOperationDescription=Analyzing Clip to Configure Dynamics Effect...";

std::string Path(const char* key) { return MakeNestedPath(kClaritySectionKey, key); }

/// The clips this run measures. A status of 3 stored in a clip (saved during a measurement) means
/// nothing without an entry here.
std::set<const hbe::Clip*>& Measuring()
{
    // Holds bare addresses and owns nothing. An entry must be erased when its measurement ends, or
    // a later clip at the same address would count as being measured.
    static std::set<const hbe::Clip*> clips;
    return clips;
}

// Succeeds only when both levels are present. On failure the first may already be overwritten, so
// use the values only after a true result.
bool ReadLevels(const boost::intrusive_ptr<hbe::Clip>& clip, float& first, float& second)
{
    return GetClipProperty(clip, Path(kRMSMinKey), first) && GetClipProperty(clip, Path(kRMSAvgKey), second);
}

} // namespace

SectionModelClarity::SectionModelClarity(std::string adjustmentsMode, const ClipPtr& clip,
                                         boost::intrusive_ptr<MultitrackDocument> document,
                                         const tonewise::SectionDefinition& definition, bool listenToComponents)
    : SectionModelGeneric(std::move(adjustmentsMode), clip, document, definition, listenToComponents),
      document_(std::move(document))
{
    if (listenToComponents && clip)
        clipGainConnection_ = clip->GetVolumeComp()->ConnectParameterChanged(
            hbe::AudioGainComp::kVolume, [this](unsigned, float) { OnClipGainChanged(); });
}

// The gain callback captures a bare this, so the connection must not outlive the model.
SectionModelClarity::~SectionModelClarity() { clipGainConnection_.disconnect(); }

bool SectionModelClarity::IsMeasuring(const hbe::Clip* clip) { return Measuring().count(clip) != 0; }

int SectionModelClarity::AnalysisStatus() const
{
    int status = kStatus_Failed;
    GetClipProperty(GetClip(), Path(kAnalysisStatusKey), status);
    // A stored 3 without a running measurement reads as 0, which lets ConfigureOrMeasure start
    // again after a session saved in the middle of a run is reopened.
    return status == kStatus_Measuring && !IsMeasuring(GetClip().get()) ? int(kStatus_Failed) : status;
}

void SectionModelClarity::SetAnalysisStatus(int status)
{
    // No status equals -1, so a clip without the property gets its first write, while an unchanged
    // status is not written again.
    int stored = -1;
    if (!GetClipProperty(GetClip(), Path(kAnalysisStatusKey), stored) || stored != status)
        SetClipProperty(GetClip(), Path(kAnalysisStatusKey), status);
}

float SectionModelClarity::ClipGain() const
{
    const auto* audio = dynamic_cast<const hbe::AudioClip*>(GetClip().get());
    // The gain is a linear factor. A clip that is not audio counts as 1.0, which adds 0 dB in
    // ConfigureDynamics.
    return audio ? audio->GetVolumeComp()->GetParam(hbe::AudioGainComp::kVolume) : 1.0f;
}

std::string SectionModelClarity::GetParamValuePath(const std::string& sectionKey, const std::string& controlKey,
                                                   int paramId) const
{
    // The EQ amount sits directly under the section key, whatever control key is passed in.
    if (paramId == kEQAmount)
        return Path(kEQAmountKey);
    return SectionModelGeneric::GetParamValuePath(sectionKey, controlKey, paramId);
}

int SectionModelClarity::GetParamNormalized(int id, float& normalized) const
{
    // Goes through AnalysisStatus rather than the stored property, so that a leftover measuring
    // status is not reported.
    if (id == kAnalysisStatus) {
        ToNormalized(id, float(AnalysisStatus()), normalized);
        return tonewise::kResult_NoError;
    }
    // A trigger without a state of its own, so it reads as 0.
    if (id == kReanalyze) {
        normalized = 0.0f;
        return tonewise::kResult_NoError;
    }
    return SectionModelGeneric::GetParamNormalized(id, normalized);
}

int SectionModelClarity::SetParamNormalized(int id, float normalized)
{
    // Only the step from off to on configures or measures. Writing 1 over a stored 1 goes straight
    // to the base class. The old value has to be read here, before the base class call at the end
    // replaces it.
    if (id == kDynamics && normalized >= 0.5f) {
        float current = 0.0f;
        if (GetParamNormalized(kDynamics, current) == tonewise::kResult_NoError && current < 0.5f)
            ConfigureOrMeasure();
    } else if (id == kReanalyze) {
        // Works like a button: from 0.5 up it discards the stored results exactly as changed
        // content does. The value itself is not stored.
        if (normalized >= 0.5f)
            OnClipContentChanged(GetClip(), document_);
        return tonewise::kResult_NoError;
    }
    return SectionModelGeneric::SetParamNormalized(id, normalized);
}

void SectionModelClarity::SetActive(bool active)
{
    SectionModelGeneric::SetActive(active);
    if (!active) {
        clipGainConnection_.disconnect();
        return;
    }
    if (const auto* audio = dynamic_cast<const hbe::AudioClip*>(GetClip().get()))
        clipGainConnection_ = audio->GetVolumeComp()->ConnectParameterChanged(
            hbe::AudioGainComp::kVolume, [this](unsigned, float) { OnClipGainChanged(); });
    // The gain may have changed while the model was inactive and not listening. The mappings are
    // rebuilt only if both the section and its dynamics are on.
    float on = 0.0f, dynamics = 0.0f;
    if (GetParamNormalized(kEnabled, on) != tonewise::kResult_NoError ||
        GetParamNormalized(kDynamics, dynamics) != tonewise::kResult_NoError || !(on > 0.5f) || !(dynamics > 0.5f))
        return;
    float used = 1.0f, first = 0.0f, second = 0.0f;
    // A clip with no recorded gain is compared against 1.0, so at unity gain nothing is rebuilt.
    // Missing levels do not start a measurement here.
    GetClipProperty(GetClip(), Path(kUsedClipGainValueKey), used);
    if (used != ClipGain() && ReadLevels(GetClip(), first, second))
        ConfigureDynamics(true, first, second, true);
}

void SectionModelClarity::OnClipGainChanged()
{
    // The stored levels stay usable after a gain change, because ConfigureDynamics adds the
    // current gain each time; a new measurement starts only if they are missing.
    float dynamics = 0.0f;
    if (GetParamNormalized(kDynamics, dynamics) == tonewise::kResult_NoError && dynamics >= 0.5f)
        ConfigureOrMeasure();
}

void SectionModelClarity::ConfigureOrMeasure()
{
    float first = 0.0f, second = 0.0f;
    if (ReadLevels(GetClip(), first, second)) {
        ConfigureDynamics(true, first, second, false);
        return;
    }
    // A request made during a running measurement is dropped without loss: ConfigureDynamics reads
    // the clip gain when the result arrives, so a gain change made meanwhile is still taken in.
    if (!GetClip() || GetClip()->IsOffline() || AnalysisStatus() == kStatus_Measuring)
        return;
    // The captured pointer keeps the model alive until the completion has run, even if the caller
    // lets go of it, as OnClipContentChanged does.
    const boost::intrusive_ptr<SectionModelClarity> self(this);
    StartLoudnessMeasurement(GetClip(), document_, self, [self](bool ok, float a, float b) {
        self->ConfigureDynamics(ok, a, b, false);
    });
}

void SectionModelClarity::StartLoudnessMeasurement(const boost::intrusive_ptr<hbe::Clip>& clip,
                                                   const boost::intrusive_ptr<MultitrackDocument>& document,
                                                   const boost::intrusive_ptr<SectionModelClarity>& model,
                                                   const Completion& completion)
{
    zvcore::utility::Murmur3Mixer mixer;
    // 47 is the length of kJobName without its terminating zero; a changed name needs a changed
    // count.
    mixer.MixInData(kJobName, 47);
    // The address is hashed, not the clip's content. The resulting id is repeatable for one clip
    // object while it lives, but not from one program run to the next.
    const hbe::Clip* address = clip.get();
    mixer.MixInData(&address, sizeof address);
    // Inserted before the status is written, since AnalysisStatus treats a 3 without an entry as
    // failed.
    Measuring().insert(clip.get());
    model->SetAnalysisStatus(kStatus_Measuring);
    MatchClipVolumeHelper helper(document, {clip}, mixer.ToGuid());
    // The dynamics work in the clip's rack, on its own channels.
    helper.SetMeasureAsPlayed(false);
    if (helper.GetClips().empty()) {
        // Nothing the helper can scan: no result will come.
        Measuring().erase(clip.get());
        model->SetAnalysisStatus(kStatus_Failed);
        return;
    }
    helper.MeasureLoudness(
        [model, completion](const MatchClipVolumeHelper::ClipPtr& measured,
                            const MatchVolumeUtils::StatisticResultData* statistics) {
            OnLoudnessMeasured(measured, statistics, model, completion);
        },
        true, kProgressKey, kDescriptionKey);
}

void SectionModelClarity::OnLoudnessMeasured(const boost::intrusive_ptr<hbe::Clip>& clip,
                                             const MatchVolumeUtils::StatisticResultData* statistics,
                                             const boost::intrusive_ptr<SectionModelClarity>& model,
                                             const Completion& completion)
{
    // Erased first and whatever the outcome, so that a failed run does not keep ConfigureOrMeasure
    // from starting another.
    Measuring().erase(clip.get());
    int count = 0;
    float firstSum = 0.0f, secondSum = 0.0f;
    // Invalid channels are left out of the sums and of the divisor alike: valid levels of -20 and
    // -30 beside one invalid channel give -25, not a third of -50.
    if (statistics)
        for (const auto& [channel, data] : statistics->channelStatistics)
            if (data && data->IsValid()) {
                ++count;
                firstSum += float(data->averageRMSAmplitude);
                secondSum += float(data->minRMSAmplitude);
            }
    // No statistics at all means 0, statistics without a valid channel mean 2, and one valid
    // channel is enough for 1.
    int status = statistics ? kStatus_NoValidChannel : kStatus_Failed;
    float first = 0.0f, second = 0.0f;
    if (count > 0) {
        first = firstSum / float(count);
        second = secondSum / float(count);
        // "RMSMin" holds the average-RMS mean and "RMSAvg" the minimum-RMS mean, as stored sessions do.
        SetClipProperty(clip, Path(kRMSMinKey), first);
        SetClipProperty(clip, Path(kRMSAvgKey), second);
        status = kStatus_Measured;
    }
    // Written after the levels, so whoever sees status 1 finds both of them in place.
    model->SetAnalysisStatus(status);
    if (completion)
        completion(count > 0, first, second);
}

void SectionModelClarity::ConfigureDynamics(bool ok, float first, float second, bool reactivation)
{
    if (!ok)
        return;
    // Read before the mappings are replaced. The same amount written back through the new mappings
    // is what brings the component to settings that fit the new levels.
    float amount = 0.0f;
    const int read = GetParamNormalized(kDynamicsAmount, amount);
    // An amount reported as inconsistent is left alone during normal use and written back only
    // when the model becomes active again.
    const bool reapply = read == tonewise::kResult_NoError || (read == tonewise::kResult_ValueInconsistent && reactivation);
    const float gain = ClipGain();
    // Turns the linear factor into decibels: 1.0 gives 0 and 0.5 about -6.02. The floor makes a
    // gain of zero -300 dB instead of minus infinity.
    const float gainDb = 20.0f * std::log10(std::max(gain, 1e-15f));
    const ControlPtr control = FindControl(tonewise::SectionClarityConfig::GetDynamicsComponentID());
    if (!control)
        return;
    control->ClearParameterMappings();
    // Adding decibels stands for multiplying amplitudes, so a stored level of -20 at a gain of 0.5
    // goes in as about -26. The stored levels themselves stay free of the gain.
    control->SetParameterMappings(kDynamicsAmount, tonewise::SectionClarityConfig::ComputeDynamicsProcessorSettings(
                                                       first + gainDb, second + gainDb));
    control->ConnectToComponent();
    if (reapply) {
        SetParamNormalized(kDynamicsAmount, amount);
        // SetActive compares this with the current gain to see whether the mappings are out of
        // date. It is recorded only together with a reapplied amount, so a skipped amount can
        // still be caught up on at a later activation.
        SetClipProperty(GetClip(), Path(kUsedClipGainValueKey), gain);
    }
}

void SectionModelClarity::OnModelCreated(const boost::intrusive_ptr<SectionModelClarity>& model)
{
    // The controls must exist first, because ConfigureDynamics gives up when it finds no dynamics
    // control.
    model->CreateComponentControls();
    float dynamics = 0.0f;
    if (model->GetParamNormalized(kDynamics, dynamics) == tonewise::kResult_NoError && dynamics > 0.5f)
        model->ConfigureOrMeasure();
}

void SectionModelClarity::OnClipContentChanged(const boost::intrusive_ptr<hbe::Clip>& clip,
                                               const boost::intrusive_ptr<MultitrackDocument>& document)
{
    float first = 0.0f, second = 0.0f;
    // One stored level is enough to go on; with neither there is no old result to replace.
    if (!GetClipProperty(clip, Path(kRMSMinKey), first) && !GetClipProperty(clip, Path(kRMSAvgKey), second))
        return;
    // The levels must be gone before ConfigureOrMeasure runs below, or it would reuse them instead
    // of measuring. The removal stands even if no model can be built afterwards.
    RemoveClipProperty(clip, Path(kRMSMinKey));
    RemoveClipProperty(clip, Path(kRMSAvgKey));
    RemoveClipProperty(clip, Path(kAnalysisStatusKey));
    const std::string mode = MixTypeUtils::GetAdjustmentsMode(clip);
    auto* audio = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get());
    const tonewise::ConfigurationManager* manager = tonewise::ConfigurationManager::Get();
    if (mode == tonewise::kAdjustmentsModeUnknown || !audio || !manager)
        return;
    zvcore::proplist::PropList configuration;
    tonewise::SectionDefinition definition;
    if (!manager->GetModelConfiguration(mode, kModelID, configuration) ||
        !tonewise::factory::CreateSectionModelDefinition(kModelID, configuration, definition))
        return;
    // Lives on only through the measurement it may start.
    const boost::intrusive_ptr<SectionModelClarity> model =
        new SectionModelClarity(mode, audio, document, definition, false);
    model->CreateComponentControls();
    float dynamics = 0.0f;
    if (model->GetParamNormalized(kDynamics, dynamics) == tonewise::kResult_NoError && dynamics >= 0.5f)
        model->ConfigureOrMeasure();
}

bool SectionModelClarity::MigrateClarityPreset(const zvcore::proplist::PropList& preset,
                                               const zvcore::proplist::PropList& configuration,
                                               std::vector<float>& values)
{
    // When this migration fails, the preset is still accepted, with the value at index 3 set to 0
    // if the list is that long.
    if (!tonewise::presetutils::MigratePresetControlBasedPreset(preset, configuration,
                                                                tonewise::SectionClarityConfig::kConfig_EQPresets, 5,
                                                                values) &&
        values.size() > 3)
        values[3] = 0.0f;
    return true;
}

namespace {

const SpecializedSectionImplementationRegistrar<SectionModelClarity> kClarityRegistrar;

} // namespace

// The lambda runs during static initialization, and its registrations are the point of the
// constant. Without extern a namespace-scope const would have internal linkage and could not be
// referred to from another source file.
extern const bool kClaritySectionRegistered = [] {
    for (const char* control : {kDynamicsKey, kEQKey, kVocalEnhancerKey})
        ObserveClipCloningFor(kClaritySectionKey, control);
    tonewise::ConfigurationManager::RegisterModelForPresetMigration(SectionModelClarity::kModelID,
                                                                    &SectionModelClarity::MigrateClarityPreset);
    ClipContentChangeDistributor::RegisterHandler(&SectionModelClarity::OnClipContentChanged);
    return true;
}();

} // namespace app::Tonewise
