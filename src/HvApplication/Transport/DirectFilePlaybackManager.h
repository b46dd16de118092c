#pragma once
// Previews files without opening them as documents.

#include <boost/noncopyable.hpp>

namespace app {

class DirectFilePlaybackManager : private boost::noncopyable {
public:
    static DirectFilePlaybackManager& Get();

    /// Stops any preview and releases its player.
    void Terminate();

private:
    DirectFilePlaybackManager() = default;
};

} // namespace app
