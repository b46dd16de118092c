#pragma once
// What the sequence render operations share: their arguments, the input captured on the main
// thread, the output, and the helpers their renders are made of.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "hbe/AsyncOperationException.h"
#include "hbe/AsyncSequenceRenderOperation.h"
#include "hbe/AudioFormat.h"
#include "render/ChannelSnapshot.h"
#include "render/PieceRenderer.h"
#include "render/SpectralRender.h"

namespace hbe {

struct AsyncSequenceRenderOperation::RenderData {
    // arguments
    AudioSourceChannelGroup group;
    int64_t start = 0;
    int64_t length = 0;
    /// Where the rendered audio begins relative to start (an effect that declares an offset).
    int64_t startAdjust = 0;
    /// Set by a kind asked for a form it cannot render: the operation fails with it.
    zvcore::UTF16String refusal;
    /// Whether the group's channel indices name channels of the sequence rendered from (not so for
    /// a mapping, whose group is the target).
    bool groupNamesInput = true;

    mutable std::mutex mutex;
    bool given = false; // a sequence was given and captured
    bool taken = false; // the render has read its input: no other sequence is accepted

    // the input, captured on the main thread
    AudioFormat format;
    int64_t duration = 0;
    /// The range the render reads; outside [0, duration] it fails.
    int64_t readFrom = 0;
    int64_t readTo = 0;
    std::map<int, detail::ChannelSnapshot> input; // by channel index
    /// The input of a spectral form, captured beside the plain one; null for the plain forms.
    std::shared_ptr<detail::SpectralInput> spectral;

    // the output, set once at the end of the render
    std::map<int, AudioBlockReferences> output; // by channel index, each finalLength long
    int64_t finalLength = 0;
};

namespace detail {

/// Fails the running operation with a message for the user.
[[noreturn]] void FailRender(const zvcore::UTF16String& why);

/// The text of a refused spectral form.
zvcore::UTF16String SpectralRefusal();

/// Whether the sequence limits edits to a range of frequencies (a spectral range or mask set on
/// it): the effect renders, which take no spectral flag, read it from the copy they are given.
bool IsFrequencyRestricted(const AudioSourceSequence& sequence);

/// One entry per channel of the sequence: 1 for a channel of the group, 0 otherwise.
std::vector<int> ChannelMaskOf(const AudioSourceChannelGroup& group, int channelCount);

/// "2 channels at 48000 Hz", for messages.
zvcore::UTF16String FormatText(int channels, int rate);

/// Captures the group's channels of the sequence over [from, to) as the input (main thread); with
/// blocks false only the format and the range, for renders that read no samples.
void CaptureGroup(AsyncSequenceRenderOperation::RenderData& data, const AudioSourceSequence& sequence, int64_t from,
                  int64_t to, bool blocks = true);

/// The progress callback of an operation (SetProgress is protected: the kinds hand theirs on).
using ProgressReport = std::function<void(float)>;

/// The group's channel indices in order.
std::vector<int> GroupKeys(const AudioSourceChannelGroup& group);

/// The input of each of `keys` (channel indices, as GroupKeys gives them), in their order; a key
/// without input gets an empty snapshot.
std::vector<const ChannelSnapshot*> InputSnapshots(AsyncSequenceRenderOperation::RenderData& data,
                                                   const std::vector<int>& keys);

/// Renders `length` frames for each of `keys` (channel indices of the output) into one new
/// temporary file at `rate`: piece(index into keys, begin, end, out). Returns the references per
/// key, each `written` long; throws (FailRender) when a piece or the file failed.
std::map<int, AudioBlockReferences> RenderToFile(const std::vector<int>& keys,
                                                 const zvmediatypes::AudioChannelLayout& layout, int32_t rate,
                                                 const RenderPass& pass, const PieceFunction& piece,
                                                 const std::function<bool()>& isCancelled, PieceProgress& progress,
                                                 int64_t& written);

} // namespace detail
} // namespace hbe

namespace hbe::detail {

/// Hands the render's result to the operation; every entry is `finalLength` long.
inline void SetRenderOutput(AsyncSequenceRenderOperation::RenderData& data, std::map<int, AudioBlockReferences> output,
                            int64_t finalLength)
{
    std::lock_guard lock(data.mutex);
    data.output = std::move(output);
    data.finalLength = finalLength;
}

} // namespace hbe::detail
