/*
 * Reverses audio from an input interface into an output interface, piece by piece and channel by
 * channel. Process checks both ends, lets the input prepare itself, then runs a render pass whose
 * source callback reads the mirrored input range and turns it round, while the sink writes each
 * unit at its place. Failures surface as exceptions; a cancelled preparation returns quietly.
 */
#include "hbe/ReverseRenderOperation.h"

#include <algorithm>

#include "hbe/AsyncOperationException.h"
#include "hbe/BasicIAudioInterface.h"
#include "hbe/BasicOAudioInterface.h"
#include "render/PieceRenderer.h"

namespace hbe {

namespace {

[[noreturn]] void Fail(const zvcore::UTF16String& why) { throw AsyncOperationException(AsyncOperationError(1, why)); }

// Hands the units to the output interface at their positions.
class InterfaceSink : public detail::UnitSink {
public:
    InterfaceSink(BasicOAudioInterface& output, int64_t start) : output_(output), start_(start) {}
    bool Write(int64_t at, int64_t count, const float* const* planes) override
    {
        // The pass counts units from 0, so the input's start is added to reach the output
        // position.
        return output_.WriteAudio(start_ + at, count, planes);
    }
    zvcore::UTF16String ErrorText() const override { return output_.GetErrorText(); }

private:
    BasicOAudioInterface& output_;
    int64_t start_;
};

} // namespace

ReverseRenderOperation::ReverseRenderOperation(const boost::intrusive_ptr<BasicIAudioInterface>& input,
                                               const boost::intrusive_ptr<BasicOAudioInterface>& output, int64_t length)
    : AsyncOperation(u"", u""), input_(input), output_(output), length_(length)
{
}

ReverseRenderOperation::~ReverseRenderOperation() = default;

void ReverseRenderOperation::Process()
{
    if (!input_ || !output_)
        Fail(u"There is no audio to reverse or no place to put it.");
    const int channels = input_->GetChannelCount();
    if (channels <= 0 || channels != output_->GetChannelCount())
        Fail(u"The audio to reverse and its destination have different channels.");
    // A length of 0 passes this check.
    if (length_ < 0 || length_ > input_->GetLength())
        Fail(u"The range to reverse lies outside the audio.");
    const int64_t start = input_->GetStart();
    // An input that works out what it gives does so first, as the first half of the progress.
    bool prepared = false;
    zvcore::UTF16String error;
    if (!input_->PrepareToRead(
            length_, [this] { return IsCancelRequested(); },
            [&](float p) {
                // Set only if the input reports preparation progress, which then takes the first
                // 50 percent.
                prepared = true;
                SetProgress(0.5f * p);
            },
            error)) {
        // Cancelling also makes the preparation return false, and that must not be reported as a
        // read error.
        if (IsCancelRequested())
            return;
        Fail(error.empty() ? u"The audio to reverse cannot be read." : error);
    }
    // After a preparation, the pass is squeezed into the second half: 40 percent of it shows as 50
    // + 40 * 50 / 100 = 70.
    const float from = prepared ? 50.0f : 0.0f;
    detail::RenderPass pass{channels, length_, {}, {}};
    // Progress counts each channel of each piece as one step.
    detail::PieceProgress progress([this, from](float p) { SetProgress(from + p * (100.0f - from) / 100.0f); },
                                   int64_t(pass.PieceCount()) * channels);
    InterfaceSink sink(*output_, start);
    const detail::PassResult result = detail::RunRenderPass(
        pass, sink,
        [&](int c, int64_t begin, int64_t end, float* out) {
            // Output [begin, end) is input [length - end, length - begin) back to front.
            if (!input_->ReadChannel(c, start + length_ - end, end - begin, out))
                throw std::runtime_error("The audio to reverse cannot be read.");
            std::reverse(out, out + (end - begin));
        },
        [this] { return IsCancelRequested(); }, progress);
    if (!result.error.empty())
        Fail(result.error);
}

} // namespace hbe
