#pragma once
// Previews audio sequences directly, outside any document.

#include <boost/noncopyable.hpp>

namespace app {

class DirectAudioSequencePlaybackManager : private boost::noncopyable {
public:
    static DirectAudioSequencePlaybackManager& Get();

    /// Stops any preview and releases its player.
    void Terminate();

private:
    DirectAudioSequencePlaybackManager() = default;
};

} // namespace app
