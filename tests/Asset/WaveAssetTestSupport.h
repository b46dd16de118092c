#pragma once
// Files, readers and a fixture for the wave asset tests: audio files written by the test and
// opened through the media-import host's native handlers, a reader whose conform stops where the
// test says, and an export that writes the asset's audio for real.

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/WaveAsset.h"
#include "Asset/WaveAssetSignals.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"
#include "TestAssets.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/MediaReader.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxHost.h"
#include "zvcore/threads/Gate.h"
#include "zvcore/threads/Threads.h"

namespace wavetest {

inline zvcore::utility::Guid Native(int plugin) { return hbe::PlioxHost::GetNativeHandlerID(plugin); }

/// Every sample of a channel of the sequence.
inline std::vector<float> Samples(const hbe::AudioSourceSequence& sequence, int channel)
{
    if (sequence.GetDuration() == 0)
        return {};
    std::vector<std::vector<float>> planes(size_t(sequence.GetChannelCount()),
                                           std::vector<float>(size_t(sequence.GetDuration())));
    std::vector<float*> pointers;
    for (auto& p : planes)
        pointers.push_back(p.data());
    EXPECT_TRUE(sequence.GetAudioData(0, sequence.GetDuration(), sequence.GetChannelCount(), pointers.data(), false));
    return planes[size_t(channel)];
}

/// Every sample of a channel of a file, as the sound-file library decodes it.
inline std::vector<float> FileSamples(const std::string& path, int channel)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> all(size_t(info.frames) * size_t(info.channels));
    const sf_count_t read = sf_readf_float(file, all.data(), info.frames);
    sf_close(file);
    std::vector<float> one;
    for (sf_count_t i = 0; i < read; ++i)
        one.push_back(all[size_t(i) * size_t(info.channels) + size_t(channel)]);
    return one;
}

/// A reader of `frames` frames of audio that must be conformed. Its decoder gives `beforeGate`
/// frames in packets of 1000, then waits until the test opens the gate and ends there.
class GatedReader : public hbe::MediaReader {
public:
    GatedReader(std::string path, int channels, int64_t frames, int64_t beforeGate)
        : path_(std::move(path)), channels_(channels), frames_(frames), beforeGate_(beforeGate)
    {
    }

    static float Value(int c, int64_t i) { return float(c + 1) * 0.001f * float(i % 1000); }

    zvcore::threads::Gate gate;
    /// Set once the decoder waits at the gate.
    std::atomic<bool> waiting{false};

    const std::string& GetPath() const override { return path_; }
    hbe::AudioFormat GetAudioFormat() const override
    {
        hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(channels_, 8000);
        format.SetSampleType(pliox::kAudioSampleType_16Bit);
        return format;
    }
    int64_t GetDuration() const override { return frames_; }
    zvcore::UTF16String GetAudioFormatDescription() const override { return u"Gated audio"; }
    hbe::ReadInPlace CanReadInPlace() const override { return hbe::ReadInPlace::kCannotSay; }
    bool ReadFramesPlanar(int64_t, int64_t, float* const*) const override { return false; }
    std::unique_ptr<hbe::MediaAudioDecoder> CreateAudioDecoder(zvcore::UTF16String*) const override
    {
        return std::make_unique<Decoder>(const_cast<GatedReader&>(*this));
    }

private:
    struct Decoder : hbe::MediaAudioDecoder {
        explicit Decoder(GatedReader& r) : reader(r) {}
        int64_t Decode(int64_t maxFrames, float* out) override
        {
            if (position >= reader.beforeGate_) {
                reader.waiting = true;
                reader.gate.PassThrough();
                return 0;
            }
            const int64_t n = std::min({maxFrames, int64_t(1000), reader.beforeGate_ - position});
            for (int64_t i = 0; i < n; ++i)
                for (int c = 0; c < reader.channels_; ++c)
                    *out++ = Value(c, position + i);
            position += n;
            return n;
        }
        zvcore::UTF16String GetErrorText() const override { return {}; }
        GatedReader& reader;
        int64_t position = 0;
    };

    std::string path_;
    int channels_;
    int64_t frames_;
    int64_t beforeGate_;
};

/// A wrapper as an import handler fills it: the reader and settings of its format and length.
inline hbe::PlioxFileWrapper WrapperOf(const boost::intrusive_ptr<hbe::MediaReader>& reader,
                                       const hbe::PlioxHandlerID& handler)
{
    hbe::PlioxFileWrapper wrapper;
    wrapper.SetMediaReader(reader);
    if (reader)
        wrapper.SetSettings(new hbe::PlioxAudioFileSettings(reader->GetAudioFormat(), reader->GetDuration(), handler));
    return wrapper;
}

/// An export whose kind records what the test sets; with a sequence it writes it to the file for
/// real (as a 16-bit WAV), on the thread that runs it.
class FakeExport : public hbe::ExportAudioOperation {
public:
    FakeExport() : ExportAudioOperation(u"Saving...", u"Save") {}

    bool complete = true;
    int type = 2;
    std::u16string fileName;
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings;
    bool newMediaFile = false;
    std::u16string description;
    boost::intrusive_ptr<hbe::XmpMetadata> xmp;
    boost::intrusive_ptr<hbe::AudioSourceSequence> write;

protected:
    void Process() override
    {
        if (write) {
            hbe::AudioFileWriteSettings how;
            how.sampleType = pliox::kAudioSampleType_16Bit;
            zvcore::UTF16String why;
            if (!hbe::WriteAudioFile(zvcore::UTF16to8(fileName), *write, 0, -1, how, &why))
                ADD_FAILURE() << zvcore::UTF16to8(why);
        }
        SetSaveComplete(complete);
        SetExportType(type);
        SetFileName(fileName);
        SetSettings(settings);
        SetNewMediaFile(newMediaFile);
        SetFormatDescription(description);
        SetXmpMetadata(xmp);
    }
};

/// The host up with its natives, the main thread registered, a folder for the test's files; every
/// job the test started has ended (and been heard) before the next test.
class WaveAssetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        ASSERT_TRUE(hbe::PlioxHost::Instance().Initialize(nullptr, {}, {}));
    }
    void TearDown() override
    {
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        hbe::PlioxHost::Instance().Terminate();
    }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    /// A file written by the test: `frames` frames of the test signal.
    std::string Write(const std::string& name, int format, int channels, int rate, int64_t frames) const
    {
        const std::string path = PathOf(name);
        EXPECT_TRUE(mediatest::WriteSoundFile(path, format, channels, rate, frames));
        return path;
    }

    /// The file opened by a native handler, as the media-import factory opens it.
    hbe::PlioxFileWrapper Open(const std::string& path, int plugin) const
    {
        hbe::PlioxFileWrapper wrapper;
        hbe::PlioxReaderOpenOptions options;
        EXPECT_TRUE(hbe::PlioxHost::Instance().OpenFileWithOptions(zvcore::UTF8to16(path), Native(plugin), wrapper, options))
            << zvcore::UTF16to8(wrapper.GetErrorInfo().GetErrorText());
        return wrapper;
    }

    /// A wave asset of the file, opened by the handler, with its specifier.
    boost::intrusive_ptr<app::WaveAsset> OpenAsset(const std::string& path, int plugin,
                                                   boost::intrusive_ptr<app::Metadata> metadata = nullptr) const
    {
        hbe::PlioxFileWrapper wrapper = Open(path, plugin);
        boost::intrusive_ptr<app::AssetSpecifier> specifier(
            new app::AssetSpecifier(zvcore::UTF8to16(path), hbe::PlioxHandlerID(Native(plugin)), u""));
        auto asset = app::WaveAsset::Create(specifier, wrapper, std::move(metadata));
        return boost::intrusive_ptr<app::WaveAsset>(dynamic_cast<app::WaveAsset*>(asset.get()));
    }

    hvtest::TempDir folder_;
};

inline boost::intrusive_ptr<app::WaveAsset> AsWave(const boost::intrusive_ptr<app::Asset>& asset)
{
    return boost::intrusive_ptr<app::WaveAsset>(dynamic_cast<app::WaveAsset*>(asset.get()));
}

} // namespace wavetest
