/*
 * Measures the active document's range with one dsp::Stats engine per channel and returns each
 * channel's figures with the range's start. The range is read in blocks into buffers shared by the
 * passes. When DC is to be accounted for, the first pass only supplies each channel's offset, and
 * the range is read and measured again with it.
 */
#include "Scripting/DSPTests/private/StatsAnalysis.h"

#include <algorithm>
#include <memory>

#include "Scripting/DSPTests/private/TestWriteBack.h"
#include "hbe/AudioSourceSequence.h"
#include "zvaudiodsp/Stats.h"

namespace hsc::dom::dsptests {

std::optional<StatsResults> AnalyzeStatistics(const StatsOptions& options, const StatsBlockObserver& observer)
{
    const std::optional<WriteBackTarget> target = FindTarget();
    if (!target)
        return std::nullopt;
    const int channels = target->channels;
    std::vector<std::unique_ptr<dsp::Stats>> engines;
    for (int c = 0; c < channels; ++c) {
        auto engine = std::make_unique<dsp::Stats>();
        engine->SetRMSHasSquareWaveAsReference(options.squareWaveReference);
        engine->SetSampleRate(target->sampleRate);
        engine->SetRMSWindowWidth(double(options.rmsWindowWidth));
        engine->SetDC(0.0);
        engine->SetBitsPerSample(32);
        engine->SetMaxBlockSize(kStatsBlock);
        // The test reads none of them, and they cost more than the rest together.
        engine->SetLoudnessAndTruePeak(false);
        engine->Initialize();
        engines.push_back(std::move(engine));
    }
    std::vector<std::vector<float>> storage(size_t(channels), std::vector<float>(size_t{kStatsBlock}));
    std::vector<float*> buffers;
    for (auto& buffer : storage)
        buffers.push_back(buffer.data());
    // Both passes go through this lambda, so they see the same blocks: 10000 frames are handed
    // over as 4096, 4096 and 1808.
    const auto measure = [&] {
        for (int64_t done = 0; done < target->length;) {
            const int n = int(std::min<int64_t>(kStatsBlock, target->length - done));
            // Outside the audio the back end reads silence; a read it refuses measures as silence.
            if (!target->sequence->GetAudioData(target->start + done, n, channels, buffers.data(), false))
                for (auto& buffer : storage)
                    std::fill(buffer.begin(), buffer.end(), 0.0f);
            for (int c = 0; c < channels; ++c) {
                if (observer)
                    observer(c, n);
                engines[size_t(c)]->Process(buffers[size_t(c)], n);
            }
            done += n;
        }
    };
    measure();
    if (options.accountForDC) {
        // Again, each channel with its own offset of the first pass taken out of the RMS figures.
        dsp::StatData first;
        for (const auto& engine : engines) {
            // The one StatData is reused, so each offset is passed on before the next channel
            // overwrites it.
            engine->GetData(&first);
            engine->SetDC(first.dcOffset);
            engine->Initialize();
        }
        measure();
    }
    StatsResults results;
    // Positions in the channel data count from the range's start; callers add this to place them
    // in the file.
    results.rangeStart = target->start;
    results.channels.resize(size_t(channels));
    for (int c = 0; c < channels; ++c) {
        // The figures are fetched before the engine is shut down.
        engines[size_t(c)]->GetData(&results.channels[size_t(c)]);
        engines[size_t(c)]->Deinitialize();
    }
    return results;
}

} // namespace hsc::dom::dsptests
