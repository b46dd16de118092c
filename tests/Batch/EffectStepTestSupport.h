/*
 * Enters each document from Make, OpenWav or MakeOf in one list, which Settle and TearDown walk. A
 * test runs steps from Effect on a document, calls Settle so that the queues and the documents'
 * own jobs are finished, and then reads the result with Samples, one vector of floats per channel.
 * TearDown waits in the same way before it marks the documents ready for close and drops them, so
 * that jobs do not lose a document they still work on.
 */
#pragma once
// What the effect-step tests share: waveform documents made in the test (let go when it ends),
// waiting for what they started, reading their samples back, and effect steps by identifier.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "Batch/Actions/AudioComponentAction.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PlioxHost.h"
#include "zvcore/proplist/PropList.h"

namespace effectsteptest {

using namespace wavedoctest;
using PropList = zvcore::proplist::PropList;

class EffectStepTest : public WaveDocumentTest {
protected:
    void TearDown() override
    {
        // A wait that fails leaves Settle alone, not this function, so the documents are still
        // closed and the base class still runs.
        Settle();
        for (const WaveDocumentPtr& document : documents_)
            document->SetDocumentReadyForClose();
        documents_.clear();
        WaveDocumentTest::TearDown();
    }

    WaveDocumentPtr Make(int64_t frames, int channels = 2, int rate = 48000)
    {
        WaveDocumentPtr document = AsWave(
            app::WaveDocument::CreateNew(u"Untitled", hbe::AudioFormat::CreateDefaultAudioFormat(channels, rate), false));
        // MakeOf relies on this: 0 frames leave the sequence empty for its own audio.
        if (frames > 0)
            AppendAudio(*document->GetWaveAsset()->GetAudioSourceSequence(false), frames);
        documents_.push_back(document);
        return document;
    }
    /// A document read from the WAV `name` the test writes (`frames` frames of the test signal),
    /// its blocks those of the file: no display peaks were scanned for them yet.
    WaveDocumentPtr OpenWav(const std::string& name, int64_t frames, int channels = 2, int rate = 48000)
    {
        const std::string path = Write(name, SF_FORMAT_WAV | SF_FORMAT_PCM_24, channels, rate, frames);
        WaveDocumentPtr document = AsWave(app::WaveDocument::Create(OpenAsset(path, hbe::PlioxHost::kNativePlugin_Wave)));
        // A file that did not open gives null, which is kept out of the list, as TearDown and
        // Settle call into each entry. The caller has to check the result.
        if (document)
            documents_.push_back(document);
        return document;
    }
    /// A document holding `planes`, one per channel, at `rate`.
    WaveDocumentPtr MakeOf(const std::vector<std::vector<float>>& planes, int rate)
    {
        WaveDocumentPtr document = Make(0, int(planes.size()), rate);
        std::vector<const float*> pointers;
        for (const auto& plane : planes)
            pointers.push_back(plane.data());
        const auto sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
        // The first plane gives the length for all, so there must be at least one plane and none
        // may be shorter than it.
        EXPECT_TRUE(sequence->AddAudio(hbe::CreateAudioSelectionFromBuffers(0, int64_t(planes[0].size()),
                                                                            int(planes.size()), pointers.data(), rate),
                                       false));
        return document;
    }
    void Settle()
    {
        ASSERT_TRUE(assettest::PumpUntil([this] {
            // Both conditions must hold in the same pass: idle queues, and no current job on any
            // document. The pump asks again until they do.
            if (!hbe::AsyncQueueManager::IsIdle())
                return false;
            for (const WaveDocumentPtr& document : documents_)
                if (document->GetWaveAsset()->GetCurrentProcessingJob(true))
                    return false;
            return true;
        }));
    }
    static std::vector<std::vector<float>> Samples(const WaveDocumentPtr& document)
    {
        const auto sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
        const int channels = sequence->GetChannelCount();
        // Every plane gets its full size before its address is taken below; resizing one later
        // would leave a dangling pointer.
        std::vector<std::vector<float>> audio(size_t(channels), std::vector<float>(size_t(sequence->GetDuration())));
        std::vector<float*> buffers;
        for (auto& plane : audio)
            buffers.push_back(plane.data());
        EXPECT_TRUE(sequence->GetAudioData(0, sequence->GetDuration(), channels, buffers.data(), false));
        return audio;
    }
    static boost::intrusive_ptr<app::AudioComponentAction> Effect(const zvcore::UTF16String& id, PropList settings = {})
    {
        boost::intrusive_ptr<app::AudioComponentAction> action(new app::AudioComponentAction);
        action->SetComponentID(id);
        // Settings are applied after the component is named, and an empty list is passed on as
        // well.
        action->SetComponentSettings(settings);
        return action;
    }
    static PropList Gain(double db)
    {
        PropList settings;
        settings.SetValue("GainDb", db);
        return settings;
    }

private:
    std::vector<WaveDocumentPtr> documents_;
};

} // namespace effectsteptest
