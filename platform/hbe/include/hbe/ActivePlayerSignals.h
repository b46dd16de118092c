#pragma once
// The active-player manager's signal, apart so that its header stays free of Signals2.

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

namespace zvplayer {
class Player;
}

namespace hbe {

/// (old player, new player); both may be empty.
class ActivePlayerPreChangedSignal
    : public boost::signals2::signal<void(boost::intrusive_ptr<zvplayer::Player>, boost::intrusive_ptr<zvplayer::Player>)> {
};

} // namespace hbe
