#pragma once
// What the spectral forms of the renders share: the frequency region a sequence holds, the audio
// captured around a range (frames and references reach past it), and the writing of streams that
// arrive channel by channel (as the STFT engine and the repair hand them on) into a temporary file.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncSequenceRenderOperation.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/spectral/BitMask.h"
#include "render/ChannelSnapshot.h"
#include "render/PieceRenderer.h"
#include "zvaudiodsp/ParallelFor.h"
#include "zvaudiodsp/spectral/SpectralRegion.h"
#include "zvaudiodsp/spectral/Stft.h"

namespace hbe {

class AudioSourceSequence;

namespace detail {

/// The region a sequence's spectral edits apply to: its spectral edit range (time by Hz) and its
/// mask's cells, inverted on request. Captured on the main thread; the mask is held, so its cells
/// outlive the render.
struct SequenceRegion {
    bool hasRange = false;
    int64_t rangeStart = 0;
    int64_t rangeLength = 0;
    double lowHz = 0.0;
    double highHz = std::numeric_limits<double>::infinity();
    boost::intrusive_ptr<spectral::BitMask> mask;
    bool inverse = false;
    bool logRows = false;

    /// The region within [start, start + length) of the sequence, as the DSP reads it, in positions
    /// relative to `origin`: the time is the range, narrowed to the spectral edit range when there
    /// is one; the mask's first column lies at the spectral edit range's start (or at `start`).
    dsp::spectral::SpectralRegion Within(int64_t start, int64_t length, int64_t origin) const;
    /// True when the region holds every frequency of the range at that rate (no band, no mask,
    /// not inverted, no narrower time), so a spectral form is its plain form.
    bool IsWhole(int64_t start, int64_t length, int sampleRate) const;
};

/// The region the sequence holds now (main thread).
SequenceRegion CaptureRegion(const AudioSourceSequence& sequence);

/// Audio of some channels captured around a range: the channels in group key order from `origin`
/// on, `length` samples each (clamped to the sequence).
struct MarginCapture {
    int64_t origin = 0;
    int64_t length = 0;
    std::vector<ChannelSnapshot> channels;

    /// Reads channel c at positions relative to origin.
    dsp::spectral::SourceReader Reader() const;
};

/// Captures [from - margin, to + margin) of the group's channels, clamped to the sequence (main
/// thread).
MarginCapture CaptureAround(const AudioSourceSequence& sequence, const AudioSourceChannelGroup& group, int64_t from,
                            int64_t to, int64_t margin);

/// How far an STFT render of a range reads beyond it: one frame.
int64_t StftMargin(int sampleRate);

/// Changes rendered samples before they are written: `count` samples of output channel c from
/// `offset` (relative to the output's start), in place. Called one call at a time, in order per
/// channel.
using SampleTransform = std::function<void(int channel, int64_t offset, int64_t count, float* samples)>;

/// A render that hands its samples to `sink` channel by channel, each in ascending order (an
/// RenderStft or Repair call); false when it failed or was cancelled.
using StreamRender = std::function<bool(const dsp::spectral::RenderSink& sink, const dsp::ScanControl& control)>;

struct StreamTarget {
    /// Output channel indices, one per rendered channel in order, and the file's layout and rate.
    std::vector<int> keys;
    zvmediatypes::AudioChannelLayout layout;
    int32_t sampleRate = 0;
    /// The source position of the output's first sample (positions the render's sink receives)
    /// and the output's length.
    int64_t start = 0;
    int64_t length = 0;
};

/// Runs `render` into one new temporary file, units of all channels written as they complete,
/// with their peaks; progress goes to `report` scaled into [from, to] percent. Returns the
/// references per key, each `written` long (less than the length when cancelled: the prefix
/// written). A failure of the render, a read or the file fails the operation (FailRender).
std::map<int, AudioBlockReferences> RenderStreamsToFile(const StreamTarget& target, const StreamRender& render,
                                                        const SampleTransform& transform,
                                                        const std::function<bool()>& isCancelled,
                                                        const std::function<void(float)>& report, float from,
                                                        float to, int64_t& written);

/// A spectral form's input: the region and the audio around the range, at the sequence's rate.
struct SpectralInput {
    SequenceRegion region;
    MarginCapture audio;
    int32_t sampleRate = 0;
};

/// Captures the group's channels over [from, to) as the plain input (CaptureGroup), and the
/// sequence's region with the audio `margin` around the range as the spectral one (main thread).
void CaptureSpectralInput(AsyncSequenceRenderOperation::RenderData& data, const AudioSourceSequence& sequence,
                          int64_t from, int64_t to, int64_t margin);

/// Renders [start, start + length) of the spectral input with the region's cells scaled by
/// `gains.inside` and the range's other cells by `gains.outside`, into a new temporary file (the
/// group's keys, layout and rate). As RenderStreamsToFile.
std::map<int, AudioBlockReferences> RenderRegionGains(const AsyncSequenceRenderOperation::RenderData& data,
                                                      int64_t start, int64_t length, dsp::spectral::RegionGains gains,
                                                      const SampleTransform& transform,
                                                      const std::function<bool()>& isCancelled,
                                                      const std::function<void(float)>& report, float from, float to,
                                                      int64_t& written);

/// RenderRegionGains over the whole progress (0 to 100), sample for sample, handed to the
/// operation as its output.
void SetRegionGainsOutput(AsyncSequenceRenderOperation::RenderData& data, int64_t start, int64_t length,
                          dsp::spectral::RegionGains gains, const std::function<bool()>& isCancelled,
                          const std::function<void(float)>& report);

/// Captures the input of an operation over [from, to) (main thread): with `spectral` (a range of
/// frequencies is selected) the spectral input with the margin the frequency domain needs
/// (CaptureSpectralInput), else the plain one (CaptureGroup).
void CaptureRangeInput(AsyncSequenceRenderOperation::RenderData& data, const AudioSourceSequence& sequence,
                       int64_t from, int64_t to, bool spectral);

/// True when the render holds a spectral input whose region leaves part of [start, start + length)
/// out, at the rate of the input's format: the operation then renders in the frequency domain.
bool LeavesPartOut(const AsyncSequenceRenderOperation::RenderData& data, int64_t start, int64_t length);

/// An effect applied inside the spectral region: `processed` (the effect's rendering of every
/// frequency over [start, start + length), one snapshot per channel of the group in key order,
/// from the range's start) takes the place of the region's content only, the rest of the audio
/// kept. Since the region's content is linear in the audio, that is x + R(y - x), one pass in the
/// frequency domain. As RenderRegionGains.
std::map<int, AudioBlockReferences> ReplaceRegionContent(const AsyncSequenceRenderOperation::RenderData& data,
                                                         int64_t start, int64_t length,
                                                         const std::vector<ChannelSnapshot>& processed,
                                                         const std::function<bool()>& isCancelled,
                                                         const std::function<void(float)>& report, float from,
                                                         float to, int64_t& written);

/// Captures an effect render's input over [from, to) (main thread): the plain input and, when
/// the sequence limits edits to a region of frequencies or `spectral` asks for its region, the
/// spectral input beside it.
void CaptureEffectInput(AsyncSequenceRenderOperation::RenderData& data, const AudioSourceSequence& sequence,
                        int64_t from, int64_t to, bool spectral = false);

/// Runs an effect's render of every frequency (`render`, which sets the output over the range and
/// reports its progress in percent) and, when the captured input is limited to a region that does
/// not hold every frequency of the range, puts the rendered content in place of the region's
/// content only (ReplaceRegionContent). An effect that changes the length or moves the audio then
/// fails the render; a cancel before the replacement keeps nothing.
void RenderEffectInRegion(AsyncSequenceRenderOperation::RenderData& data, int64_t start, int64_t length,
                          const std::function<bool()>& isCancelled, const std::function<void(float)>& report,
                          const std::function<void(const std::function<void(float)>& report)>& render);

} // namespace detail
} // namespace hbe
