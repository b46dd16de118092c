#pragma once
// Real-time effects run one after another over the same blocks, as a filter render and a rack
// render run them: the effects (clones taken on the main thread) are prepared on the worker for
// the group's rate and channel count, then process every block in place, in time order.

#include <cstdint>
#include <functional>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncSequenceRenderOperation.h"

namespace zvaudiofilterhost {
class AudioFilter;
}

namespace hbe::detail {

class EffectChain {
public:
    EffectChain();
    ~EffectChain();

    /// Appends an effect this chain alone uses (a clone).
    void Add(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> effect);
    bool Empty() const { return effects_.empty(); }

    /// Renders the range of the captured input through the effects into the operation's output;
    /// a cancel keeps the prefix made. With no effect the input's blocks are handed on as they
    /// are. Throws (FailRender) for an effect that cannot process the audio in real time or fails
    /// while it does.
    void Render(AsyncSequenceRenderOperation::RenderData& data, const std::function<bool()>& isCancelled,
                const std::function<void(float)>& progress);

private:
    std::vector<boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>> effects_;
};

/// The name of an effect for the user's messages.
zvcore::UTF16String EffectName(const zvaudiofilterhost::AudioFilter& effect);

} // namespace hbe::detail
