#pragma once
// The signals of the effects-rack context, apart from its header so that its callers need not
// include the signals library. Both fire on the main thread, inside the call that changed the
// context.

#include <boost/signals2/signal.hpp>

namespace app {

/// The context's document, rack or pre-render state changed; also its multitrack mode.
class EffectsRackContextSignal : public boost::signals2::signal<void()> {};

} // namespace app
