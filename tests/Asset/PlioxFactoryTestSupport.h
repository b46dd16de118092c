#pragma once
// Fakes for the media-import factory tests: import plug-ins installed beside the host's real
// natives (identifier, declared extensions and the outcome of an open chosen per case), a reader
// of a video file, and a fixture that records every open the host is asked for.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Metadata/Metadata.h"
#include "WaveAssetTestSupport.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MediaReader.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxHost.h"
#include "hbe/PlioxImportHandler.h"
#include "hbe/VideoFormat.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/utility/Guid.h"

namespace factorytest {

using zvcore::utility::Guid;

/// A media file as a fake reader describes it: audio (channels at 48 kHz, or none), video frames
/// at a rate, the names and texts a reader gives. Counts the owner's two hooks.
class FakeVideoReader : public hbe::MediaReader {
public:
    int channels = 2;
    int64_t audioFrames = 4800;
    int videoFrames = 300;
    hbe::VideoFormat videoFormat{boost::rational<int64_t>(30000, 1001), 640, 360};
    /// The name with its extension; asked without it, the reader drops what follows the last dot,
    /// as the back end's readers do.
    zvcore::UTF16String displayName = u"a/b.mov";
    bool deliversXmp = false;
    mutable std::atomic<int> preparedForClose{0};
    mutable std::atomic<int> videoReleased{0};

    const std::string& GetPath() const override { return path_; }
    hbe::AudioFormat GetAudioFormat() const override
    {
        return channels ? hbe::AudioFormat::CreateDefaultAudioFormat(channels, 48000) : hbe::AudioFormat();
    }
    int64_t GetDuration() const override { return channels ? audioFrames : 0; }
    hbe::VideoFormat GetVideoFormat() const override { return videoFormat; }
    int GetVideoFrameCount() const override { return videoFrames; }
    zvcore::UTF16String GetDisplayName(bool withExtension) const override
    {
        if (withExtension)
            return displayName;
        const size_t dot = displayName.rfind(u'.');
        return dot == zvcore::UTF16String::npos ? displayName : displayName.substr(0, dot);
    }
    zvcore::UTF16String GetAudioFormatDescription() const override { return u"Fake AAC"; }
    zvcore::UTF16String GetVideoFormatDescription() const override { return u"Fake video, 640 x 360"; }
    hbe::ReadInPlace CanReadInPlace() const override { return hbe::ReadInPlace::kNo; }
    bool DeliversXmp() const override { return deliversXmp; }
    bool ReadFramesPlanar(int64_t start, int64_t count, float* const* planes) const override
    {
        for (int c = 0; c < channels; ++c)
            std::fill(planes[c], planes[c] + count, 0.25f);
        return start >= 0 && start + count <= GetDuration();
    }
    void PrepareForClose() override { ++preparedForClose; }
    void ReleaseVideo() override { ++videoReleased; }

private:
    std::string path_ = "/fake/a/b.mov";
};

/// An import plug-in: its record lists one file type of the given extensions; an open fails with
/// `error` (or, with a reader, succeeds with it and settings of its format, unless told not to
/// give settings), and sets the cancel flag when told.
class FakePlugIn : public hbe::PlioxImportHandler {
public:
    std::vector<zvcore::UTF16String> extensions;
    bool opens = false;
    hbe::ExtendedErrorInfo error;
    bool cancel = false;
    boost::intrusive_ptr<hbe::MediaReader> reader;
    bool withSettings = true;
    /// The file the settings read their metadata resources from (a chunk file), if any.
    std::string chunkSource;

    hbe::PlioxInfo GetInfo() const override
    {
        hbe::PlioxInfo info;
        info.ModuleName = u"Fake";
        info.Inputs = {hbe::PlioxFileTypeInfo{u"FAKE", u"Fake", u"", extensions}};
        return info;
    }
    bool Open(const zvcore::UTF16String&, const Guid& id, hbe::PlioxFileWrapper& wrapper,
              hbe::PlioxReaderOpenOptions& options) const override
    {
        wrapper.SetErrorInfo(error);
        options.cancelled = cancel;
        if (!opens)
            return false;
        wrapper.SetMediaReader(reader);
        if (reader && withSettings) {
            boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings(new hbe::PlioxAudioFileSettings(
                reader->GetAudioFormat(), reader->GetDuration(), hbe::PlioxHandlerID(id, u"FAKE")));
            if (!chunkSource.empty())
                settings->SetSourceFile(chunkSource, true);
            wrapper.SetSettings(settings);
        }
        return true;
    }
};

inline Guid Native(int plugin) { return hbe::PlioxHost::GetNativeHandlerID(plugin); }

/// The host up with its natives; plug-ins installed by the test beside them are removed again,
/// and every open the host is asked for is recorded.
class FactoryTest : public wavetest::WaveAssetTest {
protected:
    void SetUp() override
    {
        wavetest::WaveAssetTest::SetUp();
        hbe::PlioxHost::Instance().SetOpenListener([this](const zvcore::UTF16String&, const Guid& id) {
            std::lock_guard<std::mutex> lock(mutex_);
            attempts_.push_back(id);
        });
    }
    void TearDown() override
    {
        hbe::PlioxHost::Instance().SetOpenListener(nullptr);
        RemovePlugIns();
        wavetest::WaveAssetTest::TearDown();
    }

    /// Installs a plug-in under `id` (a native's identifier puts it in the native's place).
    std::shared_ptr<FakePlugIn> Install(const Guid& id, std::vector<zvcore::UTF16String> extensions)
    {
        auto plugIn = std::make_shared<FakePlugIn>();
        plugIn->extensions = std::move(extensions);
        hbe::PlioxHost::Instance().SetTestHandler(id, plugIn);
        installed_.push_back(id);
        return plugIn;
    }
    void RemovePlugIns()
    {
        for (const Guid& id : installed_)
            hbe::PlioxHost::Instance().RemoveTestHandler(id);
        installed_.clear();
    }

    /// The handlers asked to open, in order, since the last call.
    std::vector<Guid> TakeAttempts()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(attempts_, {});
    }

    boost::intrusive_ptr<app::AssetSpecifier> Specifier(const std::string& name, const Guid& own = Guid(),
                                                        const zvcore::UTF16String& privateSettings = {}) const
    {
        return new app::AssetSpecifier(zvcore::UTF8to16(PathOf(name)), hbe::PlioxHandlerID(own), privateSettings);
    }

private:
    std::vector<Guid> installed_;
    std::mutex mutex_;
    std::vector<Guid> attempts_;
};

} // namespace factorytest
