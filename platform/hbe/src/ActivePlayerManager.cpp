#include "hbe/ActivePlayerManager.h"

#include "hbe/ActivePlayerSignals.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvplayer/Player.h"

namespace hbe {

ActivePlayerManager::ActivePlayerManager() : preChanged_(std::make_unique<ActivePlayerPreChangedSignal>()) {}
ActivePlayerManager::~ActivePlayerManager() = default;

ActivePlayerManager& ActivePlayerManager::Get()
{
    static ActivePlayerManager manager;
    return manager;
}

boost::intrusive_ptr<zvplayer::Player> ActivePlayerManager::GetActivePlayer() const { return active_; }

void ActivePlayerManager::SetActivePlayer(boost::intrusive_ptr<zvplayer::Player> player)
{
    if (player == active_)
        return;
    // Held across the notification: a slot may drop the last other reference.
    const boost::intrusive_ptr<zvplayer::Player> old = active_;
    (*preChanged_)(old, player);
    active_ = std::move(player);
    // Returns once the device's clock no longer renders the old player, which `old` still holds.
    zvaudiodevice::SetOutputCallback(active_ ? active_->GetOutputCallback() : nullptr);
}

ActivePlayerPreChangedSignal& ActivePlayerManager::GetActivePlayerPreChangedSignal() { return *preChanged_; }

} // namespace hbe
