#pragma once
// Test doubles of the media-import layer: a reader whose decoder gives a chosen amount of audio and
// then ends, fails or calls back, and an import handler with chosen types, result, error, cancel
// and reader.

#include <functional>
#include <string>

#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MediaReader.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxImportHandler.h"

namespace fakemedia {

/// Frame i of channel c of a fake reader's audio.
inline float Value(int c, int64_t i) { return float(c + 1) * 0.001f * float(i % 1000); }

class FakeReader : public hbe::MediaReader {
public:
    FakeReader(int channels, int64_t frames) : channels_(channels), frames_(frames) {}

    /// After this many frames the decoder fails (-1) instead of going on; below 0: never.
    int64_t failAfter = -1;
    /// Called with the frames decoded so far before each packet.
    std::function<void(int64_t)> beforePacket;
    int videoFrames = 0;

    const std::string& GetPath() const override { return path_; }
    hbe::AudioFormat GetAudioFormat() const override
    {
        return channels_ ? hbe::AudioFormat::CreateDefaultAudioFormat(channels_, 8000) : hbe::AudioFormat();
    }
    int64_t GetDuration() const override { return frames_; }
    int GetVideoFrameCount() const override { return videoFrames; }
    zvcore::UTF16String GetAudioFormatDescription() const override { return u"Fake audio"; }
    hbe::ReadInPlace CanReadInPlace() const override { return hbe::ReadInPlace::kCannotSay; }
    bool ReadFramesPlanar(int64_t start, int64_t count, float* const* planes) const override
    {
        for (int c = 0; c < channels_; ++c)
            for (int64_t i = 0; i < count; ++i)
                planes[c][i] = Value(c, start + i);
        return start >= 0 && start + count <= frames_;
    }
    std::unique_ptr<hbe::MediaAudioDecoder> CreateAudioDecoder(zvcore::UTF16String*) const override
    {
        return std::make_unique<Decoder>(*this);
    }

private:
    // Packets of 1000 frames.
    struct Decoder : hbe::MediaAudioDecoder {
        explicit Decoder(const FakeReader& r) : reader(r) {}
        int64_t Decode(int64_t maxFrames, float* out) override
        {
            if (reader.beforePacket)
                reader.beforePacket(position);
            if (reader.failAfter >= 0 && position >= reader.failAfter)
                return -1;
            const int64_t n = std::min({maxFrames, int64_t(1000), reader.frames_ - position});
            for (int64_t i = 0; i < n; ++i)
                for (int c = 0; c < reader.channels_; ++c)
                    *out++ = Value(c, position + i);
            position += std::max<int64_t>(n, 0);
            return std::max<int64_t>(n, 0);
        }
        zvcore::UTF16String GetErrorText() const override { return u"the fake stream broke"; }
        const FakeReader& reader;
        int64_t position = 0;
    };

    int channels_;
    int64_t frames_;
    std::string path_ = "/fake/take.mp3";
};

class FakeHandler : public hbe::PlioxImportHandler {
public:
    hbe::PlioxInfo info;
    bool result = true;
    hbe::ExtendedErrorInfo error;
    bool cancel = false;
    boost::intrusive_ptr<hbe::MediaReader> reader;
    mutable std::atomic<int> opens{0};

    hbe::PlioxInfo GetInfo() const override { return info; }
    bool Open(const zvcore::UTF16String&, const zvcore::utility::Guid& id, hbe::PlioxFileWrapper& wrapper,
              hbe::PlioxReaderOpenOptions& options) const override
    {
        ++opens;
        wrapper.SetErrorInfo(error);
        options.cancelled = cancel;
        if (!result)
            return false;
        wrapper.SetMediaReader(reader);
        if (reader)
            wrapper.SetSettings(new hbe::PlioxAudioFileSettings(reader->GetAudioFormat(), reader->GetDuration(),
                                                                hbe::PlioxHandlerID(id)));
        return true;
    }
};

} // namespace fakemedia
