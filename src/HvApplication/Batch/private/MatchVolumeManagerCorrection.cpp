// The correction of one analysed document: how far its reading lies from the target, whether the
// change is a plain gain or goes through the hard limiter, the one undoable operation over the
// whole file that makes it, the change it measurably made, and the clipping a plain gain would
// cause.

#include "Batch/MatchVolumeManager.h"

#include <algorithm>
#include <cmath>

#include "Asset/WaveAsset.h"
#include "Batch/private/BatchScheduler.h"
#include "Document/Document.h"
#include "Localization/LocString.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioParamNormalizer.h"
#include "zvaudiodsp/StatData.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvaudiofilters/BuiltInFilterIDs.h"

namespace app {

namespace {

namespace mvu = MatchVolumeUtils;
namespace limiter = zvaudiofilters::hardlimiter;

/// `value` clamped into [low, high] and mapped onto 0..1 over that span.
double Normalised(double value, double low, double high)
{
    return (std::clamp(value, low, high) - low) / (high - low);
}

/// Effects take their parameters in their own units; a normalised value goes through the
/// parameter's scale over its range, as a component's automation does.
void SetNormalisedParameter(zvaudiofilterhost::AudioFilter& effect, int index, double normalised)
{
    const std::unique_ptr<zvaudiofilterhost::AudioFilterParameterInfo> info = effect.GetParameterInfo(index);
    if (!info)
        return;
    const hbe::AudioParamNormalizer scale(float(info->GetMinimum()), float(info->GetMaximum()),
                                          info->IsLogarithmic() ? hbe::AudioParamNormalizer::Scale::Logarithmic
                                                                : hbe::AudioParamNormalizer::Scale::Linear);
    effect.SetParameter(index, scale.Denormalize(float(normalised)));
}

} // namespace

bool MatchVolumeManager::GetVolumeCorrectionForDoc(const WaveDocumentPtr& document, double& gain, bool& hardLimiter)
{
    gain = 0.0;
    hardLimiter = false;
    float value = 0.0f;
    // Nothing to read: nothing to correct.
    if (!GetAnalysisValueForDocument(document, matchType, value))
        return true;
    if (targetFileLost)
        return false;
    if (targetFile && (!DoesDocumentHaveValidStatsData(targetFile) || !SetTargetVolumeFromFile(targetFile)))
        return false;
    const double difference = targetVolume - double(value);
    if (std::fabs(difference) > volumeTolerance)
        gain = difference;
    // A cut is never limited; ITU loudness always is (its ceiling is a true-peak one).
    hardLimiter = matchType == mvu::kMatchType_ITU1770 || (gain > 0.0 && useLimiter);
    return true;
}

void MatchVolumeManager::EnsureDocumentIsFullySelected(const WaveDocumentPtr& document)
{
    document->TimeSelectAll(CTISyncMode(1), true);
    document->SelectAllChannels(true);
}

void MatchVolumeManager::StartVolumeCorrectionForDoc(Record record)
{
    const WaveDocumentPtr document = record->first;
    if (GetValidatedDocumentStatus(document) != kDocStatus_Analyzed)
        return;
    DocumentData& data = record->second;
    // The target file went before its reading was known: no target anybody chose.
    if (targetFileLost)
        return;
    double gain = 0.0;
    bool hardLimiter = false;
    if (!GetVolumeCorrectionForDoc(document, gain, hardLimiter) || (gain == 0.0 && !hardLimiter)) {
        data.finalStatistics = data.initialStatistics;
        data.correctionAmount = 0.0;
        data.correctedWithLimiter = false;
        data.status = exportWhenDone ? kDocStatus_Corrected : kDocStatus_Done;
        DoNextActionForDoc(record);
        return;
    }
    EnsureDocumentIsFullySelected(document);
    const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
    if (!hardLimiter) {
        data.correctionAmount = gain;
        data.correctedWithLimiter = false;
        document->SetLiveGain(gain);
        document->ApplyGain();
    } else {
        const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> effect =
            zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(zvaudiofilters::kHardLimiterID);
        if (!effect || !asset)
            return;
        SetNormalisedParameter(*effect, limiter::kCeilingDb, Normalised(ceiling, -100.0, 0.0));
        SetNormalisedParameter(*effect, limiter::kInputGainDb, Normalised(gain, -100.0, 50.0));
        SetNormalisedParameter(*effect, limiter::kLookAheadMs, Normalised(lookAheadTime, 5.0, 20.0));
        SetNormalisedParameter(*effect, limiter::kReleaseMs, Normalised(releaseTime, 40.0, 200.0));
        // The broadcast standards state their ceiling as a true peak too: a boost toward them
        // must not leave overs between the samples.
        if (mvu::IsITU1770BasedMatchType(matchType)) {
            SetNormalisedParameter(*effect, limiter::kTruePeak, 1.0);
            SetNormalisedParameter(*effect, limiter::kTruePeakOversample, 1.0);
        }
        if (matchType == mvu::kMatchType_ITU1770)
            effect->SetDisplayName(GetLocString(
                "$$$/HvApplication/MatchLoudness/AudioComponentDisplayNameForMatchLoudness=Match Loudness"));
        hbe::AudioFormat format;
        asset->GetAudioFormat(format);
        effect->RequestIOConfiguration({format.GetChannelLayout()}, {format.GetChannelLayout()});
        document->ApplyAudioComponent(effect);
        data.correctionAmount = std::clamp(gain, -100.0, 50.0);
        data.correctedWithLimiter = true;
    }
    const boost::intrusive_ptr<hbe::AsyncOperation> job = asset ? asset->GetCurrentProcessingJob(false) : nullptr;
    if (job && scheduler->FollowOperation(job, document, [this, document](boost::intrusive_ptr<hbe::AsyncOperation> finished) {
            OnVolumeCorrectionDone(finished, document);
        }))
        data.status = kDocStatus_Correcting;
}

void MatchVolumeManager::OnVolumeCorrectionDone(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                                WaveDocumentPtr document)
{
    const auto record = documents.find(document);
    if (record != documents.end()) {
        if (operation->GetOperationStatus() == 2) {
            record->second.status = kDocStatus_Corrected;
            if (const auto undoer = document->GetUndoer())
                record->second.correctionUndoSerial = undoer->GetCurSerialNumber();
            DoNextActionForDoc(record);
        } else {
            record->second.status = kDocStatus_Analyzed;
            OnDocumentDone();
        }
    } else {
        OnDocumentDone();
    }
    CheckForDone(false);
}

double MatchVolumeManager::GetHowMuchWasCorrectedForDoc(const DocumentData& data)
{
    float before = 0.0f, after = 0.0f;
    if (mvu::GetAverageVolumeFromStatsData(data.initialStatistics, before) &&
        mvu::GetAverageVolumeFromStatsData(data.finalStatistics, after))
        return double(after - before);
    return 0.0;
}

bool MatchVolumeManager::GetPercentClippedForDocument(const WaveDocumentPtr& document, float& percent)
{
    double gain = 0.0;
    bool hardLimiter = false;
    return DoesDocumentHaveValidStatsData(document) && GetVolumeCorrectionForDoc(document, gain, hardLimiter) &&
           GetPercentClippedFromStatsData(document->GetMatchVolumeStatistics(), gain, percent);
}

bool MatchVolumeManager::GetPercentClippedFromStatsData(const StatisticResultData& data, double gain,
                                                        float& percent) const
{
    percent = 0.0f;
    if (waitingForTargetFileAnalysis || data.channelStatistics.empty())
        return false;
    float sum = 0.0f;
    for (const auto& [channel, statistics] : data.channelStatistics)
        if (statistics)
            sum += statistics->GetClippingPercent(gain);
    // Channels without data count in the share.
    percent = std::min(sum / float(data.channelStatistics.size()), 100.0f);
    return true;
}

} // namespace app
