// The record at the target rate: every position of the session moves with the rate.

#include <algorithm>

#include "ConformSupport.h"
#include "Interchange/ExportToOMFHelper.h"
#include "SessionRecords/SessionInfo.h"

namespace app {

namespace {

void RescaleKeyframes(session::AudioComponentInfo* component, uint32_t newRate, uint32_t oldRate,
                      int64_t (*rescale)(int64_t, uint32_t, uint32_t))
{
    if (!component)
        return;
    for (const auto& parameter : component->parameters)
        if (parameter)
            for (auto& keyframe : parameter->keyframes)
                keyframe.time = rescale(keyframe.time, newRate, oldRate);
}

void RescaleFade(session::FadeInfo* fade, uint32_t newRate, uint32_t oldRate,
                 int64_t (*rescale)(int64_t, uint32_t, uint32_t))
{
    if (!fade)
        return;
    fade->beginOffset = rescale(fade->beginOffset, newRate, oldRate);
    fade->endOffset = rescale(fade->endOffset, newRate, oldRate);
}

} // namespace

int64_t ExportToOMFHelper::GetNewSampleIndex(int64_t position, uint32_t newRate, uint32_t oldRate)
{
    // A record without a rate has nothing to scale from.
    if (oldRate == 0)
        return position;
    return interchange::TruncateToInt64(double(newRate) / double(oldRate) * double(position) + 0.5);
}

void ExportToOMFHelper::ConvertRecordToTargetRate()
{
    if (!mSessionInfo)
        return;
    const uint32_t oldRate = mSessionInfo->sampleRate;
    // A target rate of 0 keeps the session's, as it does for every conversion.
    const int32_t target = mSampleTypeParameters.targetSampleRate;
    const uint32_t newRate = target > 0 ? static_cast<uint32_t>(target) : oldRate;
    mSessionInfo->sampleRate = newRate;
    if (oldRate == newRate || oldRate == 0)
        return;
    const auto rescale = &ExportToOMFHelper::GetNewSampleIndex;
    session::SessionInfo& info = *mSessionInfo;
    // A negative length is no length.
    info.duration = rescale(std::max<int64_t>(info.duration, 0), newRate, oldRate);
    session::SessionState& state = info.state;
    for (int64_t* position : {&state.smpteStart, &state.playPosition, &state.viewStart, &state.viewLength,
                              &state.selectionStart, &state.selectionLength})
        *position = rescale(*position, newRate, oldRate);
    for (const auto& track : info.audioTracks) {
        if (!track)
            continue;
        for (const auto& clip : track->clips) {
            if (!clip)
                continue;
            clip->sourceStart = rescale(clip->sourceStart, newRate, oldRate);
            clip->startTime = rescale(clip->startTime, newRate, oldRate);
            clip->duration = rescale(clip->duration, newRate, oldRate);
            RescaleKeyframes(&clip->volume, newRate, oldRate, rescale);
            RescaleFade(clip->fadeIn.get(), newRate, oldRate, rescale);
            RescaleFade(clip->fadeOut.get(), newRate, oldRate, rescale);
        }
        // The panner the mono split gives every track.
        RescaleKeyframes(track->audio.output.get(), newRate, oldRate, rescale);
    }
}

} // namespace app
