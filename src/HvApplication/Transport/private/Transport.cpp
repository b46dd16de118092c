#include "Transport/Transport.h"

#include <utility>

namespace app {

Transport& Transport::Get()
{
    static Transport instance;
    return instance;
}

void Transport::SetPlayer(boost::intrusive_ptr<zvplayer::Player> player,
                          boost::intrusive_ptr<zvplayer::Player> hijackedPlayer)
{
    player_ = std::move(player);
    hijackedPlayer_ = std::move(hijackedPlayer);
}

} // namespace app
