// The favorites manager: names without regard to case, copies, manual order, signals, and the
// favorites file (its orders, versions, and a file that could not be read).

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Batch/Favorites/BatchActionFavorite.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Batch/Actions/EditingBatchActions.h"
#include "Batch/Favorites/Favorite.h"
#include "Batch/Favorites/FavoriteManager.h"
#include "TempFolders.h"
#include "Wave/WaveDocument.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropListUtils.h"

namespace {

using app::FavoriteManager;
using zvcore::UTF16String;
using zvcore::proplist::PropList;
using Names = std::vector<UTF16String>;

// A favorite whose settings are one text; without it the settings are refused (so an empty one
// cannot be copied).
class TextFavorite : public app::Favorite {
public:
    // The raw pointer becomes an intrusive pointer on return, which takes the first reference. The
    // signature is the one that RegisterFavoriteType takes.
    static boost::intrusive_ptr<app::Favorite> Create() { return new TextFavorite(); }
    UTF16String GetTypeID() const override { return u"TextFavorite"; }
    bool Run(boost::intrusive_ptr<app::WaveDocument>) override { return true; }
    // A list without "Text" is refused, which the tests use for entries that cannot be loaded.
    bool LoadSettingsFromPropList(const PropList& list) override { return list.GetValue("Text", text); }
    void SaveSettingsAsPropList(PropList& list) const override
    {
        list.Clear();
        // An empty text is left out rather than written as an empty value, so loading the saved
        // list fails and with it the copy.
        if (!text.empty())
            list.SetValue("Text", text);
    }
    UTF16String text;
};

boost::intrusive_ptr<TextFavorite> MakeText(const UTF16String& name, const UTF16String& text = u"t")
{
    // The default text "t" is there so that the favorite can be copied; a test that wants a
    // refusal passes an empty one.
    boost::intrusive_ptr<TextFavorite> favorite(new TextFavorite());
    favorite->SetDisplayName(name);
    favorite->text = text;
    return favorite;
}

std::string ReadBytes(const std::filesystem::path& path)
{
    // Binary mode keeps line ends as they are, which the byte-for-byte comparisons need. A file
    // that is not there reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    // An existing file is replaced. The stream closes when the function returns, so the bytes are
    // on disk before the manager reads them.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The manager is one object for the whole process, so each test starts and ends with Reset(). The
// signals are written down as short texts in the order they come, which lets a test compare a
// whole sequence at once.
class Favorites : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        hvtest::IsolatedFolders::SetUp();
        // The tests write files here directly, before the manager has had a reason to make the
        // folder.
        std::filesystem::create_directories(PrefsDir());
        manager.RegisterFavoriteType(u"TextFavorite", &TextFavorite::Create);
        // Before the slots are connected, so that the signals of this reset do not end up in the
        // list of events.
        Reset();
        connections.push_back(manager.GetFavoritesChangedSignal().connect([this] { events.push_back("changed"); }));
        connections.push_back(manager.GetFavoriteAddedSignal().connect(
            [this](boost::intrusive_ptr<app::Favorite> f) { events.push_back("added " + Utf8(f)); }));
        connections.push_back(manager.GetFavoriteRemovedSignal().connect(
            [this](boost::intrusive_ptr<app::Favorite> f) { events.push_back("removed " + Utf8(f)); }));
        connections.push_back(manager.GetFavoriteRenamedSignal().connect(
            [this](const UTF16String& old, boost::intrusive_ptr<app::Favorite> f) {
                events.push_back("renamed " + zvcore::UTF16to8(old) + " " + Utf8(f));
            }));
    }
    void TearDown() override
    {
        // The slots hold a pointer to this fixture while the manager outlives it, so they must go
        // before the fixture does, and before the reset, which would call them.
        for (auto& connection : connections)
            connection.disconnect();
        Reset();
        hvtest::IsolatedFolders::TearDown();
    }

    // An empty list, alphabetical, nothing remembered of an earlier file.
    void Reset()
    {
        manager.SetIsManualOrder(false);
        // A file that does not exist counts as an empty list, so this drops the favorites and
        // whatever the manager kept of the last file.
        manager.InitializeFromFile(zvcore::filesupport::File(u"/nonexistent/Favorites.xml"), true, false);
    }

    static std::string Utf8(const boost::intrusive_ptr<app::Favorite>& favorite)
    {
        return favorite ? zvcore::UTF16to8(favorite->GetDisplayName()) : "null";
    }

    Names NamesNow() const
    {
        Names names;
        manager.GetFavoriteNames(names);
        return names;
    }

    void AddAll(std::initializer_list<const char16_t*> names)
    {
        // A failure here ends this helper and not the test that called it. The name in the message
        // tells which add failed.
        for (const char16_t* name : names)
            ASSERT_TRUE(manager.AddNewFavorite(MakeText(name), false)) << zvcore::UTF16to8(name);
    }

    std::filesystem::path FavoritesFile() const { return PrefsDir() / "Favorites.xml"; }

    bool LoadText(const std::string& xml)
    {
        // The text goes to the path that the manager itself uses, so a later SerializeToDisk works
        // on this same file.
        WriteBytes(FavoritesFile(), xml);
        return manager.InitializeFromFile(manager.GetFavoritesXMLFile(), true, false);
    }

    // A reference to the shared manager: what a test changes in it is still there for the next one
    // unless Reset() undoes it.
    FavoriteManager& manager = FavoriteManager::Get();
    std::vector<std::string> events;
    std::vector<boost::signals2::connection> connections;
};

TEST_F(Favorites, NamesAreFoundAndRefusedWithoutRegardToCase)
{
    AddAll({u"fade"});
    // Refused although the spelling differs, as names are compared without regard to case. The
    // lookup below still returns the spelling that was added first.
    EXPECT_FALSE(manager.AddNewFavorite(MakeText(u"Fade"), false));
    ASSERT_TRUE(manager.FindFavorite(u"FADE"));
    EXPECT_EQ(manager.FindFavorite(u"FADE")->GetDisplayName(), u"fade");

    const UTF16String reserved = FavoriteManager::GetReservedNoFavoriteName();
    EXPECT_EQ(reserved, u"(None)");
    EXPECT_FALSE(manager.AddNewFavorite(MakeText(reserved), false));
    EXPECT_TRUE(manager.AddNewFavorite(MakeText(u"(NONE)"), false)); // only the exact text is reserved
    EXPECT_FALSE(manager.AddNewFavorite(nullptr, false));
    EXPECT_FALSE(manager.AddNewFavorite(MakeText(u"Empty", u""), false)); // cannot be copied
    // Just the two accepted names are there, in alphabetical order, where the bracket sorts before
    // the letter.
    EXPECT_EQ(NamesNow(), (Names{u"(NONE)", u"fade"}));
}

TEST_F(Favorites, TheManagerKeepsItsOwnCopy)
{
    boost::intrusive_ptr<TextFavorite> mine = MakeText(u"Mine", u"before");
    ASSERT_TRUE(manager.AddNewFavorite(mine, false));
    // Both changes come after the add. If the manager held this object, the lookup by "Mine" would
    // fail or find the new text.
    mine->text = u"after";
    mine->SetDisplayName(u"Other");
    auto stored = boost::dynamic_pointer_cast<TextFavorite>(manager.FindFavorite(u"Mine"));
    ASSERT_TRUE(stored);
    EXPECT_NE(stored, mine);
    EXPECT_EQ(stored->text, u"before");
    EXPECT_EQ(stored->GetDisplayName(), u"Mine");
}

TEST_F(Favorites, ManualOrderFollowsAddsRenamesAndRemoves)
{
    AddAll({u"A", u"B"});
    EXPECT_TRUE(manager.AddNewFavorite(MakeText(u"C0"), false)); // empty manual order stays empty
    manager.SetIsManualOrder(true);
    EXPECT_EQ(NamesNow(), (Names{u"A", u"B", u"C0"})); // filled alphabetically
    ASSERT_TRUE(manager.RemoveFavorite(u"C0", false));
    // Accepted because it has as many names as there are favorites, two after the removal.
    manager.SetManualOrder({u"B", u"A"});
    EXPECT_EQ(NamesNow(), (Names{u"B", u"A"}));
    ASSERT_TRUE(manager.AddNewFavorite(MakeText(u"C"), false));
    // While a manual order is in use, a new favorite goes to its front and not to its end.
    EXPECT_EQ(NamesNow(), (Names{u"C", u"B", u"A"}));

    manager.SetManualOrder({u"A", u"B"});                    // one too few
    manager.SetManualOrder({u"A", u"B", u"C", u"D"});        // one too many
    // A list with the wrong number of names is ignored as a whole, and the order before it stays.
    EXPECT_EQ(NamesNow(), (Names{u"C", u"B", u"A"}));

    // The new name is looked up without regard to case, so "b" finds the favorite "B" itself and
    // counts as taken.
    EXPECT_FALSE(manager.RenameFavorite(manager.FindFavorite(u"B"), u"b", false)); // case alone
    EXPECT_FALSE(manager.RenameFavorite(manager.FindFavorite(u"B"), u"a", false)); // taken
    EXPECT_FALSE(manager.RenameFavorite(manager.FindFavorite(u"B"), FavoriteManager::GetReservedNoFavoriteName(), false));
    // This favorite was never added, so there is nothing to rename.
    EXPECT_FALSE(manager.RenameFavorite(MakeText(u"Missing"), u"New", false));
    ASSERT_TRUE(manager.RenameFavorite(manager.FindFavorite(u"B"), u"Mix", false));
    // The new name takes the place of the old one in the manual order: "Mix" stands where "B"
    // stood.
    EXPECT_EQ(NamesNow(), (Names{u"C", u"Mix", u"A"}));
    EXPECT_FALSE(manager.RenameFavorite(manager.FindFavorite(u"Mix"), u"MIX", false));
    EXPECT_EQ(manager.FindFavorite(u"Mix")->GetDisplayName(), u"Mix");

    // Removal finds without regard to case, but the order loses only an exact entry.
    ASSERT_TRUE(manager.RemoveFavorite(u"mix", false));
    EXPECT_FALSE(manager.FindFavorite(u"Mix"));
    EXPECT_EQ(NamesNow(), (Names{u"C", u"Mix", u"A"}));
    manager.SetIsManualOrder(false);
    EXPECT_EQ(NamesNow(), (Names{u"A", u"C"}));
}

TEST_F(Favorites, SignalsComeInTheirOrder)
{
    ASSERT_TRUE(manager.AddNewFavorite(MakeText(u"A"), true));
    ASSERT_TRUE(manager.RenameFavorite(manager.FindFavorite(u"A"), u"B", true));
    // Holding the pointer keeps the old favorite alive after the list has let it go.
    boost::intrusive_ptr<app::Favorite> existing = manager.FindFavorite(u"B");
    // A replacement is told as a removal and an add, followed by a single "changed" for both.
    ASSERT_TRUE(manager.ReplaceFavorite(existing, MakeText(u"B", u"new"), true));
    // Asked for as "b", but the signal carries the stored favorite and so reports "B".
    ASSERT_TRUE(manager.RemoveFavorite(u"b", true));
    EXPECT_EQ(events, (std::vector<std::string>{"added A", "changed", "renamed A B", "changed", "removed B", "added B",
                                                "changed", "removed B", "changed"}));

    // Quiet forms and refusals raise nothing.
    events.clear();
    ASSERT_TRUE(manager.AddNewFavorite(MakeText(u"Q"), false));
    // Signals are asked for here, but a refused add has nothing to tell.
    EXPECT_FALSE(manager.AddNewFavorite(MakeText(u"q"), true));
    EXPECT_FALSE(manager.RemoveFavorite(u"missing", true));
    // Neither switching the order nor writing the file counts as a change of the list for those
    // who listen.
    manager.SetIsManualOrder(true);
    manager.SerializeToDisk();
    EXPECT_TRUE(events.empty());
}

TEST_F(Favorites, ReplaceNeedsTheSameNameAndACopy)
{
    AddAll({u"Keep"});
    boost::intrusive_ptr<app::Favorite> existing = manager.FindFavorite(u"Keep");
    // The lookup of favorites ignores case, but a replacement must match the name exactly.
    EXPECT_FALSE(manager.ReplaceFavorite(existing, MakeText(u"keep", u"other"), true)); // names differ in case
    EXPECT_FALSE(manager.ReplaceFavorite(existing, MakeText(u"Keep", u""), true));      // cannot be copied
    // The same object, not an equal one: the copy is made before the old favorite is given up, so
    // a failed copy costs nothing.
    EXPECT_EQ(manager.FindFavorite(u"Keep"), existing);
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(manager.ReplaceFavorite(existing, MakeText(u"Keep", u"other"), false));
    EXPECT_EQ(boost::dynamic_pointer_cast<TextFavorite>(manager.FindFavorite(u"Keep"))->text, u"other");
}

TEST_F(Favorites, ActionFavoritesRoundTripThroughTheirSettings)
{
    boost::intrusive_ptr<app::BatchActionFavorite> empty(new app::BatchActionFavorite());
    empty->SetDisplayName(u"Nothing");
    // With no action to run, the result is false, and the null document does not matter.
    EXPECT_FALSE(empty->Run(nullptr));
    EXPECT_FALSE(manager.AddNewFavorite(empty, false)); // an action favorite without action cannot be copied

    boost::intrusive_ptr<app::SimpleAmplifyAction> amplify(new app::SimpleAmplifyAction());
    amplify->SetSettings(6.0);
    boost::intrusive_ptr<app::BatchActionFavorite> loud(new app::BatchActionFavorite());
    loud->SetBatchAction(amplify);
    // The favorite holds the very action it is given; a separate one comes about when the settings
    // are saved and loaded.
    EXPECT_EQ(loud->GetBatchAction(), amplify);

    PropList settings;
    // The settings carry the action's id under "ActionID" along with the action's own values,
    // which is all that CreateFavorite needs to build an equal one.
    loud->SaveSettingsAsPropList(settings);
    boost::intrusive_ptr<app::Favorite> copy = manager.CreateFavorite(u"BatchActionFavorite", settings);
    ASSERT_TRUE(copy);
    auto action = boost::dynamic_pointer_cast<app::SimpleAmplifyAction>(
        boost::static_pointer_cast<app::BatchActionFavorite>(copy)->GetBatchAction());
    ASSERT_TRUE(action);
    EXPECT_NE(action, amplify);
    double gain = 0;
    action->GetSettings(gain);
    // An exact comparison is right here: 6.0 has an exact binary form and must come through saving
    // and loading unchanged.
    EXPECT_EQ(gain, 6.0);

    // No "ActionID": the held action stays; an unknown id: no action.
    EXPECT_FALSE(loud->LoadSettingsFromPropList(PropList()));
    EXPECT_EQ(loud->GetBatchAction(), amplify);
    PropList unknown = settings;
    // A valid list with just the id exchanged, so the unknown id alone is the reason for the
    // refusal.
    unknown.SetValue("ActionID", u"NoSuchAction");
    EXPECT_FALSE(loud->LoadSettingsFromPropList(unknown));
    // Unlike a list without an id, an unknown id takes away the action that was held before.
    EXPECT_FALSE(loud->GetBatchAction());

    Names types;
    manager.GetRegisteredFavoriteTypes(types);
    EXPECT_NE(std::find(types.begin(), types.end(), u"BatchActionFavorite"), types.end());
    EXPECT_FALSE(manager.CreateFavorite(u"batchactionfavorite")); // type ids are exact
}

// A favorites file of TextFavorite entries; each order is written as given, "" for none.
std::string FileWith(const std::string& version, bool manual, const std::vector<std::pair<std::string, std::string>>& entries)
{
    // The name serves as the entry's key, its "Name" and its text. It goes in without escaping, so
    // it must hold no characters that mean something in XML.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<proplist version=\"1\">\n";
    xml += "<float k=\"Version\">" + version + "</float>\n";
    xml += std::string("<bool k=\"IsManuallyOrdered\">") + (manual ? "true" : "false") + "</bool>\n";
    xml += "<list k=\"Favorites\">\n";
    for (const auto& [name, order] : entries) {
        xml += "<list k=\"" + name + "\"><ustr k=\"Type\">TextFavorite</ustr><ustr k=\"Name\">" + name + "</ustr>";
        // An empty order leaves the key out entirely, which is not the same as writing 0.
        if (!order.empty())
            xml += "<i32 k=\"Order\">" + order + "</i32>";
        xml += "<list k=\"Settings\"><ustr k=\"Text\">" + name + "</ustr></list></list>\n";
    }
    return xml + "</list>\n</proplist>\n";
}

TEST_F(Favorites, TheFileGivesTheManualOrderOnlyWhenEveryEntryHasItsOwn)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        bool manual;
        Names names;
    };
    // Orders 2, 0, 1 for X, Y, Z sort to Y, Z, X. When two entries share an order, or one has
    // none, the manual order is dropped as a whole and the list is alphabetical, even though the
    // file says it is ordered by hand.
    const Case cases[] = {
        {"orders 2, 0, 1", {{"X", "2"}, {"Y", "0"}, {"Z", "1"}}, true, {u"Y", u"Z", u"X"}},
        {"a shared order", {{"X", "0"}, {"Y", "0"}, {"Z", "1"}}, false, {u"X", u"Y", u"Z"}},
        {"a missing order", {{"X", "1"}, {"Y", ""}, {"Z", "0"}}, false, {u"X", u"Y", u"Z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.SetIsManualOrder(false);
        // Cleared just before the load, so the check below counts the signals of this load alone.
        events.clear();
        ASSERT_TRUE(LoadText(FileWith("1", true, c.entries)));
        EXPECT_EQ(manager.IsManualOrder(), c.manual);
        EXPECT_EQ(NamesNow(), c.names);
        // One signal for the whole file, not one for each favorite read.
        EXPECT_EQ(events, std::vector<std::string>{"changed"});
        manager.SetIsManualOrder(true); // an empty manual order is filled: none was kept
        EXPECT_EQ(NamesNow(), c.manual ? c.names : (Names{u"X", u"Y", u"Z"}));
    }
}

TEST_F(Favorites, BadFilesLoadWhatTheyCan)
{
    struct Case {
        const char* what;
        std::string xml;
        bool result;
        Names names;
    };
    // An entry that loads, put beside the bad ones to show that a bad entry is skipped and the
    // rest of the list is still read.
    const std::string good = "<list k=\"G\"><ustr k=\"Type\">TextFavorite</ustr><ustr k=\"Name\">G</ustr>"
                             "<list k=\"Settings\"><ustr k=\"Text\">g</ustr></list></list>";
    // Wraps entries in a list of the version that loads, so that in these rows the entry itself is
    // what is bad.
    auto file = [](const std::string& inner) {
        return "<proplist version=\"1\"><float k=\"Version\">1</float><list k=\"Favorites\">" + inner +
               "</list></proplist>";
    };
    // The result tells whether the file parsed, not whether it gave favorites: an unusable version
    // or no version returns true with an empty list. In the last row "g" meets the "G" before it,
    // and the first one stays.
    const Case cases[] = {
        {"version 2.0", FileWith("2", false, {{"X", ""}}), true, {}},
        {"no version", "<proplist version=\"1\"><list k=\"Favorites\">" + good + "</list></proplist>", true, {}},
        {"not a property list", "<proplist><float k=", false, {}},
        {"no favorites", "<proplist version=\"1\"><float k=\"Version\">1</float></proplist>", true, {}},
        {"entry not a list", file("<i32 k=\"A\">3</i32>" + good), true, {u"G"}},
        {"no settings",
         file("<list k=\"A\"><ustr k=\"Type\">TextFavorite</ustr><ustr k=\"Name\">A</ustr></list>" + good), true, {u"G"}},
        {"unknown type",
         file("<list k=\"A\"><ustr k=\"Type\">Nope</ustr><ustr k=\"Name\">A</ustr><list k=\"Settings\"/></list>" + good),
         true, {u"G"}},
        {"refused settings",
         file("<list k=\"A\"><ustr k=\"Type\">TextFavorite</ustr><ustr k=\"Name\">A</ustr><list k=\"Settings\"/></list>" +
              good),
         true, {u"G"}},
        {"same name twice",
         file(good + "<list k=\"g2\"><ustr k=\"Type\">TextFavorite</ustr><ustr k=\"Name\">g</ustr>"
                     "<list k=\"Settings\"><ustr k=\"Text\">x</ustr></list></list>"),
         true, {u"G"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A favorite from before the load. It is gone in every row, also when the file is damaged:
        // this call empties the list first.
        AddAll({u"Before"});
        EXPECT_EQ(LoadText(c.xml), c.result);
        EXPECT_EQ(NamesNow(), c.names);
        // Drops the favorites and what is remembered of a file that was not read, so the next row
        // starts clean.
        Reset();
    }
    // A missing file is no failure, just an empty list, as on a first start.
    EXPECT_TRUE(manager.InitializeFromFile(zvcore::filesupport::File((PrefsDir() / "none.xml").u16string()), true, false));
}

TEST_F(Favorites, WrittenFileLoadsBackWithNamesKindsSettingsAndOrder)
{
    boost::intrusive_ptr<app::SimpleAmplifyAction> amplify(new app::SimpleAmplifyAction());
    amplify->SetSettings(-3.5);
    boost::intrusive_ptr<app::BatchActionFavorite> quiet(new app::BatchActionFavorite());
    quiet->SetDisplayName(u"Quiet");
    quiet->SetBatchAction(amplify);
    ASSERT_TRUE(manager.AddNewFavorite(quiet, false));
    AddAll({u"Alpha", u"Zulu"});

    // Empty manual order: no "Order" keys at all.
    manager.SerializeToDisk();
    PropList written;
    // Reads the file as a plain property list, past the manager, so that its exact keys can be
    // checked.
    zvcore::proplist::utils::LoadPropList(manager.GetFavoritesXMLFile().FullPath(), written, false);
    float version = 0;
    EXPECT_TRUE(written.GetValue("Version", version));
    EXPECT_EQ(version, 1.0f);
    ASSERT_TRUE(written.GetSubList("Favorites"));
    EXPECT_FALSE(written.GetSubList("Favorites")->GetSubList("Quiet")->HasProperty("Order"));

    // A manual order missing a favorite writes -1 for it.
    manager.SetManualOrder({u"Zulu", u"Quiet", u"Gone"});
    // The order is not empty, so switching it on keeps it and does not fill it alphabetically.
    manager.SetIsManualOrder(true);
    manager.SerializeToDisk();
    zvcore::proplist::utils::LoadPropList(manager.GetFavoritesXMLFile().FullPath(), written, false);
    std::int32_t order = 0;
    EXPECT_TRUE(written.GetSubList("Favorites")->GetSubList("Alpha")->GetValue("Order", order));
    // The key is written even without a place, so an entry left out of the order can be told from
    // a file with no manual order.
    EXPECT_EQ(order, -1);

    // Round trip with every entry ordered.
    manager.SetManualOrder({u"Zulu", u"Quiet", u"Alpha"});
    manager.SerializeToDisk();
    // Empties the manager and switches to alphabetical order, so that everything checked below
    // must come from the file.
    Reset();
    ASSERT_TRUE(manager.InitializeFromFile(manager.GetFavoritesXMLFile(), true, false));
    EXPECT_TRUE(manager.IsManualOrder());
    EXPECT_EQ(NamesNow(), (Names{u"Zulu", u"Quiet", u"Alpha"}));
    auto loaded = boost::dynamic_pointer_cast<app::BatchActionFavorite>(manager.FindFavorite(u"quiet"));
    ASSERT_TRUE(loaded);
    auto action = boost::dynamic_pointer_cast<app::SimpleAmplifyAction>(loaded->GetBatchAction());
    ASSERT_TRUE(action);
    double gain = 0;
    action->GetSettings(gain);
    // -3.5 has an exact binary form, so the text in the file must give back the very same value.
    EXPECT_EQ(gain, -3.5);
    EXPECT_EQ(boost::dynamic_pointer_cast<TextFavorite>(manager.FindFavorite(u"Zulu"))->text, u"t");
}

// A favorite taken from a file of its own (a shard's, say) leaves the list and that file alone.
TEST_F(Favorites, OneFavoriteIsLoadedFromAFileWithoutTouchingTheList)
{
    boost::intrusive_ptr<app::SimpleAmplifyAction> amplify(new app::SimpleAmplifyAction());
    amplify->SetSettings(6.0);
    boost::intrusive_ptr<app::BatchActionFavorite> gain(new app::BatchActionFavorite());
    gain->SetDisplayName(u"Gain6");
    gain->SetBatchAction(amplify);
    ASSERT_TRUE(manager.AddNewFavorite(gain, false));
    AddAll({u"Other"});
    manager.SerializeToDisk();
    const std::filesystem::path own = PrefsDir() / "shard-favorites.xml";
    // A file apart from the manager's own, with two favorites in it, so the one asked for has to
    // be picked out.
    std::filesystem::copy_file(FavoritesFile(), own);
    Reset();
    AddAll({u"Mine"});
    // Taken before the first load, so that any writing to the file by the load would show.
    const auto before = std::filesystem::last_write_time(own);
    const zvcore::filesupport::File file(zvcore::UTF8to16(own.string()));

    // Asked for in lower case: the lookup in a file ignores case as the list does, and the
    // favorite comes back with its stored spelling.
    const auto loaded = boost::dynamic_pointer_cast<app::BatchActionFavorite>(
        manager.LoadFavoriteFromFile(file, u"gain6"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetDisplayName(), u"Gain6");
    const auto action = boost::dynamic_pointer_cast<app::SimpleAmplifyAction>(loaded->GetBatchAction());
    ASSERT_TRUE(action);
    double db = 0;
    action->GetSettings(db);
    EXPECT_EQ(db, 6.0);
    // The loaded favorite is handed to the caller and not added: the list still has just its own
    // entry.
    EXPECT_EQ(NamesNow(), (Names{u"Mine"}));
    EXPECT_EQ(std::filesystem::last_write_time(own), before);

    EXPECT_FALSE(manager.LoadFavoriteFromFile(file, u"Missing"));
    EXPECT_FALSE(manager.LoadFavoriteFromFile(zvcore::filesupport::File(u"/nonexistent/f.xml"), u"Gain6"));
    // Comes last because it destroys the file that the checks above read.
    WriteBytes(own, "<not a property list");
    EXPECT_FALSE(manager.LoadFavoriteFromFile(file, u"Gain6"));
}

TEST_F(Favorites, AnUnreadFileIsNeverReplacedByTheEmptyList)
{
    // Breaks off in the middle of a tag, so it does not parse. The other text parses but has a
    // version that is not loaded; both must be kept.
    const std::string damaged = "<proplist version=\"1\"><float k=\"Version\">1</float><list k=";
    const std::string later = FileWith("2", false, {{"X", ""}});
    for (const std::string& bytes : {damaged, later}) {
        SCOPED_TRACE(bytes);
        // Frees number 1 for each round; otherwise the second round would move its file to number
        // 2.
        std::filesystem::remove(PrefsDir() / "Favorites.unread-1.xml");
        WriteBytes(FavoritesFile(), bytes);
        manager.Initialize(false);
        manager.SerializeToDisk(); // nothing changed: the file stays byte for byte
        EXPECT_EQ(ReadBytes(FavoritesFile()), bytes);

        // This change is what makes writing necessary, and the unread file is moved aside before
        // the new list takes its name.
        ASSERT_TRUE(manager.AddNewFavorite(MakeText(u"New"), false));
        manager.SerializeToDisk();
        EXPECT_EQ(ReadBytes(PrefsDir() / "Favorites.unread-1.xml"), bytes);
        // Without this the next check could pass on the favorite still in memory rather than on
        // the file.
        Reset();
        manager.Initialize(false);
        EXPECT_EQ(NamesNow(), Names{u"New"});
        Reset();
    }

    // A second unread file goes to the next free number, also when another file was loaded since.
    WriteBytes(FavoritesFile(), damaged);
    manager.Initialize(false);
    const std::filesystem::path other = PrefsDir() / "other.xml";
    WriteBytes(other, FileWith("1", false, {{"Other", ""}}));
    ASSERT_TRUE(manager.InitializeFromFile(zvcore::filesupport::File(other.u16string()), true, false));
    // Loading another file replaced the list, which counts as a change, so the write happens. The
    // manager must still know that its own file was not read and move it aside first.
    manager.SerializeToDisk();
    EXPECT_EQ(ReadBytes(PrefsDir() / "Favorites.unread-2.xml"), damaged);
    Reset();
    manager.Initialize(false);
    EXPECT_EQ(NamesNow(), Names{u"Other"});
}

// Entries this program cannot load (an unknown kind, settings refused) may be another version's
// or a plug-in's: they stay in the file as they were read, in their places and with their orders,
// and a run that changed nothing leaves the file as it is, byte for byte.
TEST_F(Favorites, EntriesThatCannotBeLoadedAreKeptAsReadInTheirPlaces)
{
    // The order 1 and the settings key are made up to be recognised later: both must come back
    // although the kind is unknown.
    const std::string unknown = "<list k=\"B\"><ustr k=\"Type\">NoSuchKind</ustr><ustr k=\"Name\">B</ustr>"
                                "<i32 k=\"Order\">1</i32><list k=\"Settings\"><u32 k=\"Any\">7</u32></list></list>\n";
    // A known kind whose settings lack "Text", so here it is the favorite itself that refuses.
    const std::string refused = "<list k=\"D\"><ustr k=\"Type\">TextFavorite</ustr><ustr k=\"Name\">D</ustr>"
                                "<i32 k=\"Order\">3</i32><list k=\"Settings\"/></list>\n";
    std::string xml = FileWith("1", true, {{"A", "0"}, {"C", "2"}});
    // Puts B between A and C, and the next line puts D at the end, so the orders in the file run
    // 0, 1, 2, 3 with B and D not loadable.
    xml.insert(xml.find("<list k=\"C\""), unknown);
    xml.insert(xml.find("</list>\n</proplist>"), refused);
    // Written by hand: other spacing than the writer's.
    xml.insert(xml.find("<list k=\"Favorites\">"), "  \n");
    ASSERT_TRUE(LoadText(xml));
    EXPECT_EQ(NamesNow(), (Names{u"A", u"C"}));
    // The time is compared as well as the bytes, since writing equal bytes again would go
    // unnoticed otherwise.
    const auto before = std::filesystem::last_write_time(FavoritesFile());
    manager.SerializeToDisk();
    EXPECT_EQ(ReadBytes(FavoritesFile()), xml) << "nothing changed: nothing written";
    EXPECT_EQ(std::filesystem::last_write_time(FavoritesFile()), before);

    // Every entry unloadable: listing the favorites and shutting down keep the file whole.
    const std::string none = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<proplist version=\"1\">\n"
                             "<float k=\"Version\">1</float>\n<list k=\"Favorites\">\n" + unknown + refused +
                             "</list>\n</proplist>\n";
    // With no favorite loaded the list looks empty, but that must not be taken for a list the user
    // has emptied.
    ASSERT_TRUE(LoadText(none));
    EXPECT_TRUE(NamesNow().empty());
    manager.SerializeToDisk();
    EXPECT_EQ(ReadBytes(FavoritesFile()), none);

    // A change writes the list with the kept entries among the favorites, by name, each as read.
    ASSERT_TRUE(LoadText(xml));
    // The file is ordered by hand, so E goes to the front, and the list now differs from what was
    // read.
    ASSERT_TRUE(manager.AddNewFavorite(MakeText(u"E"), false));
    manager.SerializeToDisk();
    PropList written, original;
    zvcore::proplist::utils::LoadPropList(manager.GetFavoritesXMLFile().FullPath(), written, false);
    // Parses the text that was loaded, so the kept entries are compared by content and not by
    // spacing.
    ASSERT_TRUE(zvcore::proplist::utils::ReadPropList(xml, original));
    const PropList* entries = written.GetSubList("Favorites");
    ASSERT_TRUE(entries);
    std::vector<std::string> keys;
    entries->GetPropertyNames(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(*entries->GetSubList("B"), *original.GetSubList("Favorites")->GetSubList("B"));
    EXPECT_EQ(*entries->GetSubList("D"), *original.GetSubList("Favorites")->GetSubList("D"));
    // The favorites' orders step over those the kept entries hold: E (new, first), A, C.
    std::map<std::string, std::int32_t> orders;
    // Indexing makes the map entry with 0, and an absent order would leave it so. Just E is
    // expected to have 0.
    for (const std::string& key : keys)
        entries->GetSubList(key)->GetValue("Order", orders[key]);
    // E takes 0; 1 belongs to B, so A takes 2; 3 belongs to D, so C takes 4. No order is used
    // twice, which would make the next load drop the manual order.
    EXPECT_EQ(orders, (std::map<std::string, std::int32_t>{{"A", 2}, {"B", 1}, {"C", 4}, {"D", 3}, {"E", 0}}));

    // Loaded back, the kept entries are still there for a program that knows them.
    Reset();
    ASSERT_TRUE(manager.InitializeFromFile(manager.GetFavoritesXMLFile(), true, false));
    // The orders read are 0, 2 and 4. Gaps left by entries that do not load are fine, as long as
    // each order is its own.
    EXPECT_EQ(NamesNow(), (Names{u"E", u"A", u"C"}));
    // A second change after a reload: the entries must be kept from the written file too, not just
    // from the one first loaded.
    ASSERT_TRUE(manager.RemoveFavorite(u"E", false));
    manager.SerializeToDisk();
    zvcore::proplist::utils::LoadPropList(manager.GetFavoritesXMLFile().FullPath(), written, false);
    EXPECT_TRUE(written.GetSubList("Favorites")->GetSubList("B"));
    EXPECT_TRUE(written.GetSubList("Favorites")->GetSubList("D"));
}

// A favorites file that was not read is told with why, and again with where it went when a changed
// list moves it aside.
TEST_F(Favorites, AFileNotReadIsToldAndSoIsWhereItWent)
{
    std::vector<std::string> told;
    // The connection ends with the test, before the vector that the slot refers to is gone from
    // use by a later signal.
    const boost::signals2::scoped_connection connection = manager.GetFileProblemSignal().connect(
        [&told](const UTF16String& file, const std::string& why, const UTF16String& aside) {
            // The three parts are joined with bars. While the file has not been moved the last
            // part is empty, so the text ends in a bar.
            told.push_back(zvcore::UTF16to8(file) + "|" + why + "|" + zvcore::UTF16to8(aside));
        });
    const std::string file = zvcore::UTF16to8(manager.GetFavoritesXMLFile().FullPath());
    const struct {
        std::string bytes;
        const char* why;
    } cases[] = {
        {"<proplist version=\"1\"><float k=\"Version\">1</float><list k=", "damaged"},
        {FileWith("2", false, {{"X", ""}}), "newer version (2)"},
        {"<proplist version=\"1\"><list k=\"Favorites\"/></proplist>", "gives no version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        told.clear();
        // Removes the file of the round before, so that each round moves its file to number 1.
        std::filesystem::remove(PrefsDir() / "Favorites.unread-1.xml");
        WriteBytes(FavoritesFile(), c.bytes);
        manager.Initialize(false);
        ASSERT_EQ(told.size(), 1u);
        // Searching backwards from position 0 can match at the start alone, so this checks that
        // the text begins with the file's path.
        EXPECT_EQ(told[0].rfind(file + "|", 0), 0u) << told[0];
        EXPECT_NE(told[0].find(c.why), std::string::npos) << told[0];
        EXPECT_EQ(told[0].back(), '|') << "not moved: " << told[0];
        manager.SerializeToDisk();
        // The list is empty and unchanged, so the unread file stays in place and there is nothing
        // more to tell.
        EXPECT_EQ(told.size(), 1u) << "nothing changed, nothing moved";
        // Makes the list differ, so that the next write has to move the file and sends the second
        // message with the same reason.
        ASSERT_TRUE(manager.AddNewFavorite(MakeText(u"New"), false));
        manager.SerializeToDisk();
        ASSERT_EQ(told.size(), 2u);
        EXPECT_NE(told[1].find(c.why), std::string::npos) << told[1];
        // Takes what follows the last bar. The expected path goes through File as well, so that
        // both have the same form.
        EXPECT_EQ(told[1].substr(told[1].rfind('|') + 1),
                  zvcore::UTF16to8(zvcore::filesupport::File((PrefsDir() / "Favorites.unread-1.xml").u16string()).FullPath()));
        EXPECT_EQ(ReadBytes(PrefsDir() / "Favorites.unread-1.xml"), c.bytes);
        Reset();
    }
}

TEST_F(Favorites, AFavoriteTakenFromAFileSaysWhyItIsNotThere)
{
    const std::filesystem::path own = PrefsDir() / "own.xml";
    const zvcore::filesupport::File file(own.u16string());
    // Adds "Odd", an entry of an unknown kind, to a file that otherwise loads, so that a missing
    // favorite and one that cannot be loaded can be told apart.
    std::string xml = FileWith("1", false, {{"Here", ""}});
    xml.insert(xml.find("</list>\n</proplist>"), "<list k=\"Odd\"><ustr k=\"Type\">NoSuchKind</ustr><ustr k=\"Name\">Odd"
                                                   "</ustr><list k=\"Settings\"/></list>\n");
    // Each reason has its own text. Version 3 is called newer while 0.5 is just another version,
    // and "odd" is found without regard to case before its kind turns out to be unknown.
    const struct {
        std::string bytes;
        const char* name;
        const char* why;
    } cases[] = {
        {"", "Here", "does not exist"},
        {"<proplist version=\"1\"><float k=", "Here", "damaged"},
        {FileWith("3", false, {{"Here", ""}}), "Here", "newer version"},
        {FileWith("0.5", false, {{"Here", ""}}), "Here", "another version"},
        {xml, "Gone", "no favorite of that name"},
        {xml, "odd", "cannot be loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Empty bytes stand for no file at all, so the file of the previous row must be gone and
        // not merely emptied.
        std::filesystem::remove(own);
        if (!c.bytes.empty())
            WriteBytes(own, c.bytes);
        std::string why;
        EXPECT_FALSE(manager.LoadFavoriteFromFile(file, zvcore::UTF8to16(c.name), &why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    WriteBytes(own, xml);
    // The same file gives its good favorite, so the bad entry beside it does no harm, and the
    // reason may be left out of the call.
    EXPECT_TRUE(manager.LoadFavoriteFromFile(file, u"here"));
}

} // namespace

// A list replaced from a file (as a script asks): only a file that parsed takes the list's place;
// a missing, damaged or other-version file leaves the list, and so the file written at shut-down.
TEST_F(Favorites, AReplacementFromAFileNeedsAFileThatParsed)
{
    AddAll({u"Kept", u"Also"});
    const std::filesystem::path other = PrefsDir() / "other.xml";
    // One file that does not parse and one that parses but has a version that is not loaded: both
    // are refused here, although InitializeFromFile returns true for the second.
    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {{"damaged", "<<< not a list"}, {"another version", FileWith("7", false, {{"Other", ""}})}};
    for (const auto& row : refused) {
        SCOPED_TRACE(row.what);
        WriteBytes(other, row.bytes);
        EXPECT_FALSE(manager.ReplaceFromFile(zvcore::filesupport::File(other.u16string()), false));
        // The old list is still whole, so the new one is read before the old one is given up.
        EXPECT_EQ(NamesNow(), (Names{u"Also", u"Kept"}));
    }
    // A missing file is refused too, whereas InitializeFromFile takes it for an empty list.
    EXPECT_FALSE(manager.ReplaceFromFile(zvcore::filesupport::File((PrefsDir() / "none.xml").u16string()), false));
    EXPECT_EQ(NamesNow(), (Names{u"Also", u"Kept"}));
    manager.SerializeToDisk();
    Reset();
    // Loads the manager's own file again, which shows that the refused replacements did not reach
    // the disk either.
    manager.Initialize(false);
    EXPECT_EQ(NamesNow(), (Names{u"Also", u"Kept"}));

    WriteBytes(other, FileWith("1", false, {{"Other", ""}}));
    EXPECT_TRUE(manager.ReplaceFromFile(zvcore::filesupport::File(other.u16string()), false));
    EXPECT_EQ(NamesNow(), Names{u"Other"});
    // A list from another file is a change: it is what the favorites file holds next.
    manager.SerializeToDisk();
    Reset();
    manager.Initialize(false);
    EXPECT_EQ(NamesNow(), Names{u"Other"});
}
