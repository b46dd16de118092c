#include "Batch/FavoriteManager.h"

#include "Batch/Favorite.h"
#include "Localization/LocString.h"

namespace app {

bool FavoriteManager::NameLess::operator()(const zvcore::UTF16String& a, const zvcore::UTF16String& b) const
{
    return zvcore::utility::CaseInsensitive::StringLess(a, b);
}

FavoriteManager::FavoriteManager() = default;
FavoriteManager::~FavoriteManager() = default;

FavoriteManager& FavoriteManager::Get()
{
    static FavoriteManager instance;
    return instance;
}

// No favorite kind can be read from the file yet; and a list that was never read must not replace
// the user's favorites file, so nothing is written either.
void FavoriteManager::Initialize(bool) {}

void FavoriteManager::SerializeToDisk() {}

const zvcore::UTF16String& FavoriteManager::GetReservedNoFavoriteName()
{
    static const zvcore::UTF16String name = GetLocString("$$$/app/FavoriteManager/NoFavorite=(None)");
    return name;
}

bool FavoriteManager::AddNewFavorite(boost::intrusive_ptr<Favorite> favorite, bool notify)
{
    if (!favorite)
        return false;
    boost::intrusive_ptr<Favorite> copy = favorite->Clone();
    if (!copy)
        return false;
    const zvcore::UTF16String& name = copy->GetDisplayName();
    if (name == GetReservedNoFavoriteName() || favorites_.count(name) != 0)
        return false;
    favorites_.emplace(name, copy);
    if (notify) {
        favoriteAdded_(copy);
        favoritesChanged_();
    }
    return true;
}

boost::intrusive_ptr<Favorite> FavoriteManager::FindFavorite(const zvcore::UTF16String& name) const
{
    auto it = favorites_.find(name);
    if (it == favorites_.end() || it->first != name)
        return nullptr;
    return it->second;
}

void FavoriteManager::GetFavoriteNames(std::vector<zvcore::UTF16String>& names) const
{
    names.clear();
    for (const auto& entry : favorites_)
        names.push_back(entry.first);
}

bool FavoriteManager::RemoveFavorite(const zvcore::UTF16String& name, bool notify)
{
    auto it = favorites_.find(name);
    if (it == favorites_.end())
        return false;
    boost::intrusive_ptr<Favorite> removed = it->second;
    favorites_.erase(it);
    if (notify) {
        favoriteRemoved_(removed);
        favoritesChanged_();
    }
    return true;
}

} // namespace app
