#pragma once
// The user's favorites, kept in the favorites file.

#include <boost/noncopyable.hpp>

namespace app {

class FavoriteManager : private boost::noncopyable {
public:
    static FavoriteManager& Get();

    /// Start-up: loads the stored favorites.
    void Initialize(bool firstTime);
    /// Shut-down: writes the favorites file.
    void SerializeToDisk();

private:
    FavoriteManager() = default;
};

} // namespace app
