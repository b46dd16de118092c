// The correction of one analysed document: how far its reading lies from the target, whether the
// change is a plain gain or goes through the hard limiter, the one undoable operation over the
// whole file that makes it, the change it measurably made, and the clipping a plain gain would
// cause.

#include "Batch/Loudness/MatchVolumeManager.h"

#include <algorithm>
#include <cmath>

#include "Asset/WaveAsset.h"
#include "Batch/Processing/BatchScheduler.h"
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

bool MatchVolumeManager::TakeTargetReading()
{
    if (!targetReadingTaken && targetFile && DoesDocumentHaveValidStatsData(targetFile))
        targetReadingTaken = SetTargetVolumeFromFile(targetFile);
    return targetReadingTaken;
}

bool MatchVolumeManager::GetVolumeCorrectionForDoc(const WaveDocumentPtr& document, double& gain, bool& hardLimiter,
                                                   zvcore::UTF16String* why)
{
    gain = 0.0;
    hardLimiter = false;
    const auto fail = [why](const char* key) {
        if (why)
            *why = GetLocString(key);
        return false;
    };
    // The target file is the target: nothing to correct in it.
    if (targetFile && document == targetFile)
        return true;
    float value = 0.0f;
    // Nothing to read: nothing to correct.
    if (!GetAnalysisValueForDocument(document, matchType, value))
        return true;
    if (targetFileLost)
        return fail("$$$/HvApplication/MatchLoudness/ErrorTargetFileGone=The target file was closed before its "
                    "loudness was known, so there is no target to match.");
    // Taken once for the pass, before the first correction: never the reading of a target file
    // that is itself being changed.
    if (targetFile && !TakeTargetReading())
        return fail("$$$/HvApplication/MatchLoudness/ErrorNoTargetReading=The target file gives no reading to match "
                    "(it could not be measured, or is too short or silent).");
    const double difference = targetVolume - double(value);
    if (std::fabs(difference) > volumeTolerance)
        gain = difference;
    // A cut is never limited; ITU loudness always is (its ceiling is a true-peak one).
    hardLimiter = matchType == mvu::kMatchType_ITU1770 || (gain > 0.0 && useLimiter);
    return true;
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
    zvcore::UTF16String why;
    if (!GetVolumeCorrectionForDoc(document, gain, hardLimiter, &why)) {
        // Nothing it could be matched to: the file fails, saying why (the alert keeps it out of
        // the rest of the pass).
        document->CreateAlert(why, Document::kAlertType_Error, false);
        return;
    }
    if ((gain == 0.0 && !hardLimiter) || (targetFile && document == targetFile)) {
        data.finalStatistics = data.initialStatistics;
        data.correctionAmount = 0.0;
        data.correctedWithLimiter = false;
        data.status = exportWhenDone ? kDocStatus_Corrected : kDocStatus_Done;
        if (data.status == kDocStatus_Done)
            JudgeOutcome(record);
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

void MatchVolumeManager::JudgeOutcome(Record record)
{
    const WaveDocumentPtr& document = record->first;
    DocumentData& data = record->second;
    data.outcome = kOutcome_Reached;
    data.outcomeReason.clear();
    if (targetFile && document == targetFile) {
        data.outcomeReason = GetLocString("$$$/HvApplication/MatchLoudness/IsTheTarget=the target file itself");
        return;
    }
    float before = 0.0f, after = 0.0f;
    if (!mvu::GetAnalysisValueForMatchVolumeType(data.initialStatistics, matchType, before)) {
        // ITU loudness needs one gating block of 400 ms; every other reading only needs sound.
        const double rate = document->GetAudioSampleRate();
        const bool tooShort = mvu::IsITU1770BasedMatchType(matchType) && rate > 0.0 &&
                              double(document->GetDuration()) < 0.4 * rate;
        data.outcome = kOutcome_Skipped;
        data.outcomeReason =
            GetLocString(tooShort ? "$$$/HvApplication/MatchLoudness/TooShort=too short to measure: under 400 ms"
                                  : "$$$/HvApplication/MatchLoudness/Silent=silent: nothing loud enough to measure");
        return;
    }
    const bool read = mvu::GetAnalysisValueForMatchVolumeType(data.finalStatistics, matchType, after);
    // Half a hundredth for the rounding of what is shown.
    if (read && std::fabs(double(after) - targetVolume) <= volumeTolerance + 0.005)
        return;
    data.outcome = kOutcome_Missed;
    const auto clipped = [&data] {
        for (const auto& [channel, statistics] : data.finalStatistics.channelStatistics)
            if (statistics && statistics->possiblyClippedSamples > 0)
                return true;
        return false;
    };
    const char* key = "$$$/HvApplication/MatchLoudness/OffTarget=the correction did not reach the target";
    if (!read)
        key = "$$$/HvApplication/MatchLoudness/SilentAfter=silent after the correction";
    else if (double(after) < targetVolume && data.correctedWithLimiter && targetVolume - double(before) > 50.0)
        key = "$$$/HvApplication/MatchLoudness/GainTooLarge=it needs more than the +50 dB the limiter gives";
    else if (double(after) < targetVolume && data.correctedWithLimiter)
        key = "$$$/HvApplication/MatchLoudness/LimitedByCeiling=limited by the ceiling";
    else if (double(after) < targetVolume && clipped())
        key = "$$$/HvApplication/MatchLoudness/Clipped=clipped in the written file";
    data.outcomeReason = GetLocString(key);
}

} // namespace app
