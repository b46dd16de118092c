/*
 * Runs one preview player from installation to removal. A new player is made active and started at
 * once, unless the deferred removal of an earlier one is still queued; that step then starts it. A
 * player that stops by itself is removed through the main-thread queue, while a change of the
 * active player or a direct request removes it immediately. `player_`, `startPending_` and
 * `deactivationPending_` carry the state between these steps.
 */
#include "Preview/SimplePlaybackManager_Base.h"

#include <boost/signals2/connection.hpp>

#include "hbe/ActivePlayerManager.h"
#include "hbe/ActivePlayerSignals.h"
#include "hbe/ThreadUtils.h"
#include "zvplayer/Player.h"
#include "zvplayer/PlayerSignals.h"

namespace app {

using PlayerPtr = boost::intrusive_ptr<zvplayer::Player>;

struct SimplePlaybackManager_Base::Connections {
    boost::signals2::scoped_connection activePlayer;
    boost::signals2::scoped_connection stopped;
};

SimplePlaybackManager_Base::SimplePlaybackManager_Base()
    : connections_(std::make_unique<Connections>()), self_(std::make_shared<SimplePlaybackManager_Base*>(this))
{
    // The slot captures `this`, so the connection must not outlive the manager; the destructor
    // resets it.
    connections_->activePlayer = hbe::ActivePlayerManager::Get().GetActivePlayerPreChangedSignal().connect(
        [this](PlayerPtr current, PlayerPtr next) { OnActivePlayerChanged(std::move(current), std::move(next)); });
}

SimplePlaybackManager_Base::~SimplePlaybackManager_Base()
{
    *self_ = nullptr;
    // Needs `connections_` still in place, since DeactivatePlayer disconnects through it. `self_`
    // is already cleared, so a queued step finds no manager and does nothing.
    DeactivatePlayer(false);
    connections_.reset();
    player_.reset();
}

PlayerPtr SimplePlaybackManager_Base::GetActivePlayer() const { return player_; }

void SimplePlaybackManager_Base::ImmediateFullStop() { DeactivatePlayer(false); }

void SimplePlaybackManager_Base::SetAndStartPlayer(PlayerPtr player)
{
    if (!player)
        return;
    // Its stop may request a deferred deactivation (through its stopped signal).
    if (player_)
        player_->StopSynchronous(true, true);
    // The stop may already have emptied `player_` through OnPlayerStopped. It must hold the new
    // player before activation, or OnActivePlayerChanged would see a stranger and end the preview.
    player_ = std::move(player);
    startPending_ = true;
    // Assigning the scoped connection also drops the link to the previous player.
    connections_->stopped =
        player_->GetStoppedSignal().connect([this](PlayerPtr stopped) { OnPlayerStopped(std::move(stopped)); });
    if (!deactivationPending_)
        ActivateAndStart();
}

void SimplePlaybackManager_Base::ActivateAndStart()
{
    // Held: activating ends other previews, whose slots must not drop it.
    const PlayerPtr player = player_;
    startPending_ = false;
    hbe::ActivePlayerManager::Get().SetActivePlayer(player);
    player->Start();
}

void SimplePlaybackManager_Base::DeactivatePlayer(bool deferred)
{
    if (!player_)
        return;
    // Disconnected first, so the stop below does not come back through OnPlayerStopped and queue a
    // second removal.
    connections_->stopped.disconnect();
    if (player_->IsPlaying() || player_->IsPaused())
        player_->StopSynchronous(true, true);
    // `player_` is emptied before the last step, so a signal raised there finds no preview to
    // remove again.
    PlayerPtr player = std::move(player_);
    player_.reset();
    startPending_ = false;
    if (deferred) {
        deactivationPending_ = true;
        std::weak_ptr<SimplePlaybackManager_Base*> self = self_;
        // The lambda holds the player itself, keeping it alive until the step has run, but the
        // manager only weakly.
        hbe::ThreadUtils::CallFunctionOnUIThread(
            [self, player] {
                if (const std::shared_ptr<SimplePlaybackManager_Base*> alive = self.lock(); alive && *alive)
                    (*alive)->DeactivatePlayerImpl(player);
            },
            true);
    } else {
        deactivationPending_ = false;
        DeactivatePlayerImpl(std::move(player));
    }
}

void SimplePlaybackManager_Base::DeactivatePlayerImpl(PlayerPtr player)
{
    deactivationPending_ = false;
    // If another player has become active meanwhile, the device is left to it.
    if (player && player == hbe::ActivePlayerManager::Get().GetActivePlayer())
        player->Deactivate();
    // A preview installed while this step waited starts now, whoever is active meanwhile.
    if (player_ && startPending_)
        ActivateAndStart();
}

void SimplePlaybackManager_Base::OnActivePlayerChanged(PlayerPtr, PlayerPtr next)
{
    // The manager's own new player passes this test; any other one, or none, ends the preview.
    if (next != player_)
        DeactivatePlayer(false);
}

// Deferred because this runs inside the player's own stopped signal.
void SimplePlaybackManager_Base::OnPlayerStopped(PlayerPtr) { DeactivatePlayer(true); }

} // namespace app
