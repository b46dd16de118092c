#pragma once
// What the preview managers share: one player at a time, made the back end's active player and
// started, and taken down when it stops, when another player becomes active or when told to.

#include <memory>

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

namespace zvplayer {
class Player;
}

namespace app {

class SimplePlaybackManager_Base : private boost::noncopyable {
public:
    virtual ~SimplePlaybackManager_Base();

    /// The preview's player; empty when nothing is previewed.
    boost::intrusive_ptr<zvplayer::Player> GetActivePlayer() const;
    /// Stops the preview and lets its player go, now.
    void ImmediateFullStop();

protected:
    SimplePlaybackManager_Base();

    /// Stops the current player, then makes `player` (not started) the current one, the active
    /// one and starts it; while the old one's deferred deactivation waits, that step starts it.
    void SetAndStartPlayer(boost::intrusive_ptr<zvplayer::Player> player);
    /// Stops and removes the current player; `deferred` leaves its last step to the main-thread
    /// queue.
    void DeactivatePlayer(bool deferred);
    /// The last step: the player lets go of the device if it is still the active one, and a
    /// player installed meanwhile is activated and started.
    void DeactivatePlayerImpl(boost::intrusive_ptr<zvplayer::Player> player);
    /// `next` is about to become the back end's active player.
    void OnActivePlayerChanged(boost::intrusive_ptr<zvplayer::Player> current,
                               boost::intrusive_ptr<zvplayer::Player> next);
    void OnPlayerStopped(boost::intrusive_ptr<zvplayer::Player> player);

private:
    void ActivateAndStart();

    struct Connections;
    std::unique_ptr<Connections> connections_;
    boost::intrusive_ptr<zvplayer::Player> player_;
    /// The current player waits to be made active and started.
    bool startPending_ = false;
    bool deactivationPending_ = false;
    /// Points at the manager while it lives; the deferred step holds it weakly.
    std::shared_ptr<SimplePlaybackManager_Base*> self_;
};

} // namespace app
