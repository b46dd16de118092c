#pragma once
// The fixture of the DSP test objects' suites: a WAV file the test writes, opened as the active
// waveform document (or another beside it), its samples read before and after a run, and scripts run with everything
// published (as hvhost --script-all).

#include <sndfile.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DocumentScriptTestSupport.h"
#include "MediaTestFiles.h"
#include "WaveAssetTestSupport.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceSequence.h"

namespace dsptestrun {

using documentscripts::Lines;

inline float Quiet(int64_t i, int c)
{
    return float(0.25 * std::sin(2.0 * M_PI * (300.0 + 200.0 * c) * double(i) / 48000.0));
}

class DSPTestRun : public documentscripts::DocumentScripts {
protected:
    void TearDown() override
    {
        wave_.reset();
        DocumentScripts::TearDown();
    }

    /// Opens a 16-bit WAV of `value` as the active document.
    void Open(int channels, int64_t frames, const std::function<float(int64_t, int)>& value = Quiet, int rate = 48000)
    {
        wave_ = OpenWave(channels, frames, value, rate);
        ASSERT_TRUE(wave_);
        app::DocumentManager::Get().SetActiveDocument(wave_);
        before_ = Channels();
    }
    /// Opens another such file, not made active; null when it does not open.
    boost::intrusive_ptr<app::WaveDocument> OpenWave(int channels, int64_t frames,
                                                     const std::function<float(int64_t, int)>& value, int rate)
    {
        const std::string path = PathOf("run" + std::to_string(++opened_) + ".wav");
        if (!mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, rate, frames, value))
            return nullptr;
        auto wave = boost::dynamic_pointer_cast<app::WaveDocument>(OpenOne(path));
        if (!wave || !assettest::PumpUntil([&] { return !wave->IsBusy() && hbe::AsyncQueueManager::IsIdle(); }))
            return nullptr;
        return wave;
    }
    boost::intrusive_ptr<hbe::AudioSourceSequence> Sequence() const
    {
        return wave_->GetWaveAsset()->GetAudioSourceSequence(false);
    }
    std::vector<std::vector<float>> Channels() const { return ChannelsOf(*wave_); }
    static std::vector<std::vector<float>> ChannelsOf(const app::WaveDocument& wave)
    {
        const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = wave.GetWaveAsset()->GetAudioSourceSequence(false);
        std::vector<std::vector<float>> channels;
        for (int c = 0; c < sequence->GetChannelCount(); ++c)
            channels.push_back(wavetest::Samples(*sequence, c));
        return channels;
    }
    /// A script run with everything published; its lines.
    Lines Script(const std::string& source) { return RunAll(source); }

    boost::intrusive_ptr<app::WaveDocument> wave_;
    std::vector<std::vector<float>> before_;
    int opened_ = 0;
};

} // namespace dsptestrun
