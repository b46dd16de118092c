#pragma once
// An offline mix, front to back: the engine renders slices of 64k frames (the tracks of each
// stage at once on the mixer's threads) while the slice before is written to the sink on a thread
// of its own, a few slices in flight. Memory stays bounded to those slices and the tracks'
// buffers whatever the length. Cancel is looked at between slices.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceBlock.h"
#include "hbe/pliox/AudioSampleType.h"
#include "WaveFileStream.h"
#include "render/PieceRenderer.h"
#include "zvcore/UTF16String.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace hbe::detail {

class MixEngine;

/// Frames of one slice of an offline mix.
constexpr int64_t kMixSlice = int64_t(1) << 16;

/// Where a mix goes, slice after slice, in order, one call at a time.
class MixSink {
public:
    virtual ~MixSink() = default;
    /// False stops the mix; ErrorText says why.
    virtual bool Write(const float* const* planes, int64_t count) = 0;
    virtual zvcore::UTF16String ErrorText() const = 0;
};

/// Disk-backed blocks in the run's temporary folder (kept in memory when no temporary file can
/// be made or written).
class BlockSink : public MixSink {
public:
    BlockSink(int32_t sampleRate, zvmediatypes::AudioChannelLayout layout);
    bool Write(const float* const* planes, int64_t count) override;
    zvcore::UTF16String ErrorText() const override { return file_.ErrorText(); }
    /// The references of every channel, `frames` long.
    std::vector<AudioBlockReferences> Blocks(int64_t frames) const { return file_.Blocks(frames); }

private:
    FileSink file_;
    int64_t written_ = 0;
};

/// A WAV file in the sample type asked (8, 16 or 24-bit PCM, or float), `frames` frames of the
/// layout's channels. Made when the first slice comes (or at Finish when none does).
class SoundFileSink : public MixSink {
public:
    /// With `writeBehind` for a file synced once written (WaveFileStream::SetWriteBehind); the
    /// chunks go into the file's header (WaveFileStream::Open).
    SoundFileSink(std::string path, int32_t sampleRate, int channels, pliox::AudioSampleType sampleType,
                  int64_t frames, bool writeBehind = false, std::vector<AudioFileWriteSettings::Chunk> chunks = {});
    ~SoundFileSink() override;

    bool Write(const float* const* planes, int64_t count) override;
    zvcore::UTF16String ErrorText() const override { return error_; }
    /// Completes and closes the file; false with why.
    bool Finish();
    /// Whether the file was made on disk.
    bool Made() const;

private:
    bool Open();

    std::string path_;
    int32_t rate_;
    int channels_;
    pliox::AudioSampleType type_;
    int64_t frames_;
    std::vector<AudioFileWriteSettings::Chunk> chunks_;
    std::unique_ptr<WaveFileStream> stream_;
    bool opened_ = false;
    zvcore::UTF16String error_;
};

struct MixRunResult {
    int64_t written = 0;
    bool cancelled = false;
    /// Why the mix failed; empty when it did not.
    zvcore::UTF16String error;
};

/// Renders [start, start + length) of the engine (prepared) into the sink. Progress in percent
/// of the frames, rising.
MixRunResult RunMix(MixEngine& engine, int64_t start, int64_t length, MixSink& sink,
                    const std::function<bool()>& isCancelled, const std::function<void(float)>& progress);

} // namespace hbe::detail
