#include "Transport/Transport.h"

#include <utility>

#include <boost/signals2/signal.hpp>

namespace app {

class TransportPlayerChangedSignal
    : public boost::signals2::signal<void(boost::intrusive_ptr<zvplayer::Player>, bool)> {};
class TransportStateChangedSignal
    : public boost::signals2::signal<void(zvcore::utility::Flags<unsigned int>, zvcore::utility::Flags<unsigned int>)> {
};

Transport::Transport()
    : playerChanged_(std::make_unique<TransportPlayerChangedSignal>()),
      stateChanged_(std::make_unique<TransportStateChangedSignal>())
{
}
Transport::~Transport() = default;

Transport& Transport::Get()
{
    static Transport instance;
    return instance;
}

void Transport::SetPlayer(boost::intrusive_ptr<zvplayer::Player> player,
                          boost::intrusive_ptr<zvplayer::Player> hijackedPlayer)
{
    if (player == player_ && hijackedPlayer == hijackedPlayer_)
        return;
    const bool hijackedChanged = hijackedPlayer != hijackedPlayer_;
    player_ = std::move(player);
    hijackedPlayer_ = std::move(hijackedPlayer);
    (*playerChanged_)(player_, hijackedChanged);
}

boost::signals2::connection Transport::ConnectPlayerChanged(const PlayerChangedSlot& slot)
{
    return playerChanged_->connect(slot);
}

boost::signals2::connection Transport::ConnectTransportStateChanged(const StateChangedSlot& slot)
{
    return stateChanged_->connect(slot);
}

void Transport::SendStateChangeSignal() const
{
    (*stateChanged_)(GetState(), zvcore::utility::Flags<unsigned int>(0u));
}

zvcore::utility::Flags<unsigned int> Transport::GetState() const
{
    zvcore::utility::Flags<unsigned int> state = state_;
    state.Remove(kTransportState_Playing | kTransportState_Looping | kTransportState_Recording);
    if (player_) {
        if (player_->IsPlaying())
            state.Add(kTransportState_Playing);
        if (player_->IsRecording())
            state.Add(kTransportState_Recording);
        if (player_->IsLooping())
            state.Add(kTransportState_Looping);
    }
    return state;
}

void Transport::SetStartTime(int64_t time)
{
    startTime_ = time;
    if (player_)
        player_->SetStartTime(time);
}

void Transport::SetSelectionRange(int64_t start, int64_t length, bool moveStartTime)
{
    selectionStart_ = start;
    selectionLength_ = length;
    if (player_ && moveStartTime)
        SetStartTime(start);
}

bool Transport::Stop()
{
    if (!player_)
        return false;
    if (!player_->IsStopped())
        player_->StopSynchronous(true, true);
    return true;
}

} // namespace app
