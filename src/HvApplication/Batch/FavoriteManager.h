#pragma once
// The user's favorites, kept in the favorites file.
//
// So far the list in memory: favorites are stored by display name, without regard to ASCII case.
// Reading and writing the favorites file come with the favorite kinds that can be stored.

#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>
#include <boost/signals2/signal.hpp>

#include "zvcore/UTF16String.h"

namespace app {

class Favorite;

class FavoriteManager : private boost::noncopyable {
public:
    // Signals fire on the thread that changed the list.
    using FavoritesChangedSignal = boost::signals2::signal<void()>;
    using FavoriteSignal = boost::signals2::signal<void(boost::intrusive_ptr<Favorite>)>;

    static FavoriteManager& Get();
    ~FavoriteManager();

    /// Start-up: loads the stored favorites.
    void Initialize(bool firstTime);
    /// Shut-down: writes the favorites file.
    void SerializeToDisk();

    /// No favorite may carry this name ("(None)", localised).
    static const zvcore::UTF16String& GetReservedNoFavoriteName();

    /// Stores a copy of `favorite` under its display name; with `notify`, raises the added signal
    /// with the copy, then the changed signal. False, changing nothing, for a null favorite, the
    /// reserved name, or a name already held (ignoring case).
    bool AddNewFavorite(boost::intrusive_ptr<Favorite> favorite, bool notify);
    /// The favorite of exactly `name`; null when none.
    boost::intrusive_ptr<Favorite> FindFavorite(const zvcore::UTF16String& name) const;
    /// Fills `names` (cleared first) with the display names, alphabetically (ignoring case).
    void GetFavoriteNames(std::vector<zvcore::UTF16String>& names) const;
    /// Removes the favorite of `name`; with `notify`, raises the removed signal with it, then the
    /// changed signal. False when no favorite has the name.
    bool RemoveFavorite(const zvcore::UTF16String& name, bool notify);

    FavoritesChangedSignal& GetFavoritesChangedSignal() { return favoritesChanged_; }
    FavoriteSignal& GetFavoriteAddedSignal() { return favoriteAdded_; }
    FavoriteSignal& GetFavoriteRemovedSignal() { return favoriteRemoved_; }

private:
    FavoriteManager();

    struct NameLess {
        bool operator()(const zvcore::UTF16String& a, const zvcore::UTF16String& b) const;
    };

    FavoritesChangedSignal favoritesChanged_;
    FavoriteSignal favoriteAdded_;
    FavoriteSignal favoriteRemoved_;
    std::map<zvcore::UTF16String, boost::intrusive_ptr<Favorite>, NameLess> favorites_;
};

} // namespace app
