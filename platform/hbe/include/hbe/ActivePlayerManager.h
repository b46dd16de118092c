#pragma once
// The one active player of the application: at most one player drives the audio device at a
// time, and the active one is what the output device's clock renders. Whoever makes a player
// active announces it first, so the holder of the old one can stop it.

#include <memory>

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

namespace zvplayer {
class Player;
}

namespace hbe {

class ActivePlayerPreChangedSignal;

class ActivePlayerManager : private boost::noncopyable {
public:
    /// The process-wide manager, made on first use.
    static ActivePlayerManager& Get();

    /// The active player; empty when none. Main thread.
    boost::intrusive_ptr<zvplayer::Player> GetActivePlayer() const;
    /// Makes `player` (may be empty) the active player. When it differs from the active one, the
    /// pre-change signal fires first, with (old, new). Main thread.
    void SetActivePlayer(boost::intrusive_ptr<zvplayer::Player> player);

    /// (old player, new player): fires on the main thread before the active player changes.
    ActivePlayerPreChangedSignal& GetActivePlayerPreChangedSignal();

private:
    ActivePlayerManager();
    ~ActivePlayerManager();

    boost::intrusive_ptr<zvplayer::Player> active_;
    std::unique_ptr<ActivePlayerPreChangedSignal> preChanged_;
};

} // namespace hbe
