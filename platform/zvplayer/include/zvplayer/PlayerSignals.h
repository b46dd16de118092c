#pragma once
// The notifications of players. Classes of their own (rather than aliases) so that Player.h can
// name them without pulling Signals2 into every caller.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

namespace zvplayer {

class Player;
class PlaybackStream;

/// (player): a pass of the player began, playing or recording. Fired on the main thread, after
/// the player's state says so (IsPlaying, IsRecording and the recording's start position).
class PlayerStartedSignal : public boost::signals2::signal<void(boost::intrusive_ptr<Player>)> {};
/// (player): a pass ended. Fired on the main thread once the player reports stopped.
class PlayerStoppedSignal : public boost::signals2::signal<void(boost::intrusive_ptr<Player>)> {};
/// The player's looping was switched. Main thread.
class PlayerLoopingChangedSignal : public boost::signals2::signal<void()> {};
/// (start, end): the player's play range changed. Main thread.
class PlayerPlayRangeChangedSignal : public boost::signals2::signal<void(int64_t, int64_t)> {};

/// (stream): a looping pass of the stream jumped back to the start of its loop. The players here
/// fire it on the main thread once the device has played the first frame after the jump; slots
/// must not rely on that (a caller may raise it on another thread).
class StreamLoopedBackSignal : public boost::signals2::signal<void(boost::intrusive_ptr<PlaybackStream>)> {};
/// (old, new): the stream's length changed. Main thread.
class StreamDurationChangedSignal : public boost::signals2::signal<void(int64_t, int64_t)> {};

} // namespace zvplayer
