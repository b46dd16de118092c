#pragma once
// A fixture for the edits that work in the frequency domain: an active stereo 48 kHz document of
// two seconds holding a 500 Hz and a 5 kHz tone, commands run to the end of their job, and the
// level of one tone measured over a stretch of the audio.

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Undo/MultiUndoer.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/spectral/BitMask.h"
#include "zvundo/Action.h"

namespace wavedoctest {

constexpr int kRate = 48000;
constexpr int64_t kToneFrames = 2 * kRate;
constexpr double kLowTone = 500.0;
constexpr double kHighTone = 5000.0;
constexpr double kLowAmplitude = 0.25;
constexpr double kHighAmplitude = 0.125;

/// The amplitude of the sinusoid of `frequency` in [from, from + count), by projection: exact for
/// a stretch of whole periods of every tone in it.
inline double ToneAmplitude(const std::vector<float>& samples, int64_t from, int64_t count, double frequency)
{
    double re = 0.0, im = 0.0;
    for (int64_t i = from; i < from + count; ++i) {
        const double phase = 2.0 * M_PI * frequency * double(i) / kRate;
        re += double(samples[size_t(i)]) * std::cos(phase);
        im += double(samples[size_t(i)]) * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / double(count);
}

inline double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

class SpectralDocumentTest : public WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        document_ = NewDocument();
        sequence_ = document_->GetWaveAsset()->GetAudioSourceSequence(false);
        AppendTones(kToneFrames, [](int channel, int64_t i) {
            const double t = double(i) / kRate;
            return kLowAmplitude * std::sin(2.0 * M_PI * kLowTone * t + channel) +
                   kHighAmplitude * std::sin(2.0 * M_PI * kHighTone * t + 2 * channel);
        });
        // Every sample can be compared where the edits join the audio around them.
        SetBool(app::kPref_Data_CrossfadeEdits, false);
        SetBool(app::kPref_Data_CrossfadeDeletesAndCuts, false);
        app::DocumentManager::Get().AddDocuments({document_});
        app::DocumentManager::Get().SetActiveDocument(document_);
        ASSERT_TRUE(document_->IsActive()) << "only an active document hands its selection to the sequence";
        entriesAtStart_ = document_->GetUndoer()->size();
        original_ = {Channel(0), Channel(1)};
    }
    void TearDown() override
    {
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        document_->SetDocumentReadyForClose();
        document_.reset();
        sequence_.reset();
        WaveDocumentTest::TearDown();
    }

    /// Replaces the audio by `frames` frames of `sample` (channel, index) on both channels.
    void AppendTones(int64_t frames, const std::function<double(int, int64_t)>& sample)
    {
        std::vector<std::vector<float>> planes(2, std::vector<float>(size_t(frames)));
        for (int c = 0; c < 2; ++c)
            for (int64_t i = 0; i < frames; ++i)
                planes[size_t(c)][size_t(i)] = float(sample(c, i));
        const float* pointers[2] = {planes[0].data(), planes[1].data()};
        if (sequence_->GetDuration() > 0) {
            ASSERT_TRUE(sequence_->RemoveAudio(0, sequence_->GetDuration(), true));
        }
        ASSERT_TRUE(sequence_->AddAudio(hbe::CreateAudioSelectionFromBuffers(0, frames, 2, pointers, kRate), false));
    }
    static void SetBool(const zvcore::UTF16String& key, bool value)
    {
        app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsData, key, value, nullptr, kFile);
    }

    /// Runs the command and waits until its job, if any, has ended and been handled.
    void Run(const std::function<void()>& command)
    {
        command();
        ASSERT_TRUE(assettest::PumpUntil([this] {
            return hbe::AsyncQueueManager::IsIdle() && !document_->GetWaveAsset()->GetCurrentProcessingJob(true);
        }));
    }
    std::vector<float> Channel(int channel) const
    {
        std::vector<std::vector<float>> audio(2, std::vector<float>(size_t(sequence_->GetDuration())));
        float* buffers[2] = {audio[0].data(), audio[1].data()};
        EXPECT_TRUE(sequence_->GetAudioData(0, sequence_->GetDuration(), 2, buffers, false));
        return audio[size_t(channel)];
    }
    void Select(int64_t left, int64_t length) { document_->SetTimeSelection(left, length, app::kCTISync_Always, true); }
    void ExpectSelection(int64_t left, int64_t length) const
    {
        EXPECT_EQ(document_->GetSelectionLeft(), left);
        EXPECT_EQ(document_->GetSelectionLength(), length);
    }
    /// A band of fractions of the Nyquist frequency, switched on; pushed to the sequence by the
    /// next finished selection.
    void SelectBand(float low, float high)
    {
        document_->EnableFrequencySelection(true);
        document_->SetFrequencySelection(low, high, true);
    }
    /// The band between the two tones' neighbours: 2 to 10 kHz.
    void SelectHighToneBand() { SelectBand(2000.0f / 24000.0f, 10000.0f / 24000.0f); }
    /// A mask over the whole file whose rows (of 375 Hz) cover 2 to 10 kHz.
    static boost::intrusive_ptr<hbe::spectral::BitMask> HighToneMask()
    {
        const int32_t rows = 64;
        const int64_t columns = kToneFrames / hbe::spectral::BitMask::kDefaultSamplesPerColumn + 1;
        const boost::intrusive_ptr<hbe::spectral::BitMask> mask = hbe::spectral::BitMask::Create(columns, rows);
        for (int64_t c = 0; c < columns; ++c)
            for (int32_t r = 6; r <= 26; ++r)
                mask->Set(c, r, true);
        return mask;
    }

    /// The level of a tone in the middle of [start, start + length) of a channel, relative to
    /// the original's there, in dB.
    double ToneChange(int channel, int64_t start, int64_t length, double frequency) const
    {
        const int64_t count = 4800; // whole periods of both tones
        const int64_t from = start + (length - count) / 2;
        return Decibels(ToneAmplitude(Channel(channel), from, count, frequency) /
                        ToneAmplitude(original_[size_t(channel)], from, count, frequency));
    }
    /// Whether the samples outside [start, start + length) are the original's.
    bool OutsideUnchanged(int channel, int64_t start, int64_t length) const
    {
        const std::vector<float> now = Channel(channel);
        const std::vector<float>& before = original_[size_t(channel)];
        if (now.size() != before.size())
            return false;
        for (size_t i = 0; i < now.size(); ++i)
            if ((int64_t(i) < start || int64_t(i) >= start + length) && now[i] != before[i])
                return false;
        return true;
    }
    /// Entries in effect made since the set-up (an undone one no longer counts).
    size_t HistorySize() const
    {
        return document_->GetUndoer()->size() - document_->GetUndoer()->GetLevel() - entriesAtStart_;
    }
    zvcore::UTF16String NewestEntry() const
    {
        const auto action = document_->GetUndoer()->CouldUndoAction();
        return action ? action->GetActionString() : u"";
    }

    WaveDocumentPtr document_;
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence_;
    std::vector<std::vector<float>> original_;
    size_t entriesAtStart_ = 0;
};

} // namespace wavedoctest
