#pragma once
// The signal type of the multitrack model. The model lives on the main thread only, so its signals
// take no lock: emitting one with no slot costs next to nothing, which matters on edits that touch
// many clips. Connections, groups ("priority N" is group N) and scoped connections are Signals2's.

#include <memory>
#include <utility>

#include <boost/signals2/dummy_mutex.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/signals2/signal_type.hpp>

namespace hbe {

template <typename Signature>
using ModelSignal = typename boost::signals2::signal_type<
    Signature, boost::signals2::keywords::mutex_type<boost::signals2::dummy_mutex>>::type;

/// A model object's signal, made when first asked for (Get): most clips and tracks of a large
/// session are never listened to one by one, and an unmade signal is one pointer.
template <typename Signature>
class LazyModelSignal {
public:
    using Signal = ModelSignal<Signature>;

    Signal& Get()
    {
        if (!signal_)
            signal_ = std::make_unique<Signal>();
        return *signal_;
    }
    bool empty() const { return !signal_ || signal_->empty(); }
    template <typename... Args>
    void operator()(Args&&... args) const
    {
        if (signal_)
            (*signal_)(std::forward<Args>(args)...);
    }

private:
    std::unique_ptr<Signal> signal_;
};

} // namespace hbe
