#pragma once
// The signal type of the multitrack model. The model lives on the main thread only, so its signals
// take no lock: emitting one with no slot costs next to nothing, which matters on edits that touch
// many clips. Connections, groups ("priority N" is group N) and scoped connections are Signals2's.

#include <boost/signals2/dummy_mutex.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/signals2/signal_type.hpp>

namespace hbe {

template <typename Signature>
using ModelSignal = typename boost::signals2::signal_type<
    Signature, boost::signals2::keywords::mutex_type<boost::signals2::dummy_mutex>>::type;

} // namespace hbe
