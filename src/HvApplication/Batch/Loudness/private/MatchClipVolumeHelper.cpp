#include "Batch/Loudness/MatchClipVolumeHelper.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <string>

#include "Document/Document.h"
#include "Localization/LocString.h"
#include "Multitrack/Editors/AudioComponentEditor.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AnalyzeStatisticsOperation.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioParam.h"
#include "hbe/AudioParams.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ClipChannelMix.h"
#include "hbe/Clip.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/config/UsageLogger.h"
#include "zvcore/debug/Trace.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

const char kMatchProgressKey[] = "$$$/app/MultitrackDocument/MatchClipLoudnessProgress=Matching clip loudness...";
const char kMatchDescriptionKey[] = "$$$/app/MultitrackDocument/MatchClipLoudnessDescription=Matched clip loudness...";
const char kMeasureProgressKey[] = "$$$/app/MultitrackDocument/MeasureClipLoudnessProgress=Measuring clip loudness...";
const char kMeasureDescriptionKey[] =
    "$$$/app/MultitrackDocument/MeasureClipLoudnessDescription=Measuring clip loudness...";
const char* const kSetClipGainKey = "$$$/app/MatchVolumeHelper/SetClipGain=Set Clip Gain";

// The finished-signal group of clip measurements.
constexpr int kMeasurementGroup = 50;
// The most a match raises a clip, before the gain's own limit.
constexpr float kMaximumGainDb = 15.0f;
constexpr float kMinimumGainDb = -300.0f;
// Readings of the types that are not ITU-based count as met this close to the wanted gain.
constexpr float kNonITUThresholdDb = 0.1f;

using SequenceClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;
using StatisticsPtr = boost::intrusive_ptr<hbe::AnalyzeStatisticsOperation>;

float LevelDb(float factor) { return 20.0f * std::log10(std::max(factor, 1e-15f)); }

// The channels the clip plays, by their index in the source: all of the sequence's when the clip
// names none.
hbe::AudioSourceChannelGroup ChannelsOf(const hbe::AudioSourceSequenceClip& clip,
                                        const hbe::AudioSourceSequence& sequence)
{
    hbe::AudioSourceChannelGroup channels;
    const std::vector<int64_t>& routed = clip.GetPartialSourceChannels();
    if (routed.empty()) {
        for (int c = 0; c < sequence.GetChannelCount(); ++c)
            channels[c] = sequence.GetAudioSourceChannel(c);
        return channels;
    }
    for (int64_t source : routed)
        if (source >= 0 && source < sequence.GetChannelCount())
            channels[int(source)] = sequence.GetAudioSourceChannel(int(source));
    return channels;
}

// A clip as its track plays it: the source channels the mix reads, and the gains it adds them
// into the track's channels with (a row per track channel, a column per channel of `channels`).
struct PlayedChannels {
    hbe::AudioSourceChannelGroup channels;
    zvmediatypes::AudioChannelLayout layout;
    std::vector<float> gains;
};

// False where the clip's track is not known, or the scanned sequence lacks a channel the mix reads.
bool GetPlayedChannels(const MultitrackDocument& document, const SequenceClipPtr& clip,
                       const hbe::AudioSourceSequence& sequence, PlayedChannels& out)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> session = document.GetMultitrackSequence();
    hbe::ClipChannelMix mix;
    if (!session || !hbe::GetClipChannelMix(*session, clip, mix))
        return false;
    // A source channel the clip plays twice is scanned once, with both gains.
    hbe::AudioSourceChannelGroup group;
    for (int source : mix.sourceChannels) {
        if (source >= sequence.GetChannelCount())
            return false;
        group[source] = sequence.GetAudioSourceChannel(source);
    }
    const size_t cs = mix.sourceChannels.size(), cd = mix.layout.size();
    std::vector<float> gains(cd * group.size(), 0.0f);
    for (size_t c = 0; c < cs; ++c) {
        const auto column = size_t(std::distance(group.begin(), group.find(mix.sourceChannels[c])));
        for (size_t d = 0; d < cd; ++d)
            gains[d * group.size() + column] += mix.gains[d * cs + c];
    }
    out.channels = std::move(group);
    out.layout = std::move(mix.layout);
    out.gains = std::move(gains);
    return true;
}

} // namespace

// One run's scans: by clip (in the order of the clips' identity) and in the order made.
struct MatchClipVolumeHelper::Batch {
    std::map<SequenceClipPtr, StatisticsPtr> byClip;
    std::vector<boost::intrusive_ptr<hbe::AsyncOperation>> operations;
};

MatchClipVolumeHelper::MatchClipVolumeHelper(boost::intrusive_ptr<MultitrackDocument> document,
                                             const std::vector<ClipPtr>& clips, const zvcore::utility::Guid& hash)
    : document_(std::move(document)), hash_(hash)
{
    for (const ClipPtr& clip : clips)
        if (dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get()) && !clip->IsOffline())
            clips_.push_back(clip);
}

MatchClipVolumeHelper::MatchClipVolumeHelper(const MatchClipVolumeHelper& other) = default;
MatchClipVolumeHelper& MatchClipVolumeHelper::operator=(const MatchClipVolumeHelper& other) = default;
MatchClipVolumeHelper::~MatchClipVolumeHelper() = default;

void MatchClipVolumeHelper::Run(const char* progressKey, const char* descriptionKey, bool perClip, const Step& step)
{
    if (!document_)
        return;
    const zvcore::UTF16String progress = GetLocString(progressKey);
    const zvcore::UTF16String description = GetLocString(descriptionKey);
    Batch batch;
    for (const ClipPtr& clip : clips_) {
        SequenceClipPtr audioClip(static_cast<hbe::AudioSourceSequenceClip*>(clip.get()));
        // What the clip plays: the rendered stretch when it has one, else its own sequence.
        boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = audioClip->GetActiveAudioSourceSequence();
        if (!sequence)
            sequence = audioClip->GetTrueAudioSourceSequence();
        if (!sequence)
            continue;
        const float ratio = audioClip->IsRealtimeStretchEnabled() ? float(audioClip->GetStretchRatio()) : 1.0f;
        const auto start = int64_t(float(audioClip->GetContentInPoint()) / ratio);
        const auto length = int64_t(float(audioClip->GetDuration()) / ratio);
        PlayedChannels played;
        const bool asPlayed = asPlayed_ && GetPlayedChannels(*document_, audioClip, *sequence, played);
        StatisticsPtr operation(new hbe::AnalyzeStatisticsOperation(
            progress, description, sequence, asPlayed ? played.channels : ChannelsOf(*audioClip, *sequence), start,
            length));
        if (asPlayed)
            operation->SetChannelMix(played.layout, std::move(played.gains));
        operation->Initialize(50.0, true, true);
        operation->SetHash(hash_);
        batch.operations.push_back(operation);
        batch.byClip[audioClip] = operation;
    }
    if (batch.operations.empty())
        return;

    if (!perClip) {
        boost::intrusive_ptr<hbe::MultiAsyncOperation> combined(
            new hbe::MultiAsyncOperation(progress, description, batch.operations));
        combined->ConnectToProcessingFinishedSignal(
            [step, batch](boost::intrusive_ptr<hbe::AsyncOperation> finished) {
                step(finished->GetOperationStatus(), batch);
            },
            kMeasurementGroup);
        combined->UseOwnDescription(true);
        // The scans are separate jobs, each a few pieces long: one after another they would leave
        // most processors idle.
        combined->SetChildrenIndependent(true);
        combined->SetConcurrency(hbe::MultiAsyncOperation::kEveryProcessor);
        document_->StartMultitrackAsyncOperation(combined);
        return;
    }
    // Each clip on its own: its handler sees only its own entry, so a clip still being measured is
    // never set from a missing reading.
    for (const auto& [clip, operation] : batch.byClip) {
        Batch own;
        own.byClip[clip] = operation;
        own.operations.push_back(operation);
        document_->CancelQueuedOperationsWithHash(clip, hash_, true);
        // The clip's job ends with its scan, whichever step follows: a job left active would
        // hold every later job of the clip in its queue.
        document_->InvokeAsyncOperationForClip(
            clip, operation,
            [step, own, clip = clip](boost::intrusive_ptr<hbe::AsyncOperation> finished) {
                if (clip->GetActiveProcessingJob() == finished)
                    clip->SetActiveProcessingJob(nullptr);
                step(finished->GetOperationStatus(), own);
            },
            false);
    }
}

void MatchClipVolumeHelper::MeasureLoudness(const MeasureCallback& callback, bool perClip, const char* progressKey,
                                            const char* descriptionKey)
{
    if (!callback) {
        static const zvcore::debug::TraceChannel trace("HvLog.MatchVolume", 1);
        trace("MeasureLoudness: no callback to hand the readings to; nothing is measured.");
        return;
    }
    Run(progressKey ? progressKey : kMeasureProgressKey, descriptionKey ? descriptionKey : kMeasureDescriptionKey,
        perClip, [callback](int status, const Batch& batch) {
            for (const auto& [clip, operation] : batch.byClip) {
                if (clip->GetActiveProcessingJob())
                    clip->SetActiveProcessingJob(nullptr);
                if (status == hbe::kAsyncOperationStatus_Completed) {
                    const StatisticResultData data = operation->GetStatisticResultData();
                    callback(clip, &data);
                } else {
                    callback(clip, nullptr);
                }
            }
        });
}

void MatchClipVolumeHelper::Execute(MatchVolumeUtils::MatchType matchType, float target, float tolerance, bool perClip,
                                    const CappedCallback& capped)
{
    boost::intrusive_ptr<MultitrackDocument> document = document_;
    Run(kMatchProgressKey, kMatchDescriptionKey, perClip,
        [document, matchType, target, tolerance, capped](int status, const Batch& batch) {
            if (status != hbe::kAsyncOperationStatus_Completed)
                return;
            if (const auto logger = zvcore::config::UsageLogger::Get())
                if (const auto group = logger->NewDataGroup("Action", "Match Loudness", "Match Clip Loudness", ""))
                    group->AddToGroup("Count", std::to_string(batch.byClip.size()));

            boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(GetLocString(kSetClipGainKey)));
            compound->SetActionType(kHistoryActionType_SetComponentParameter);
            const float threshold =
                MatchVolumeUtils::IsITU1770BasedMatchType(matchType) ? tolerance : kNonITUThresholdDb;
            for (const auto& [clip, operation] : batch.byClip) {
                float reading = 0.0f;
                float wanted = 0.0f;
                float needed = 0.0f;
                if (MatchVolumeUtils::GetAnalysisValueForMatchVolumeType(operation->GetStatisticResultData(),
                                                                         matchType, reading)) {
                    needed = target - reading;
                    wanted = std::clamp(needed, kMinimumGainDb, kMaximumGainDb);
                }
                const boost::intrusive_ptr<hbe::AudioGainComp> gain = clip->GetVolumeComp();
                // The gain cannot hold more than its parameter's maximum: asking for more would
                // post a step that changes nothing at the next match.
                if (const auto params = gain->GetAudioParams())
                    if (const auto volume = params->GetAudioParam(hbe::AudioGainComp::kVolume))
                        wanted = std::min(wanted, LevelDb(volume->GetMaximum()));
                // A clip left short of the target is told, not met in silence.
                if (capped && needed > wanted + 0.005f)
                    capped(clip, needed, wanted);
                const float current = gain->GetParam(hbe::AudioGainComp::kVolume);
                if (!(std::fabs(wanted - LevelDb(current)) > threshold))
                    continue;
                const float factor = std::pow(10.0f, wanted / 20.0f);
                const auto editor = AudioComponentEditor::Create(gain);
                if (!editor)
                    continue;
                const boost::intrusive_ptr<hbe::Clip> held = clip;
                if (auto action = editor->CreateSetParameterAction(kSetClipGainKey, hbe::AudioGainComp::kVolume, current,
                                                                   factor, [held] { held->SetPreRenderDirty(true); }))
                    compound->AddAction(action);
            }
            if (!compound->empty())
                document->GetUndoer()->PostAction(compound);
        });
}

} // namespace app
