/*
 * Keeps a case-insensitive map of named favorites and synchronises it with a versioned
 * property-list file. Loading checks the version, creates each entry through its registered kind,
 * and stores a clone; entries that fail are set aside and merged back on writing. The mutators
 * update the map and, where names are affected, the separate manual order, then call MarkChanged
 * before raising signals. SerializeToDisk consults the flags set by loading and by MarkChanged to
 * decide whether to write, and whether an unread file must be moved away first.
 */
#include "Batch/Favorites/FavoriteManager.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "Batch/Favorites/Favorite.h"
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
// Compared for exact equality when reading; 1.0 has an exact float representation, so the
// comparison is reliable.
constexpr float kFileVersion = 1.0f;

} // namespace

// Orders the favorites map. Two names count as the same when neither is less than the other, so
// "Gate" and "gate" share one slot, and the first spelling stored remains the key.
bool FavoriteManager::NameLess::operator()(const zvcore::UTF16String& a, const zvcore::UTF16String& b) const
{
    return zvcore::utility::CaseInsensitive::StringLess(a, b);
}

FavoriteManager::FavoriteManager() = default;
FavoriteManager::~FavoriteManager() = default;

FavoriteManager& FavoriteManager::Get()
{
    // Constructed on the first call, so that kinds registering from static initialisers in other
    // source files find a live manager whatever the initialisation order.
    static FavoriteManager instance;
    return instance;
}

void FavoriteManager::Initialize(bool localizeNames) { InitializeFromFile(GetFavoritesXMLFile(), true, localizeNames); }

zvcore::filesupport::File FavoriteManager::GetFavoritesXMLFile() const
{
    return zvcore::filesupport::File(zvcore::filesupport::Dir::PrefDir(), u"Favorites.xml");
}

FavoriteManager::FileReading FavoriteManager::ReadFavoritesFile(const zvcore::filesupport::File& file,
                                                               zvcore::proplist::PropList& list, std::string& why)
{
    list.Clear();
    why.clear();
    if (!file.Exists()) {
        why = "the file does not exist";
        return FileReading::kMissing;
    }
    try {
        zvcore::proplist::utils::LoadPropList(file.FullPath(), list, false);
    } catch (const zvcore::filesupport::file_exception& e) {
        // The reader may have filled part of the list before it threw; callers must not see those
        // remains.
        list.Clear();
        why = std::string("it is damaged: ") + e.what();
        return FileReading::kDamaged;
    }
    float version = 0.0f;
    // NaN needs its own test: it differs from 1 yet is not greater, so it would otherwise be
    // reported as another version rather than as damage.
    if (!list.GetValue(kVersionKey, version) || std::isnan(version)) {
        list.Clear();
        why = "it is damaged: it gives no version";
        return FileReading::kNoVersion;
    }
    // A version of 2 gives kNewerVersion with "(2)" in the text, while 0.5 gives kOtherVersion
    // with "(0.5)".
    if (version != kFileVersion) {
        list.Clear();
        char text[64];
        std::snprintf(text, sizeof text, "%g", double(version));
        const bool newer = version > kFileVersion;
        why = std::string("it is of ") + (newer ? "a newer" : "another") + " version (" + text + ") than this program reads (" +
              "1)";
        return newer ? FileReading::kNewerVersion : FileReading::kOtherVersion;
    }
    return FileReading::kRead;
}

bool FavoriteManager::InitializeFromFile(const zvcore::filesupport::File& file, bool clearFirst, bool localizeNames)
{
    const bool ownFile = file == GetFavoritesXMLFile();
    if (clearFirst) {
        favorites_.clear();
        manualOrder_.clear();
        unreadMessage_.clear();
        kept_.clear();
    }
    // Read in place of the list, the favorites file is what the list stands for; anything else
    // loaded is a change to write.
    const bool unchanged = clearFirst && ownFile;
    zvcore::proplist::PropList list;
    std::string why;
    const FileReading reading = ReadFavoritesFile(file, list, why);
    // A missing file is not marked unread, as there are no bytes to preserve. Neither is a failed
    // additive load, because the current list survives it.
    if (reading == FileReading::kRead)
        LoadFromPropList(list, clearFirst, localizeNames);
    else if (reading != FileReading::kMissing && clearFirst)
        MarkFileUnread(file, ownFile ? why : "\"" + zvcore::UTF16to8(file.FullPath()) + "\" was loaded instead, and " + why);
    // Must follow the load: AddNewFavorite calls MarkChanged for each entry it stores, which would
    // make a freshly read list look modified.
    changed_ = !unchanged;
    // Only a parse failure counts as false; a missing version or a foreign version still answers
    // true, with nothing loaded.
    return reading != FileReading::kDamaged;
}

bool FavoriteManager::ReplaceFromFile(const zvcore::filesupport::File& file, bool localizeNames)
{
    // Read into a list of its own first: only a file that parsed may take the favorites' place.
    zvcore::proplist::PropList list;
    std::string why;
    if (ReadFavoritesFile(file, list, why) != FileReading::kRead)
        return false;
    favorites_.clear();
    manualOrder_.clear();
    kept_.clear();
    LoadFromPropList(list, true, localizeNames);
    // Loading has already set the flag through AddNewFavorite. For the manager's own file it is
    // reset, since list and file now agree; for another file it is set explicitly, so that a
    // replacement holding no usable favorites is written too.
    if (file == GetFavoritesXMLFile())
        changed_ = false;
    else
        MarkChanged();
    return true;
}

boost::intrusive_ptr<Favorite> FavoriteManager::LoadFavoriteFromFile(const zvcore::filesupport::File& file,
                                                                    const zvcore::UTF16String& name,
                                                                    std::string* why) const
{
    std::string reason;
    // Stores the reason when the caller asked for one and returns a null pointer, so each refusal
    // fits in one return statement.
    const auto refuse = [&why](const std::string& text) {
        if (why)
            *why = text;
        return nullptr;
    };
    if (name.empty())
        return refuse("no favorite has an empty name");
    zvcore::proplist::PropList list;
    if (ReadFavoritesFile(file, list, reason) != FileReading::kRead)
        return refuse(reason);
    const zvcore::proplist::PropList* entries = list.GetSubList(kFavoritesKey);
    if (!entries)
        return refuse("it holds no favorites");
    std::vector<std::string> keys;
    entries->GetPropertyNames(keys);
    bool named = false;
    for (const std::string& key : keys) {
        const zvcore::proplist::PropList* entry = entries->GetSubList(key);
        zvcore::UTF16String type, entryName;
        // Equality is tested as "neither is less", the same rule the favorites map uses, so a
        // search for "gate" finds "Gate".
        if (!entry || !entry->GetValue(kNameKey, entryName) || NameLess()(entryName, name) || NameLess()(name, entryName))
            continue;
        // Remembered separately from success: an unusable entry does not end the search, because a
        // later entry may share the name and load. Only after the loop does this choose between
        // the two failure texts.
        named = true;
        const zvcore::proplist::PropList* settings = entry->GetSubList(kSettingsKey);
        if (!settings || !entry->GetValue(kTypeKey, type))
            continue;
        boost::intrusive_ptr<Favorite> favorite = CreateFavorite(type);
        if (!favorite)
            continue;
        favorite->SetDisplayName(entryName);
        if (favorite->LoadSettingsFromPropList(*settings))
            return favorite;
    }
    return refuse(named ? "its favorite of that name cannot be loaded (a kind, an action or settings this program "
                          "does not know)"
                        : "it holds no favorite of that name");
}

// The emptied list stands for a file nothing was read of. Once marked, the favorites file is moved
// aside before the next write, whatever is loaded in between (a later load of another file does
// not make the unread one the user's to lose).
void FavoriteManager::MarkFileUnread(const zvcore::filesupport::File& file, const std::string& why)
{
    fileUnread_ = true;
    // Changes made before this load belonged to the list it replaced; only later ones may release
    // the hold on writing.
    changedSinceUnread_ = false;
    unreadWhy_ = why;
    // A list that could not be read (damage, too many entries, another version) is not lost
    // without a word.
    unreadMessage_ = u"The favorites file \"" + file.FullPath() + u"\" " +
                     GetLocString("$$$/app/Favorites/Unread=could not be read") + u" (" + zvcore::UTF8to16(why) +
                     u"): " +
                     GetLocString("$$$/app/Favorites/SetAside=it is kept and moved aside before the favorites are next "
                                  "saved.");
    // Only the manager's own file is ever moved aside, so a problem with another file is not
    // signalled. The empty last argument says that the file is still in place.
    if (file == GetFavoritesXMLFile())
        fileProblem_(file.FullPath(), why, {});
}

void FavoriteManager::LoadFromPropList(const zvcore::proplist::PropList& list, bool clearFirst, bool localizeNames)
{
    // An additive load keeps the current ordering mode. With clearFirst, the callers have already
    // emptied the map and the manual order.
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
            const bool named = entry->GetValue(kNameKey, name);
            // All three parts must be present before a favorite is created. The settings pointer
            // is therefore non-null wherever it is dereferenced below.
            boost::intrusive_ptr<Favorite> favorite =
                entry->GetValue(kTypeKey, type) && named && settings ? CreateFavorite(type) : nullptr;
            if (favorite && localizeNames)
                name = GetLocString(zvcore::UTF16to8(name).c_str());
            if (favorite)
                favorite->SetDisplayName(name);
            // AddNewFavorite stores a clone, without signals and without touching the manual
            // order, which is rebuilt after the loop. It also refuses duplicates, so when "Gate"
            // is followed by "gate" the second becomes a kept entry.
            if (!favorite || !favorite->LoadSettingsFromPropList(*settings) || !AddNewFavorite(favorite, false, false)) {
                // What this program cannot use may be another's (a newer kind, a plug-in's
                // action): it goes back into the file as it came.
                kept_.push_back({key, named ? name : zvcore::UTF8to16(key), *entry});
                continue;
            }
            loadedNames.push_back(name);
            std::int32_t order = 0;
            // The map sorts by order number, and entries sharing a number collapse into one. Its
            // size therefore matches loadedNames only if every loaded favorite had a distinct
            // order.
            if (entry->GetValue(kOrderKey, order))
                byOrder[order] = name;
        }
    }

    // Gaps are fine: orders 4, 0 and 2 give the names of 0, 2 and 4 in that sequence. Orders 0, 0
    // and 1 leave two map entries for three names, so the stored order is not used: with no
    // earlier manual order the mode is switched off, otherwise the loaded names go in front in
    // file order.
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
    // One signal covers the whole load, as the individual additions were made silently.
    if (!loadedNames.empty()) {
        changedSinceUnread_ = true;
        favoritesChanged_();
    }
}

void FavoriteManager::WriteEntries(zvcore::proplist::PropList& entries) const
{
    // The orders kept entries hold stay theirs: the favorites of the manual order take the others,
    // in turn, so that an entry that loads again later finds its place.
    std::set<std::int32_t> taken;
    for (const KeptEntry& kept : kept_) {
        std::int32_t order = 0;
        if (kept.entry.GetValue(kOrderKey, order))
            taken.insert(order);
    }
    std::map<zvcore::UTF16String, std::int32_t> orders;
    std::int32_t next = 0;
    // If a kept entry holds order 1, the manual names A, B and C receive 0, 2 and 3. Should a name
    // occur twice, emplace retains its first number.
    for (const zvcore::UTF16String& name : manualOrder_) {
        while (taken.count(next))
            ++next;
        orders.emplace(name, next++);
    }
    // If "Gate" is already used as a key, the next entry becomes "Gate (2)", then "Gate (3)".
    const auto uniqueKey = [&entries](const std::string& key) {
        // The key is only a label (loading takes "Name"): names that share one get a suffix.
        std::string unique = key;
        for (int n = 2; entries.HasProperty(unique); ++n)
            unique = key + " (" + std::to_string(n) + ")";
        return unique;
    };
    auto kept = kept_.begin();
    // Merges the kept entries into the sorted favorites. Called with a favorite's name, it writes
    // kept entries until it meets one that sorts after that name, so a kept "Echo" lands between
    // "Delay" and "Gate". A null name writes whatever remains. The iterator is shared between
    // calls, so no entry is written twice.
    const auto writeKeptBefore = [&](const zvcore::UTF16String* name) {
        for (; kept != kept_.end() && (!name || !NameLess()(*name, kept->name)); ++kept)
            *entries.NewSubList(uniqueKey(kept->key)) = kept->entry;
    };
    for (const auto& [key, favorite] : favorites_) {
        const zvcore::UTF16String& name = favorite->GetDisplayName();
        writeKeptBefore(&name);
        zvcore::proplist::PropList* entry = entries.NewSubList(uniqueKey(zvcore::UTF16to8(name)));
        entry->SetValue(kTypeKey, favorite->GetTypeID());
        entry->SetValue(kNameKey, name);
        // The order is written even while manual ordering is off, so the user's arrangement
        // survives a restart and can be switched on again. A name absent from the manual order
        // gets -1.
        if (!manualOrder_.empty()) {
            const int index = GetManualOrderForFavorite(name);
            entry->SetValue(kOrderKey, index < 0 ? std::int32_t(-1) : orders[manualOrder_[size_t(index)]]);
        }
        favorite->SaveSettingsAsPropList(*entry->NewSubList(kSettingsKey));
    }
    writeKeptBefore(nullptr);
}

void FavoriteManager::SerializeToDisk()
{
    // Nothing to tell the file: it stays as it is, byte for byte.
    if (!changed_)
        return;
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
    WriteEntries(*list.NewSubList(kFavoritesKey));
    try {
        // Has to happen before the save, which puts the new list under the same file name. A file
        // exception thrown by the move skips the save as well.
        if (fileUnread_)
            MoveUnreadFileAside();
        zvcore::proplist::utils::SavePropListIfChanged(GetFavoritesXMLFile(), list);
        // Reached only after a successful save. After a file exception the flags keep their
        // values, so the next call tries again.
        fileUnread_ = false;
        changedSinceUnread_ = false;
        changed_ = false;
    } catch (const zvcore::filesupport::file_exception&) {
        // Shut-down goes on; the safe save left the old file whole.
    }
}

void FavoriteManager::MoveUnreadFileAside()
{
    const zvcore::filesupport::File file = GetFavoritesXMLFile();
    if (!file.Exists())
        return;
    const zvcore::filesupport::Dir folder = zvcore::filesupport::Dir::PrefDir();
    // Takes the first free number, so earlier set-aside files are not overwritten: with 1 and 2
    // present, the file becomes "Favorites.unread-3.xml".
    for (unsigned n = 1;; ++n) {
        zvcore::filesupport::File aside(folder, u"Favorites.unread-" + zvcore::UTF8to16(std::to_string(n)) + u".xml");
        if (!aside.Exists()) {
            file.MoveTo(aside, false);
            fileProblem_(file.FullPath(), unreadWhy_, aside.FullPath());
            return;
        }
    }
}

// Every change to the list has to pass through here. The first flag makes SerializeToDisk write at
// all; the second lifts its hold after an unread file.
void FavoriteManager::MarkChanged()
{
    changed_ = true;
    changedSinceUnread_ = true;
}

void FavoriteManager::RegisterFavoriteType(const zvcore::UTF16String& typeID, CreateFunction create)
{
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
    // An empty function counts as unregistered, since calling an empty std::function throws.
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

// Copies by a round trip through the settings, so a kind must be able to load what it saves. A
// BatchActionFavorite without an action saves an empty list, refuses to load it, and thus cannot
// be cloned or stored. The name is not part of the settings and is carried over separately.
boost::intrusive_ptr<Favorite> FavoriteManager::CloneFavorite(const Favorite& favorite) const
{
    zvcore::proplist::PropList settings;
    favorite.SaveSettingsAsPropList(settings);
    boost::intrusive_ptr<Favorite> copy = CreateFavorite(favorite.GetTypeID(), settings);
    if (copy)
        copy->SetDisplayName(favorite.GetDisplayName());
    return copy;
}

const zvcore::UTF16String& FavoriteManager::GetReservedNoFavoriteName()
{
    // Looked up once, on the first call, and then reused; the returned reference stays valid until
    // program exit.
    static const zvcore::UTF16String name = GetLocString("$$$/app/FavoriteManager/NoFavorite=(None)");
    return name;
}

bool FavoriteManager::AddNewFavorite(boost::intrusive_ptr<Favorite> favorite, bool sendSignals)
{
    return AddNewFavorite(std::move(favorite), sendSignals, true);
}

bool FavoriteManager::AddNewFavorite(boost::intrusive_ptr<Favorite> favorite, bool sendSignals, bool addToManualOrder)
{
    if (!favorite)
        return false;
    // The caller keeps its own object, so later edits to it do not reach the stored favorite. All
    // refusals come before the first modification.
    boost::intrusive_ptr<Favorite> copy = CloneFavorite(*favorite);
    if (!copy)
        return false;
    const zvcore::UTF16String name = copy->GetDisplayName();
    if (name == GetReservedNoFavoriteName() || favorites_.count(name) != 0)
        return false;
    favorites_.emplace(name, copy);
    // An empty manual order is left empty, because SetIsManualOrder fills it from the whole list
    // when it is switched on. Inserting one name here would prevent that and leave the others out.
    if (addToManualOrder && !manualOrder_.empty())
        manualOrder_.insert(manualOrder_.begin(), name);
    MarkChanged();
    // Signals come last, so that handlers querying the manager already see the new favorite.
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
    // Copied rather than referenced: the caller may hold the stored object itself, whose display
    // name is overwritten below while the old one is still needed for the signal.
    const zvcore::UTF16String oldName = favorite->GetDisplayName();
    auto it = favorites_.find(oldName);
    if (it == favorites_.end() || newName == GetReservedNoFavoriteName())
        return false;
    for (zvcore::UTF16String& entry : manualOrder_) {
        if (entry == oldName) {
            entry = newName;
            break;
        }
    }
    // The object stored under the name is the one that moves (the caller may hold the copy's
    // original, which carries the same name).
    boost::intrusive_ptr<Favorite> stored = it->second;
    // Map keys cannot be edited in place, so the entry is removed and inserted under the new name.
    // The local pointer keeps the favorite alive in between.
    favorites_.erase(it);
    favorites_.emplace(newName, stored);
    stored->SetDisplayName(newName);
    MarkChanged();
    if (sendSignals) {
        favoriteRenamed_(oldName, stored);
        favoritesChanged_();
    }
    return true;
}

bool FavoriteManager::ReplaceFavorite(const boost::intrusive_ptr<Favorite>& existing,
                                      const boost::intrusive_ptr<Favorite>& replacement, bool sendSignals)
{
    if (!existing || !replacement || existing->GetDisplayName() != replacement->GetDisplayName())
        return false;
    boost::intrusive_ptr<Favorite> copy = CloneFavorite(*replacement);
    if (!copy)
        return false;
    const zvcore::UTF16String& name = copy->GetDisplayName();
    auto it = favorites_.find(name);
    // The old entry has to go first, because emplace leaves an existing key untouched. The manual
    // order needs no update, as both favorites carry the same name.
    if (it != favorites_.end())
        favorites_.erase(it);
    favorites_.emplace(name, copy);
    MarkChanged();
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
    // Holds a reference past the erase, so that the removed signal can still deliver the favorite.
    boost::intrusive_ptr<Favorite> removed = it->second;
    favorites_.erase(it);
    for (auto entry = manualOrder_.begin(); entry != manualOrder_.end(); ++entry) {
        if (*entry == name) {
            manualOrder_.erase(entry);
            break;
        }
    }
    MarkChanged();
    if (sendSignals) {
        favoriteRemoved_(removed);
        favoritesChanged_();
    }
    return true;
}

boost::intrusive_ptr<Favorite> FavoriteManager::FindFavorite(const zvcore::UTF16String& name) const
{
    auto it = favorites_.find(name);
    return it == favorites_.end() ? nullptr : it->second;
}

void FavoriteManager::GetFavoriteNames(std::vector<zvcore::UTF16String>& names) const
{
    names.clear();
    // With the mode on but no order stored, the alphabetical list is used instead of returning
    // nothing.
    if (isManualOrder_ && !manualOrder_.empty())
        names = manualOrder_;
    else
        GetAlphabeticalFavoriteNames(names);
}

// Appends in map order, which is alphabetical by NameLess. It does not clear the vector, so
// callers pass an empty one.
void FavoriteManager::GetAlphabeticalFavoriteNames(std::vector<zvcore::UTF16String>& names) const
{
    for (const auto& entry : favorites_)
        names.push_back(entry.first);
}

// Compares exactly, unlike the map lookup, and gives the first matching position, or -1.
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
    // Setting the current mode again is not a change, so it does not cause the file to be written.
    if (on == isManualOrder_)
        return;
    isManualOrder_ = on;
    if (on && manualOrder_.empty())
        GetAlphabeticalFavoriteNames(manualOrder_);
    MarkChanged();
}

void FavoriteManager::SetManualOrder(const std::vector<zvcore::UTF16String>& names)
{
    if (names.size() != favorites_.size())
        return;
    manualOrder_ = names;
    // Marks the list for saving but raises no changed signal; the same holds for SetIsManualOrder.
    MarkChanged();
}

} // namespace app
