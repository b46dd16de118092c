#pragma once
// A fixture for the paste and mix-paste tests: the clipboards up (the first active), edit
// crossfades off so every sample can be checked, a document of generated audio, clipboard items
// made in the test, and a command run until its job has ended and been handled.

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AudioAndMetadataClipboardInfo.h"
#include "Asset/ClipboardManager.h"
#include "Asset/ClipboardTemplate.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Undo/MultiUndoer.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/MarkerContainer.h"
#include "hbe/PlayList.h"
#include "zvundo/Action.h"

namespace pastetest {

using namespace wavedoctest;
using AudioClipboard = app::ClipboardTemplate<app::AudioAndMetadataClipboardInfo>;
using MarkerPtr = boost::intrusive_ptr<hbe::Marker>;
using ItemPtr = boost::intrusive_ptr<hbe::PlayListItem>;

/// What AppendAudio writes at frame i of channel c (scale 1).
inline float Original(int channel, int64_t i) { return float((i + channel * 7) % 200) / 400.0f; }

/// `frames` frames of `channels` channels at `rate`, sample i of channel c being value(c, i).
inline hbe::AudioSelection MakeAudio(int channels, int64_t frames, int32_t rate,
                                     const std::function<float(int, int64_t)>& value)
{
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
    std::vector<const float*> pointers;
    for (int c = 0; c < channels; ++c) {
        for (int64_t i = 0; i < frames; ++i)
            planes[size_t(c)][size_t(i)] = value(c, i);
        pointers.push_back(planes[size_t(c)].data());
    }
    return hbe::CreateAudioSelectionFromBuffers(0, frames, channels, pointers.data(), rate);
}

/// Channel c holds 0.1 * (c + 1) + `base` throughout.
inline hbe::AudioSelection ConstantAudio(int channels, int64_t frames, int32_t rate, float base = 0.0f)
{
    return MakeAudio(channels, frames, rate, [base](int c, int64_t) { return base + 0.1f * float(c + 1); });
}

inline boost::intrusive_ptr<AudioClipboard> ClipboardAt(int index)
{
    return boost::intrusive_ptr<AudioClipboard>(dynamic_cast<AudioClipboard*>(
        app::ClipboardManager::Get().GetAudioClipboard(app::ClipboardManager::ClipboardIndex(index)).get()));
}

inline MarkerPtr NewMarker(int64_t start, int64_t length = 0, const char16_t* name = u"m")
{
    return new hbe::Marker(length ? hbe::kMarkerType_Subclip : hbe::kMarkerType_Cue, name, start, length);
}

class PasteTest : public WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        app::ClipboardManager::Get().Initialize();
        app::ClipboardManager::Get().SetActiveAudioClipboard(app::ClipboardManager::ClipboardIndex(0));
        SetBool(app::kPref_Data_CrossfadeEdits, false);
        SetBool(app::kPref_Data_CrossfadeDeletesAndCuts, false);
        // The settings outlive a test: every test starts from the defaults.
        SetBool(app::kPref_Data_IncludeMarkersInCutCopy, true);
        SetBool(app::kPref_Data_LockMarkersToTimeLine, false);
    }
    void TearDown() override
    {
        // Every change of the history rescans peaks on workers of their own: none may outlive the test.
        EXPECT_TRUE(assettest::PumpUntil([this] {
            for (const WaveDocumentPtr& document : documents_) {
                const auto asset = document ? document->GetWaveAsset() : nullptr;
                const auto sequence = asset ? asset->GetAudioSourceSequence(false) : nullptr;
                if (sequence && sequence->IsGeneratingPeaks())
                    return false;
            }
            return hbe::AsyncQueueManager::IsIdle();
        }));
        for (WaveDocumentPtr& document : documents_) {
            document->SetDocumentReadyForClose();
            document.reset();
        }
        app::ClipboardManager::Get().Terminate();
        WaveDocumentTest::TearDown();
    }

    static void SetBool(const zvcore::UTF16String& key, bool value)
    {
        app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsData, key, value, nullptr, kFile);
    }

    /// A document of `channels` channels at `rate` holding `frames` frames of generated audio,
    /// released at the end of the test.
    WaveDocumentPtr Document(int channels, int32_t rate, int64_t frames)
    {
        WaveDocumentPtr document = AsWave(
            app::WaveDocument::CreateNew(u"Untitled", hbe::AudioFormat::CreateDefaultAudioFormat(channels, rate), false));
        if (frames > 0)
            AppendAudio(*document->GetWaveAsset()->GetAudioSourceSequence(false), frames);
        documents_.push_back(document);
        return document;
    }
    /// Keeps the document to be made ready for close at the end of the test.
    WaveDocumentPtr Keep(WaveDocumentPtr document)
    {
        if (document)
            documents_.push_back(document);
        return document;
    }

    static void Fill(int index, app::AudioAndMetadataClipboardInfo item)
    {
        ASSERT_TRUE(ClipboardAt(index));
        ClipboardAt(index)->SetItem(std::move(item));
    }
    /// An item of audio alone.
    static app::AudioAndMetadataClipboardInfo Item(hbe::AudioSelection audio)
    {
        app::AudioAndMetadataClipboardInfo item;
        item.audio = std::move(audio);
        item.sampleType = pliox::kAudioSampleType_32BitFloat;
        return item;
    }

    /// Runs the command and waits until every job has ended and been handled.
    static void Run(const WaveDocumentPtr& document, const std::function<void()>& command)
    {
        command();
        ASSERT_TRUE(assettest::PumpUntil([&] {
            return hbe::AsyncQueueManager::IsIdle() && !document->GetWaveAsset()->GetCurrentProcessingJob(true);
        }));
    }

    static std::vector<float> Channel(const WaveDocumentPtr& document, int channel)
    {
        return wavetest::Samples(*document->GetWaveAsset()->GetAudioSourceSequence(false), channel);
    }
    static boost::intrusive_ptr<hbe::MarkerContainer> Markers(const WaveDocumentPtr& document)
    {
        return document->GetWaveAsset()->GetMetadata()->GetMarkerContainer();
    }
    static std::vector<int64_t> MarkerStarts(const WaveDocumentPtr& document)
    {
        std::vector<int64_t> starts;
        for (const MarkerPtr& marker : Markers(document)->GetAllMarkers())
            starts.push_back(marker->GetStart());
        std::sort(starts.begin(), starts.end());
        return starts;
    }
    static const hbe::PlayList& PlayList(const WaveDocumentPtr& document)
    {
        return document->GetWaveAsset()->GetMetadata()->GetPlayList();
    }
    /// The entries after the document's open action.
    static size_t HistorySize(const WaveDocumentPtr& document)
    {
        const size_t size = document->GetUndoer() ? document->GetUndoer()->size() : 0;
        return size > 0 ? size - 1 : 0;
    }
    static zvcore::UTF16String NewestEntry(const WaveDocumentPtr& document)
    {
        const auto action = document->GetUndoer()->CouldUndoAction();
        return action ? action->GetActionString() : u"";
    }
    static void Select(const WaveDocumentPtr& document, int64_t left, int64_t length)
    {
        document->SetTimeSelection(left, length, app::kCTISync_Always, true);
    }
    static void ExpectSelection(const WaveDocumentPtr& document, int64_t left, int64_t length)
    {
        EXPECT_EQ(document->GetSelectionLeft(), left);
        EXPECT_EQ(document->GetSelectionLength(), length);
        EXPECT_EQ(document->GetPlayPosition(), left);
    }
    /// Root mean square of the samples [from, to).
    static double Rms(const std::vector<float>& samples, int64_t from, int64_t to)
    {
        double sum = 0.0;
        for (int64_t i = from; i < to; ++i)
            sum += double(samples[size_t(i)]) * double(samples[size_t(i)]);
        return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
    }

    std::vector<WaveDocumentPtr> documents_;
};

} // namespace pastetest
