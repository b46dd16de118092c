#pragma once
// A fixture for the waveform document tests: the main thread registered, the settings up in
// memory, the media-import host started; afterwards every job has ended and every process-wide
// switch the tests touch (transport players, effects-rack context, favorite edit mode, renderer
// range, debug flags, the open documents) is as it was.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Metadata/Metadata.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Document/DocumentSignals.h"
#include "Preferences/ApplicationSettings.h"
#include "Racks/EffectsRackContext.h"
#include "Transport/Transport.h"
#include "Wave/WaveDocument.h"
#include "WaveAssetTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PlioxHost.h"
#include "hbe/PreRenderState.h"
#include "hbe/XmpMetadata.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvcore/debug/DebugDatabase.h"
#include "zvcore/threads/Threads.h"
#include "zvplayer/AudioDeviceRenderer.h"
#include "zvundo/StateRestorer.h"

namespace wavedoctest {

using WaveDocumentPtr = boost::intrusive_ptr<app::WaveDocument>;

inline WaveDocumentPtr AsWave(const boost::intrusive_ptr<app::Document>& document)
{
    return WaveDocumentPtr(dynamic_cast<app::WaveDocument*>(document.get()));
}

inline hbe::AudioFormat Stereo48k() { return hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000); }

/// `frames` frames of a ramp on every channel of the sequence, appended at its end.
inline void AppendAudio(hbe::AudioSourceSequence& sequence, int64_t frames, float scale = 1.0f)
{
    const int channels = sequence.GetChannelCount();
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
    std::vector<const float*> pointers;
    for (int c = 0; c < channels; ++c) {
        for (int64_t i = 0; i < frames; ++i)
            planes[size_t(c)][size_t(i)] = scale * float((i + c * 7) % 200) / 400.0f;
        pointers.push_back(planes[size_t(c)].data());
    }
    ASSERT_TRUE(sequence.AddAudio(hbe::CreateAudioSelectionFromBuffers(sequence.GetDuration(), frames, channels,
                                                                       pointers.data(), sequence.GetSampleRate()),
                                  false));
}

class WaveDocumentTest : public wavetest::WaveAssetTest {
protected:
    void SetUp() override
    {
        wavetest::WaveAssetTest::SetUp();
        app::ApplicationSettings::Get().Initialize(false, kFile, nullptr);
    }
    void TearDown() override
    {
        app::DocumentManager& manager = app::DocumentManager::Get();
        manager.RemoveDocuments(app::DocumentManager::DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
        app::EffectsRackContext::GetInstance().SetContext(nullptr, nullptr, nullptr, {});
        app::Transport::Get().SetPlayer(nullptr, nullptr);
        hbe::AudioHvCompRack::SetIsFavoriteEditMode(false);
        zvplayer::AudioDeviceRenderer::Instance().SetRenderableSampleRates(
            zvplayer::AudioDeviceRenderer::kLowestSampleRate, zvplayer::AudioDeviceRenderer::kHighestSampleRate);
        zvcore::debug::DebugDatabase::Instance().RemoveValue("RescanPeaksWhenUndoStackChanges");
        wavetest::WaveAssetTest::TearDown();
        app::ApplicationSettings::Get().Terminate(kFile, false);
    }

    /// A new stereo document at 48 kHz holding `frames` frames.
    static WaveDocumentPtr NewDocument(int64_t frames = 0, bool markDirty = false)
    {
        WaveDocumentPtr document = AsWave(app::WaveDocument::CreateNew(u"Untitled", Stereo48k(), markDirty));
        if (frames > 0)
            AppendAudio(*document->GetWaveAsset()->GetAudioSourceSequence(false), frames);
        return document;
    }

    static constexpr auto kFile = app::ApplicationSettings::ApplicationSettingsFile;
};

} // namespace wavedoctest
