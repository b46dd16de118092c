#pragma once
// The one transport of the application: it drives the player bound to it.
//
// For now it only holds its players; playing, recording and their notifications come with the
// transport itself.

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

#include "zvplayer/Player.h"

namespace app {

class Transport : private boost::noncopyable {
public:
    /// The process-wide transport, made on first use. Main thread only.
    static Transport& Get();

    /// Binds `player` (may be empty) and records the player it displaced (empty when none).
    void SetPlayer(boost::intrusive_ptr<zvplayer::Player> player,
                   boost::intrusive_ptr<zvplayer::Player> hijackedPlayer);
    /// The bound player; empty when there is none.
    boost::intrusive_ptr<zvplayer::Player> GetPlayer() const { return player_; }
    boost::intrusive_ptr<zvplayer::Player> GetHijackedPlayer() const { return hijackedPlayer_; }

private:
    Transport() = default;

    boost::intrusive_ptr<zvplayer::Player> player_;
    boost::intrusive_ptr<zvplayer::Player> hijackedPlayer_;
};

} // namespace app
