#pragma once
// The notifications of players. A class of its own (rather than an alias) so that Player.h can
// name it without pulling Signals2 into every caller.

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

namespace zvplayer {

class Player;

/// (player): a pass of the player began, playing or recording. Fired on the main thread, after
/// the player's state says so (IsPlaying, IsRecording and the recording's start position).
class PlayerStartedSignal : public boost::signals2::signal<void(boost::intrusive_ptr<Player>)> {};

} // namespace zvplayer
