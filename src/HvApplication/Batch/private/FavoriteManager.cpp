/*
 * Owns the user's favorites by name, along with an optional manual order, and moves them between
 * memory and Favorites.xml. Loading builds each favorite through the create function registered
 * for its type, so the types must be registered before Initialize runs. Favorites are stored as
 * clones made by a round trip through a property list. A file that could not be read is marked,
 * and SerializeToDisk moves it aside before writing a new one. The changes that mark the list as
 * edited also decide whether that write may happen.
 */
#include "Batch/FavoriteManager.h"

#include <cmath>
#include <string>

#include "Batch/Favorite.h"
#include "Localization/LocString.h"
#include "Preferences/ApplicationSettings.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/proplist/PropListUtils.h"

namespace app {

namespace {

const char* const kVersionKey = "Version";
const char* const kManualKey = "IsManuallyOrdered";
const char* const kFavoritesKey = "Favorites";
const char* const kTypeKey = "Type";
const char* const kNameKey = "Name";
const char* const kOrderKey = "Order";
const char* const kSettingsKey = "Settings";
// Written by SerializeToDisk and compared exactly by both loading paths, so changing it makes
// existing files count as unread.
constexpr float kFileVersion = 1.0f;

} // namespace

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

// Clears the list before reading, which also makes a failed read mark the file as unread.
void FavoriteManager::Initialize(bool localizeNames) { InitializeFromFile(GetFavoritesXMLFile(), true, localizeNames); }

zvcore::filesupport::File FavoriteManager::GetFavoritesXMLFile() const
{
    return zvcore::filesupport::File(zvcore::filesupport::Dir::PrefDir(), u"Favorites.xml");
}

// A missing file counts as success with nothing loaded, as on a first start. False means only that
// the reader threw. A file with the wrong version still returns true, but with clearFirst it is
// marked unread.
bool FavoriteManager::InitializeFromFile(const zvcore::filesupport::File& file, bool clearFirst, bool localizeNames)
{
    if (clearFirst) {
        favorites_.clear();
        manualOrder_.clear();
        unreadMessage_.clear();
    }
    if (!file.Exists())
        return true;
    zvcore::proplist::PropList list;
    try {
        zvcore::proplist::utils::LoadPropList(file.FullPath(), list, false);
    } catch (const zvcore::filesupport::file_exception& e) {
        // A failed merge leaves the current list as it was and does not touch the mark, because
        // the list in memory was not emptied for it.
        if (clearFirst) {
            MarkFileUnread();
            // A list the reader refused (too many entries, damage) is not lost without a word.
            unreadMessage_ = u"The favorites file \"" + file.FullPath() + u"\" " +
                             GetLocString("$$$/app/Favorites/Unread=could not be read") + u" (" +
                             zvcore::UTF8to16(e.what()) + u"): " +
                             GetLocString("$$$/app/Favorites/SetAside=it is kept and moved aside before the "
                                          "favorites are next saved.");
        }
        return false;
    }
    if (!LoadFromPropList(list, clearFirst, localizeNames) && clearFirst)
        MarkFileUnread();
    return true;
}

// Fetches one favorite from a file without adding it to the list. Unlike the main loading path it
// does not localize names, so the name must match the one stored in the file.
boost::intrusive_ptr<Favorite> FavoriteManager::LoadFavoriteFromFile(const zvcore::filesupport::File& file,
                                                                    const zvcore::UTF16String& name) const
{
    if (name.empty() || !file.Exists())
        return nullptr;
    zvcore::proplist::PropList list;
    try {
        zvcore::proplist::utils::LoadPropList(file.FullPath(), list, false);
    } catch (const zvcore::filesupport::file_exception&) {
        return nullptr;
    }
    float version = 0.0f;
    if (!list.GetValue(kVersionKey, version) || std::isnan(version) || version != kFileVersion)
        return nullptr;
    const zvcore::proplist::PropList* entries = list.GetSubList(kFavoritesKey);
    if (!entries)
        return nullptr;
    std::vector<std::string> keys;
    entries->GetPropertyNames(keys);
    for (const std::string& key : keys) {
        const zvcore::proplist::PropList* entry = entries->GetSubList(key);
        zvcore::UTF16String type, entryName;
        const zvcore::proplist::PropList* settings = entry ? entry->GetSubList(kSettingsKey) : nullptr;
        // Neither name sorting before the other means they are equal when case is ignored, so
        // "Fade In" finds "fade in".
        if (!settings || !entry->GetValue(kTypeKey, type) || !entry->GetValue(kNameKey, entryName) ||
            NameLess()(entryName, name) || NameLess()(name, entryName))
            continue;
        boost::intrusive_ptr<Favorite> favorite = CreateFavorite(type);
        if (!favorite)
            continue;
        favorite->SetDisplayName(entryName);
        // An entry whose settings are refused does not end the search; a later one with the same
        // name may still load.
        if (favorite->LoadSettingsFromPropList(*settings))
            return favorite;
    }
    return nullptr;
}

// The emptied list stands for a file nothing was read of. Once marked, the favorites file is moved
// aside before the next write, whatever is loaded in between (a later load of another file does
// not make the unread one the user's to lose).
void FavoriteManager::MarkFileUnread()
{
    fileUnread_ = true;
    changedSinceUnread_ = false;
}

// Returns false only for a missing or different version, before anything is changed. Single
// entries that are incomplete, of an unregistered type or refused by AddNewFavorite are skipped,
// and the rest still load. With clearFirst off, a favorite already in the list wins over a loaded
// one of the same name.
bool FavoriteManager::LoadFromPropList(const zvcore::proplist::PropList& list, bool clearFirst, bool localizeNames)
{
    float version = 0.0f;
    if (!list.GetValue(kVersionKey, version) || std::isnan(version) || version != kFileVersion)
        return false;
    if (clearFirst) {
        bool manual = false;
        isManualOrder_ = list.GetValue(kManualKey, manual) && manual;
    }

    std::vector<zvcore::UTF16String> loadedNames;
    std::map<std::int32_t, zvcore::UTF16String> byOrder;
    if (const zvcore::proplist::PropList* entries = list.GetSubList(kFavoritesKey)) {
        std::vector<std::string> keys;
        entries->GetPropertyNames(keys);
        for (const std::string& key : keys) {
            const zvcore::proplist::PropList* entry = entries->GetSubList(key);
            if (!entry)
                continue;
            zvcore::UTF16String type;
            zvcore::UTF16String name;
            const zvcore::proplist::PropList* settings = entry->GetSubList(kSettingsKey);
            if (!entry->GetValue(kTypeKey, type) || !entry->GetValue(kNameKey, name) || !settings)
                continue;
            boost::intrusive_ptr<Favorite> favorite = CreateFavorite(type);
            if (!favorite)
                continue;
            // Localized before the favorite is added, so the duplicate check and the manual order
            // both use the name the user sees.
            if (localizeNames)
                name = GetLocString(zvcore::UTF16to8(name).c_str());
            favorite->SetDisplayName(name);
            if (!favorite->LoadSettingsFromPropList(*settings))
                continue;
            // Signals and the manual order are left out for single entries: the order is rebuilt
            // below once all are known, and one favoritesChanged_ covers the whole load.
            if (!AddNewFavorite(favorite, false, false))
                continue;
            // Recorded only after the add succeeded, since the size comparison below counts on
            // this list holding just the stored favorites.
            loadedNames.push_back(name);
            std::int32_t order = 0;
            if (entry->GetValue(kOrderKey, order))
                byOrder[order] = name;
        }
    }

    // The sizes match only if each loaded favorite had an order number of its own. Gaps do not
    // matter: A, B and C with 4, 0 and 2 give B, C, A. With 0, 1 and 1 the map holds two names
    // against three loaded, so the numbers are dropped. The names then go in front in file order,
    // or manual ordering is switched off if there was no order to extend.
    if (byOrder.size() == loadedNames.size()) {
        std::vector<zvcore::UTF16String> ordered;
        for (const auto& entry : byOrder)
            ordered.push_back(entry.second);
        manualOrder_.insert(manualOrder_.begin(), ordered.begin(), ordered.end());
    } else if (manualOrder_.empty()) {
        isManualOrder_ = false;
    } else {
        manualOrder_.insert(manualOrder_.begin(), loadedNames.begin(), loadedNames.end());
    }
    if (!loadedNames.empty()) {
        changedSinceUnread_ = true;
        favoritesChanged_();
    }
    return true;
}

// Writes the whole list afresh from favorites_, so an entry that was skipped while loading is not
// in the new file.
void FavoriteManager::SerializeToDisk()
{
    // The list that replaced an unread file is not the user's favorites: keep the file until the
    // user has changed the list, and then keep its bytes beside the new one.
    if (fileUnread_ && !changedSinceUnread_)
        return;
    // Another process holds the preferences folder: it alone writes there.
    if (ApplicationSettings::Get().ArePreferencesFolderWritesRefused())
        return;
    zvcore::proplist::PropList list;
    list.SetValue(kVersionKey, kFileVersion);
    list.SetValue(kManualKey, isManualOrder_);
    zvcore::proplist::PropList* entries = list.NewSubList(kFavoritesKey);
    for (const auto& [key, favorite] : favorites_) {
        const zvcore::UTF16String& name = favorite->GetDisplayName();
        // The entry's key is only a label (loading takes "Name"); names that differ only in text
        // UTF-8 cannot carry (lone surrogates) would share one, so later ones get a suffix.
        std::string entryKey = zvcore::UTF16to8(name);
        for (int n = 2; entries->HasProperty(entryKey); ++n)
            entryKey = zvcore::UTF16to8(name) + " (" + std::to_string(n) + ")";
        zvcore::proplist::PropList* entry = entries->NewSubList(entryKey);
        entry->SetValue(kTypeKey, favorite->GetTypeID());
        entry->SetValue(kNameKey, name);
        if (!manualOrder_.empty())
            entry->SetValue(kOrderKey, static_cast<std::int32_t>(GetManualOrderForFavorite(name)));
        favorite->SaveSettingsAsPropList(*entry->NewSubList(kSettingsKey));
    }
    try {
        // The move has to precede the save, which writes to the same path. If it throws, the save
        // is skipped and the marks stay set, so the next call tries again.
        if (fileUnread_)
            MoveUnreadFileAside();
        zvcore::proplist::utils::SavePropListIfChanged(GetFavoritesXMLFile(), list);
        fileUnread_ = false;
        changedSinceUnread_ = false;
    } catch (const zvcore::filesupport::file_exception&) {
        // Shut-down goes on; the safe save left the old file whole.
    }
}

void FavoriteManager::MoveUnreadFileAside() const
{
    const zvcore::filesupport::File file = GetFavoritesXMLFile();
    // The file may be gone already, for instance when an earlier call moved it and the save after
    // that failed.
    if (!file.Exists())
        return;
    const zvcore::filesupport::Dir folder = zvcore::filesupport::Dir::PrefDir();
    // Takes the first free number, so files set aside earlier are kept: with
    // Favorites.unread-1.xml present, the next becomes Favorites.unread-2.xml.
    for (unsigned n = 1;; ++n) {
        zvcore::filesupport::File aside(folder, u"Favorites.unread-" + zvcore::UTF8to16(std::to_string(n)) + u".xml");
        if (!aside.Exists()) {
            file.MoveTo(aside, false);
            return;
        }
    }
}

void FavoriteManager::RegisterFavoriteType(const zvcore::UTF16String& typeID, CreateFunction create)
{
    // Registering a type again replaces its create function.
    favoriteTypes_[typeID] = std::move(create);
}

void FavoriteManager::GetRegisteredFavoriteTypes(std::vector<zvcore::UTF16String>& types) const
{
    types.clear();
    for (const auto& entry : favoriteTypes_)
        types.push_back(entry.first);
}

boost::intrusive_ptr<Favorite> FavoriteManager::CreateFavorite(const zvcore::UTF16String& typeID) const
{
    auto it = favoriteTypes_.find(typeID);
    // An empty function counts as unregistered, since calling one would throw.
    if (it == favoriteTypes_.end() || !it->second)
        return nullptr;
    return it->second();
}

boost::intrusive_ptr<Favorite> FavoriteManager::CreateFavorite(const zvcore::UTF16String& typeID,
                                                               const zvcore::proplist::PropList& settings) const
{
    boost::intrusive_ptr<Favorite> favorite = CreateFavorite(typeID);
    if (!favorite || !favorite->LoadSettingsFromPropList(settings))
        return nullptr;
    return favorite;
}

// Copies by saving the settings and loading them into a new object of the same type, so only what
// a favorite writes to its property list survives. The result is null if the type is not
// registered or the new object refuses the settings.
boost::intrusive_ptr<Favorite> FavoriteManager::CloneFavorite(const Favorite& favorite) const
{
    zvcore::proplist::PropList settings;
    favorite.SaveSettingsAsPropList(settings);
    boost::intrusive_ptr<Favorite> copy = CreateFavorite(favorite.GetTypeID(), settings);
    // The name is not part of this settings round trip and has to be carried over separately.
    if (copy)
        copy->SetDisplayName(favorite.GetDisplayName());
    return copy;
}

const zvcore::UTF16String& FavoriteManager::GetReservedNoFavoriteName()
{
    // Looked up on the first call and then kept, so a language change after that does not reach
    // it.
    static const zvcore::UTF16String name = GetLocString("$$$/app/FavoriteManager/NoFavorite=(None)");
    return name;
}

bool FavoriteManager::AddNewFavorite(boost::intrusive_ptr<Favorite> favorite, bool sendSignals)
{
    return AddNewFavorite(std::move(favorite), sendSignals, true);
}

// Stores a clone, so later edits to the caller's object do not reach the list, and the signal
// passes the stored one. A favorite that cannot be cloned, has the reserved name or has a name
// already in use is refused with no change.
bool FavoriteManager::AddNewFavorite(boost::intrusive_ptr<Favorite> favorite, bool sendSignals, bool addToManualOrder)
{
    if (!favorite)
        return false;
    boost::intrusive_ptr<Favorite> copy = CloneFavorite(*favorite);
    if (!copy)
        return false;
    const zvcore::UTF16String name = copy->GetDisplayName();
    if (name == GetReservedNoFavoriteName() || favorites_.count(name) != 0)
        return false;
    favorites_.emplace(name, copy);
    // An empty manual order means none has been set up, and it stays empty here: adding a single
    // name would make it look like an order that lacks all the others.
    if (addToManualOrder && !manualOrder_.empty())
        manualOrder_.insert(manualOrder_.begin(), name);
    changedSinceUnread_ = true;
    if (sendSignals) {
        favoriteAdded_(copy);
        favoritesChanged_();
    }
    return true;
}

bool FavoriteManager::RenameFavorite(boost::intrusive_ptr<Favorite> favorite, const zvcore::UTF16String& newName,
                                     bool sendSignals)
{
    if (!favorite || favorites_.count(newName) != 0)
        return false;
    // Taken by value because the caller's object may be the stored one, whose name changes below
    // while the old name is still needed for the signal.
    const zvcore::UTF16String oldName = favorite->GetDisplayName();
    auto it = favorites_.find(oldName);
    if (it == favorites_.end() || newName == GetReservedNoFavoriteName())
        return false;
    // Changed in place, so the favorite keeps its position in the manual order.
    for (zvcore::UTF16String& entry : manualOrder_) {
        if (entry == oldName) {
            entry = newName;
            break;
        }
    }
    // The object stored under the name is the one that moves (the caller may hold the copy's
    // original, which carries the same name).
    boost::intrusive_ptr<Favorite> stored = it->second;
    // The key of a map entry cannot be changed, so the entry is taken out and put back under the
    // new name. The stored pointer keeps the favorite alive in between.
    favorites_.erase(it);
    favorites_.emplace(newName, stored);
    stored->SetDisplayName(newName);
    changedSinceUnread_ = true;
    if (sendSignals) {
        favoriteRenamed_(oldName, stored);
        favoritesChanged_();
    }
    return true;
}

// Both names must match exactly, which is why the manual order needs no update. If no favorite of
// that name is stored, the replacement is simply added.
bool FavoriteManager::ReplaceFavorite(const boost::intrusive_ptr<Favorite>& existing,
                                      const boost::intrusive_ptr<Favorite>& replacement, bool sendSignals)
{
    if (!existing || !replacement || existing->GetDisplayName() != replacement->GetDisplayName())
        return false;
    boost::intrusive_ptr<Favorite> copy = CloneFavorite(*replacement);
    if (!copy)
        return false;
    const zvcore::UTF16String& name = copy->GetDisplayName();
    // The old entry has to go first, because emplace leaves an existing key as it is and the
    // replacement would be lost.
    auto it = favorites_.find(name);
    if (it != favorites_.end())
        favorites_.erase(it);
    favorites_.emplace(name, copy);
    changedSinceUnread_ = true;
    if (sendSignals) {
        favoriteRemoved_(existing);
        favoriteAdded_(copy);
        favoritesChanged_();
    }
    return true;
}

bool FavoriteManager::RemoveFavorite(const zvcore::UTF16String& name, bool sendSignals)
{
    auto it = favorites_.find(name);
    if (it == favorites_.end())
        return false;
    // Holds the favorite past the erase so that the signal can still pass it to the slots.
    boost::intrusive_ptr<Favorite> removed = it->second;
    favorites_.erase(it);
    for (auto entry = manualOrder_.begin(); entry != manualOrder_.end(); ++entry) {
        if (*entry == name) {
            manualOrder_.erase(entry);
            break;
        }
    }
    changedSinceUnread_ = true;
    if (sendSignals) {
        favoriteRemoved_(removed);
        favoritesChanged_();
    }
    return true;
}

// Returns the stored object, not a clone. Its name should be changed through RenameFavorite, which
// keeps the map key and the manual order in step.
boost::intrusive_ptr<Favorite> FavoriteManager::FindFavorite(const zvcore::UTF16String& name) const
{
    auto it = favorites_.find(name);
    return it == favorites_.end() ? nullptr : it->second;
}

void FavoriteManager::GetFavoriteNames(std::vector<zvcore::UTF16String>& names) const
{
    names.clear();
    // An empty manual order falls back to the alphabetical list even when manual ordering is on.
    if (isManualOrder_ && !manualOrder_.empty())
        names = manualOrder_;
    else
        GetAlphabeticalFavoriteNames(names);
}

// Appends without clearing, so callers pass an empty list. The order is simply that of the map's
// keys.
void FavoriteManager::GetAlphabeticalFavoriteNames(std::vector<zvcore::UTF16String>& names) const
{
    for (const auto& entry : favorites_)
        names.push_back(entry.first);
}

// Gives the position counted from 0, or -1 for a name that is not in the order. The comparison is
// exact, including case.
int FavoriteManager::GetManualOrderForFavorite(const zvcore::UTF16String& name) const
{
    for (std::size_t i = 0; i < manualOrder_.size(); ++i) {
        if (manualOrder_[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

void FavoriteManager::SetIsManualOrder(bool on)
{
    if (on == isManualOrder_)
        return;
    isManualOrder_ = on;
    // The first switch to manual ordering starts from the alphabetical list. Switching off leaves
    // manualOrder_ in place, so the user's arrangement returns when it is switched on again.
    if (on && manualOrder_.empty())
        GetAlphabeticalFavoriteNames(manualOrder_);
    changedSinceUnread_ = true;
}

// Only the count is checked: with three favorites, a list of two names is ignored. The caller must
// pass each stored name exactly once. Manual ordering is not switched on here; that is up to
// SetIsManualOrder.
void FavoriteManager::SetManualOrder(const std::vector<zvcore::UTF16String>& names)
{
    if (names.size() != favorites_.size())
        return;
    manualOrder_ = names;
    changedSinceUnread_ = true;
}

} // namespace app
