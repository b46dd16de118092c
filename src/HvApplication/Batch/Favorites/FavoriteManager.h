#pragma once
// The user's favorites, kept in "Favorites.xml" in the preferences folder.
//
// Favorites are stored by display name, without regard to ASCII case; every stored favorite is the
// manager's own copy, made through the settings of its kind (registered by type id). The names are
// listed alphabetically, or in a manual order the user chose.
//
// A favorites file that could not be read (damaged, or written by a later version) is never
// replaced by the empty list that took its place: it is left alone while the favorites stay
// unchanged, and moved aside as "Favorites.unread-N.xml" before a changed list is written; the
// file problem signal tells both. An entry that cannot be loaded (an unknown kind or action,
// settings refused) is kept as it was read and written back in its place, and a list that did not
// change since it was read is not written at all.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>
#include <boost/signals2/signal.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"

namespace app {

class Favorite;

class FavoriteManager : private boost::noncopyable {
public:
    // Signals fire on the thread that changed the list, after the change.
    using FavoritesChangedSignal = boost::signals2::signal<void()>;
    using FavoriteSignal = boost::signals2::signal<void(boost::intrusive_ptr<Favorite>)>;
    using FavoriteRenamedSignal = boost::signals2::signal<void(const zvcore::UTF16String&, boost::intrusive_ptr<Favorite>)>;
    using ActionSettingFinishedSignal = boost::signals2::signal<void(bool)>;
    using CreateFunction = std::function<boost::intrusive_ptr<Favorite>()>;
    /// (the favorites file, why it was not read, where it was moved: empty while it stays in place).
    using FileProblemSignal =
        boost::signals2::signal<void(const zvcore::UTF16String&, const std::string&, const zvcore::UTF16String&)>;

    /// What reading a favorites file found: kDamaged is a file the property-list reader refused.
    enum class FileReading { kRead, kMissing, kDamaged, kNoVersion, kNewerVersion, kOtherVersion };

    static FavoriteManager& Get();
    ~FavoriteManager();

    /// Start-up: loads the favorites file (clearing the list first).
    void Initialize(bool localizeNames);
    /// Loads the favorites of `file`. True when the file is missing, is of another version (nothing
    /// is loaded) or was read; false when it could not be read or parsed. Entries that cannot be
    /// used are skipped one by one. Raises the changed signal when a favorite was added.
    bool InitializeFromFile(const zvcore::filesupport::File& file, bool clearFirst, bool localizeNames);
    /// Replaces the list by the favorites of `file` when the file was read and parsed (true).
    /// A missing, unreadable or unparsable file, or one of another version, answers false with
    /// the list (and so the favorites file written from it) untouched. Raises the changed signal
    /// when a favorite was loaded.
    bool ReplaceFromFile(const zvcore::filesupport::File& file, bool localizeNames);
    /// What the last load of the user's list could not read, naming the file, the reason and that
    /// it is kept to be set aside; empty when it was read (or there was none).
    const zvcore::UTF16String& GetUnreadFileMessage() const { return unreadMessage_; }
    /// The favorite named `name` in the favorites file `file`, made apart from the list: the file is
    /// only read and the list is left as it is. Null when the file cannot be read, is of another
    /// version, or holds no usable favorite of that name.
    /// `why` (when given) says which: the file is missing, damaged (and why), of a newer or another
    /// version, holds no favorite of the name, or holds one that cannot be loaded.
    boost::intrusive_ptr<Favorite> LoadFavoriteFromFile(const zvcore::filesupport::File& file,
                                                        const zvcore::UTF16String& name,
                                                        std::string* why = nullptr) const;
    /// Reads the property list of a favorites file; anything but kRead leaves `list` empty and says
    /// why in `why` (the version read, the reader's message).
    static FileReading ReadFavoritesFile(const zvcore::filesupport::File& file, zvcore::proplist::PropList& list,
                                         std::string& why);
    /// Writes the favorites file through a safe save, unless the list is as it was read; a file
    /// error is dropped (shut-down goes on).
    void SerializeToDisk();
    zvcore::filesupport::File GetFavoritesXMLFile() const;

    /// Registers (or replaces) the creation function of a favorite kind.
    void RegisterFavoriteType(const zvcore::UTF16String& typeID, CreateFunction create);
    /// The registered type ids, in code-unit order (`types` is cleared first).
    void GetRegisteredFavoriteTypes(std::vector<zvcore::UTF16String>& types) const;
    /// A new favorite of exactly `typeID`; null when none is registered.
    boost::intrusive_ptr<Favorite> CreateFavorite(const zvcore::UTF16String& typeID) const;
    /// The same, loaded with `settings`; null when the kind refuses them.
    boost::intrusive_ptr<Favorite> CreateFavorite(const zvcore::UTF16String& typeID,
                                                  const zvcore::proplist::PropList& settings) const;
    /// An independent copy (same kind, settings and name) made through the settings; null when the
    /// kind cannot load back what it saved.
    boost::intrusive_ptr<Favorite> CloneFavorite(const Favorite& favorite) const;

    static int GetMaxFavorites() { return 250; }
    /// No favorite may carry this name ("(None)", localised); compared exactly.
    static const zvcore::UTF16String& GetReservedNoFavoriteName();

    /// Stores a copy of `favorite` under its display name and puts the name first in a non-empty
    /// manual order; with `sendSignals`, raises the added signal with the copy, then the changed
    /// signal. False, changing nothing, for a null favorite, one that cannot be copied, the
    /// reserved name, or a name already held (ignoring case).
    bool AddNewFavorite(boost::intrusive_ptr<Favorite> favorite, bool sendSignals);
    /// Gives the stored favorite `newName`, keeping its place in the manual order. False for a
    /// name already held (ignoring case, so also a change of case alone), the reserved name, or a
    /// favorite that is not stored.
    bool RenameFavorite(boost::intrusive_ptr<Favorite> favorite, const zvcore::UTF16String& newName, bool sendSignals);
    /// Stores a copy of `replacement` in place of `existing`; both must carry exactly the same name.
    /// False, changing nothing, when they do not or the replacement cannot be copied. Signals:
    /// removed (existing), added (the copy), changed.
    bool ReplaceFavorite(const boost::intrusive_ptr<Favorite>& existing, const boost::intrusive_ptr<Favorite>& replacement,
                         bool sendSignals);
    /// Removes the favorite of `name` (ignoring case) and the first manual-order entry exactly
    /// equal to `name`; with `sendSignals`, raises the removed signal with it, then the changed
    /// signal. False when no favorite has the name.
    bool RemoveFavorite(const zvcore::UTF16String& name, bool sendSignals);
    /// The stored favorite of `name` (ignoring case); null when none.
    boost::intrusive_ptr<Favorite> FindFavorite(const zvcore::UTF16String& name) const;
    /// The names in the manual order when it is on and not empty, else alphabetically (ignoring
    /// case); `names` is cleared first.
    void GetFavoriteNames(std::vector<zvcore::UTF16String>& names) const;

    bool IsManualOrder() const { return isManualOrder_; }
    /// Switching on with an empty manual order fills it alphabetically; switching off keeps it.
    void SetIsManualOrder(bool on);
    /// Ignored unless `names` has exactly as many entries as there are favorites.
    void SetManualOrder(const std::vector<zvcore::UTF16String>& names);

    /// Raised on the main thread when the favorites file was not read, and again when it is moved
    /// aside.
    FileProblemSignal& GetFileProblemSignal() { return fileProblem_; }
    FavoritesChangedSignal& GetFavoritesChangedSignal() { return favoritesChanged_; }
    FavoriteSignal& GetFavoriteAddedSignal() { return favoriteAdded_; }
    FavoriteSignal& GetFavoriteRemovedSignal() { return favoriteRemoved_; }
    FavoriteRenamedSignal& GetFavoriteRenamedSignal() { return favoriteRenamed_; }
    /// Never raised by the manager: offered to callers that set an action's settings.
    ActionSettingFinishedSignal& GetActionSettingFinishedSignal() { return actionSettingFinished_; }

private:
    FavoriteManager();

    struct NameLess {
        bool operator()(const zvcore::UTF16String& a, const zvcore::UTF16String& b) const;
    };

    bool AddNewFavorite(boost::intrusive_ptr<Favorite> favorite, bool sendSignals, bool addToManualOrder);
    void GetAlphabeticalFavoriteNames(std::vector<zvcore::UTF16String>& names) const;
    int GetManualOrderForFavorite(const zvcore::UTF16String& name) const;
    /// Reads the list (of a file of this version) into the manager.
    void LoadFromPropList(const zvcore::proplist::PropList& list, bool clearFirst, bool localizeNames);
    void MarkFileUnread(const zvcore::filesupport::File& file, const std::string& why);
    void MoveUnreadFileAside();
    /// Writes the favorites and the kept entries into `entries`, in name order.
    void WriteEntries(zvcore::proplist::PropList& entries) const;
    void MarkChanged();

    /// An entry of the file that could not be loaded, as it was read.
    struct KeptEntry {
        std::string key;
        /// Its "Name" (its key where it has none): where it goes among the favorites.
        zvcore::UTF16String name;
        zvcore::proplist::PropList entry;
    };

    FileProblemSignal fileProblem_;
    FavoritesChangedSignal favoritesChanged_;
    FavoriteSignal favoriteAdded_;
    FavoriteSignal favoriteRemoved_;
    FavoriteRenamedSignal favoriteRenamed_;
    ActionSettingFinishedSignal actionSettingFinished_;
    std::map<zvcore::UTF16String, CreateFunction> favoriteTypes_;
    std::map<zvcore::UTF16String, boost::intrusive_ptr<Favorite>, NameLess> favorites_;
    bool isManualOrder_ = false;
    std::vector<zvcore::UTF16String> manualOrder_;
    // A load that emptied the list read nothing of its file: until the list changes nothing is
    // written, and the favorites file is moved aside before the next write.
    bool fileUnread_ = false;
    bool changedSinceUnread_ = false;
    zvcore::UTF16String unreadMessage_;
    std::string unreadWhy_;
    std::vector<KeptEntry> kept_;
    /// The list differs from the favorites file as it was last read or written.
    bool changed_ = false;
};

} // namespace app
