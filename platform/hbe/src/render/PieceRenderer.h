#pragma once
// How every render of the back end runs: its output is cut into pieces of (channel, range), which
// run at once on the compute pool and land in units of the temporary files' block grid; complete
// units go to a sink in order, one at a time, so a file is written front to back while later
// pieces render. A piece waits before it starts while its units lie too far ahead of the writing,
// which bounds the memory to a window of units whatever the length. Cancel and failure are looked
// at before every piece: what is kept is the contiguous prefix of units already written.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "AudioBuffers.h"
#include "FileExtent.h"
#include "hbe/AudioSourceBlock.h"
#include "zvcore/UTF16String.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace hbe {

namespace afs {
class VirtualAudioFile;
}

namespace detail {

/// Frames per unit of a render of that many channels: one block of its file.
int64_t UnitLength(int channels);

/// Where the units of a render go, in order, one call at a time (never two at once).
class UnitSink {
public:
    virtual ~UnitSink() = default;
    /// Frames [at, at + count) of every rendered channel, one plane each. False stops the render;
    /// ErrorText then says why.
    virtual bool Write(int64_t at, int64_t count, const float* const* planes) = 0;
    virtual zvcore::UTF16String ErrorText() const = 0;
    /// The bits of the integer grid the sink encodes its samples onto, when it can take planes
    /// still to be rounded onto that grid (WriteRounded); 0 when it cannot.
    virtual int RoundingBits() const { return 0; }
    /// As Write, each plane c with rounded[c] set being first rounded onto the sink's grid as
    /// dsp::Requantize rounds: the sink folds the rounding into its own encoding, so the samples
    /// go through memory once. Called only when RoundingBits() is not 0.
    virtual bool WriteRounded(int64_t at, int64_t count, const float* const* planes, const bool* rounded);
};

/// A sink writing a temporary audio file front to back; the file gathers the peaks of what it is
/// written, so that its blocks need no scan for their waveform. When a temporary file of its own cannot
/// be made or written (a full or read-only folder), the rest of the audio stays in memory, as new
/// audio does everywhere else; a file given by the caller fails the write instead.
class FileSink : public UnitSink {
public:
    /// A new temporary file of the rate and layout (made on the first write).
    FileSink(int32_t sampleRate, zvmediatypes::AudioChannelLayout layout);
    /// Appends to a file given by the caller.
    explicit FileSink(boost::intrusive_ptr<afs::VirtualAudioFile> file);
    ~FileSink() override;

    bool Write(int64_t at, int64_t count, const float* const* planes) override;
    zvcore::UTF16String ErrorText() const override { return error_; }

    /// The references of frames [0, frames) of every channel (empty when nothing was written): the
    /// file's, then those kept in memory.
    std::vector<AudioBlockReferences> Blocks(int64_t frames) const;
    const boost::intrusive_ptr<afs::VirtualAudioFile>& File() const { return file_; }

private:
    bool WriteToFile(int64_t count, const float* const* planes);
    void KeepInMemory(int64_t count, const float* const* planes);

    int32_t rate_ = 0;
    zvmediatypes::AudioChannelLayout layout_;
    boost::intrusive_ptr<afs::VirtualAudioFile> file_;
    ScratchBuffer interleaved_;
    zvcore::UTF16String error_;
    // After the file failed: the units that followed, one list per channel.
    bool ownFile_ = false;
    bool inMemory_ = false;
    std::vector<AudioBlockReferences> memory_;
    int64_t memoryFrames_ = 0;
};

/// Progress over the pieces of every pass of one render, in percent; it only rises.
class PieceProgress {
public:
    PieceProgress(std::function<void(float)> report, int64_t total);
    void Done(int64_t pieces = 1);

private:
    std::mutex mutex_;
    std::function<void(float)> report_;
    int64_t total_;
    int64_t done_ = 0;
    float reported_ = 0.0f;
};

/// A channel's output frames [begin, end) of a whole unit in place, as consecutive parts (one per
/// block they lie in), when the pass's input holds them as they are; false otherwise, and the piece
/// then renders them into the unit. The sink is handed a unit whose parts meet inside it in
/// several writes, cut where any channel's parts meet.
using SpanFunction = std::function<bool(int channel, int64_t begin, int64_t end, std::vector<BlockSpan>& parts)>;

/// One pass that makes audio.
struct RenderPass {
    int channels = 0;
    /// Output frames of every channel.
    int64_t length = 0;
    /// The output range of each piece of a channel, contiguous from 0 to length; empty: one piece
    /// per unit.
    std::vector<std::pair<int64_t, int64_t>> pieces;
    /// For a pass that only copies (a write of audio as it is): each whole unit's channel asked
    /// here first, so that what lies in memory already reaches the sink without a copy of its own.
    SpanFunction span;

    size_t PieceCount() const;
};

struct PassResult {
    /// Frames handed to the sink: the contiguous prefix of units rendered and written.
    int64_t written = 0;
    /// Set when the pass stopped on a cancel before the end.
    bool cancelled = false;
    /// Set when a piece or the sink failed.
    zvcore::UTF16String error;
};

/// Renders output frames [begin, end) of a channel into `out` (end - begin floats).
using PieceFunction = std::function<void(int channel, int64_t begin, int64_t end, float* out)>;

PassResult RunRenderPass(const RenderPass& pass, UnitSink& sink, const PieceFunction& piece,
                         const std::function<bool()>& isCancelled, PieceProgress& progress);

/// A pass that only reads: piece(channel, begin, end) for every unit of every channel. False when
/// it stopped on a cancel; a piece that throws ends it with the error.
bool RunMeasurePass(int channels, int64_t length, int64_t unit,
                    const std::function<void(int channel, int64_t begin, int64_t end)>& piece,
                    const std::function<bool()>& isCancelled, PieceProgress& progress, zvcore::UTF16String& error);

/// Pieces of one unit each: the pieces a pass of that length has by default.
size_t UnitCount(int64_t length, int64_t unit);

} // namespace detail
} // namespace hbe
