/*
 * Drives the process-wide document manager through adding, finding, activating and removing
 * documents, and checks its signals, unique names and time settings. Test documents write the
 * steps they go through into a journal owned by the fixture, and signal handlers add their own
 * lines, so a whole activation or removal is compared as one ordered list. The manager keeps its
 * documents in two orders, by adding and by use, and tests read both back as names. Manager,
 * transport and settings store all outlive a test, so the fixture clears them at the end, and
 * handlers sit in scoped connections that end with the test body.
 */
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <gtest/gtest.h>

#include "Constants/PreferenceSections.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/ContextInfo.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Document/DocumentSignals.h"
#include "ManagedDocument.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/PrefUtils.h"
#include "TempFolders.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"
#include "zvcore/utility/Guid.h"
#include "zvmediatypes/utility/BeatInfo.h"

namespace {

using app::DocumentManager;
using doctest::Journal;
using doctest::ManagedDocument;
using doctest::ManagedDocumentPtr;
using DocumentList = DocumentManager::DocumentList;
using boost::signals2::scoped_connection;
using Settings = app::ApplicationSettings;

// Gives every document a printable name: "none" for a null pointer and "?" for a document that is
// not one of the test's own kind.
std::string NameOf(const boost::intrusive_ptr<app::Document>& document)
{
    if (!document)
        return "none";
    auto* managed = dynamic_cast<ManagedDocument*>(document.get());
    return managed ? managed->Name() : "?";
}

// Works on any range of the manager, so the adding order and the order of use are read the same
// way.
std::vector<std::string> Names(DocumentManager::const_iterator begin, DocumentManager::const_iterator end)
{
    std::vector<std::string> names;
    for (; begin != end; ++begin)
        names.push_back(NameOf(*begin));
    return names;
}

std::vector<std::string> Names(const DocumentList& documents) { return Names(documents.begin(), documents.end()); }

// The manager is one per process: each test leaves it as it found it, empty and without an active
// document, and drops the transport's player. The application settings are started without a file;
// the store outlives the test, so the keys the tests set are removed on both ends.
class Manager : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        zvcore::threads::RegisterMainThread();
        // The store must be running before keys can be removed from it, so this comes before the
        // cleanup.
        ASSERT_TRUE(Settings::Get().Initialize(false, Settings::ApplicationSettingsFile, nullptr));
        ForgetPreferences();
        // Catches a test that left something behind. A fatal failure here skips the test body, but
        // TearDown still runs and clears up.
        ASSERT_FALSE(manager.HasDocuments());
        ASSERT_FALSE(manager.GetActiveDocument());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the documents go first, while settings and folders still exist.
        Clear();
        ForgetPreferences();
        Settings::Get().Terminate(Settings::ApplicationSettingsFile, false);
        IsolatedFolders::TearDown();
    }

    static void ForgetPreferences()
    {
        // Removes just the one key set in this section, whereas the time section below is emptied
        // whole because several of its values get written.
        Settings::Get().RemoveKey(app::kSection_RootPrefsMultitrack, u"ReferenceAllOpenAudioFiles", nullptr,
                                  Settings::ApplicationSettingsFile);
        Settings::Get().RemoveAllContentsOfSection(app::kSection_RootPrefsTime, nullptr, Settings::ApplicationSettingsFile);
    }

    void Clear()
    {
        // With no active document, the removal below has nothing to deactivate and no successor to
        // choose.
        manager.SetActiveDocument(nullptr);
        // Passes a copy of the list, since the removal changes the list these iterators walk.
        manager.RemoveDocuments(DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
        // The dummy is kept apart from the listed documents, so removing those does not release
        // it.
        manager.SetDummyDocument(nullptr);
        // An empty callback brings back the state in which the asset folder path is empty.
        manager.SetSessionGetAssetFolderPathCallback({});
        app::Transport::Get().SetPlayer(nullptr, nullptr);
    }

    ManagedDocumentPtr Make(const std::string& name, const zvcore::UTF16String& path,
                            const zvcore::utility::Guid& type = ManagedDocument::Type())
    {
        // Each document gets the fixture's journal, so lines from several documents end up in one
        // sequence.
        return ManagedDocument::Create(&journal, name, path, type);
    }

    DocumentManager& manager = DocumentManager::Get();
    // Must outlive the documents that write to it; TearDown empties the manager while this member
    // still exists.
    Journal journal;
};

TEST_F(Manager, ListsInAddingOrderAndMostRecentlyUsedOrder)
{
    ManagedDocumentPtr a = Make("A", u"/t/a.wav");
    ManagedDocumentPtr b = Make("B", u"/t/b.wav");
    manager.AddDocuments({a, b});
    EXPECT_EQ(Names(manager.DocumentBegin(), manager.DocumentEnd()), (std::vector<std::string>{"A", "B"}));
    // Never activated: the newest addition first.
    EXPECT_EQ(Names(manager.MRUDocumentBegin(), manager.MRUDocumentEnd()), (std::vector<std::string>{"B", "A"}));
    // Ordinals count back from the end of the list: in A, B the last one, B, gets 0 and A gets 1.
    EXPECT_EQ(manager.GetOrdinal(b), 0u);
    EXPECT_EQ(manager.GetOrdinal(a), 1u);
    // The same count over the order of use, which is B, A at this point, so A gets 0.
    EXPECT_EQ(manager.GetMRUOrdinal(a), 0u);
    EXPECT_EQ(manager.GetMRUOrdinal(b), 1u);
    EXPECT_TRUE(manager.HasDocuments());
    EXPECT_TRUE(manager.HasDocument(a));

    manager.SetActiveDocument(a);
    manager.SetActiveDocument(b);
    // The range runs from the least to the most recently used: each activation moves its document
    // to the end.
    EXPECT_EQ(Names(manager.MRUDocumentBegin(), manager.MRUDocumentEnd()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(NameOf(*manager.MRUDocumentRBegin()), "B");
    EXPECT_EQ(manager.FindMRUDocument(ManagedDocument::Type()), b);
    EXPECT_EQ(manager.GetMRUOrdinal(b), 0u);
    // Documents are listed, but none of this type.
    EXPECT_FALSE(manager.FindMRUDocument(app::kWaveDocumentID));

    // A document that is not listed counts like the last one.
    ManagedDocumentPtr stranger = Make("S", u"/t/s.wav");
    EXPECT_FALSE(manager.HasDocument(stranger));
    // An ordinal of 0 therefore does not prove that a document is listed; HasDocument tells the
    // two cases apart.
    EXPECT_EQ(manager.GetOrdinal(stranger), 0u);
    EXPECT_EQ(manager.GetMRUOrdinal(stranger), 0u);
}

TEST_F(Manager, AFileOpenAlreadyIsNotAddedAgainAndLetterCaseCounts)
{
    std::vector<std::string> added;
    // Appends across calls, so the list shows everything announced so far and a refused document
    // leaves it unchanged.
    scoped_connection c = manager.GetDocumentsAddedSignal().connect([&](const DocumentList& d) {
        for (const std::string& name : Names(d))
            added.push_back(name);
    });
    ManagedDocumentPtr a = Make("A", u"/t/a.wav");
    manager.AddDocuments({a});
    // The same file under another spelling of its path, and the same document again.
    manager.AddDocuments({Make("A2", u"/t/./x/../a.wav"), a});
    // Both were refused: the first path reduces to /t/a.wav once its dot parts are resolved, and
    // the second document was listed already.
    EXPECT_EQ(added, std::vector<std::string>{"A"});
    // Another file on a case-sensitive file system.
    manager.AddDocuments({Make("CapitalA", u"/t/A.wav")});
    EXPECT_EQ(added, (std::vector<std::string>{"A", "CapitalA"}));
    // In one call: the first of two documents of one file wins.
    manager.AddDocuments({Make("C1", u"/t/c.wav"), Make("C2", u"/t/c.wav")});
    EXPECT_EQ(added, (std::vector<std::string>{"A", "CapitalA", "C1"}));
    EXPECT_EQ(Names(manager.DocumentBegin(), manager.DocumentEnd()), (std::vector<std::string>{"A", "CapitalA", "C1"}));
    // Documents of one type come in adding order, A, CapitalA, C1, so index 1 is the one with the
    // capital letter.
    EXPECT_EQ(manager.FindDocument(u"/t/A.wav"), manager.GetDocumentsForType(ManagedDocument::Type())[1]);
}

// The batched find gives, path by path, what FindDocument gives: another spelling of a path finds
// its document, letter case counts, private settings of the listed document do not hinder, a path
// asked twice is found twice.
TEST_F(Manager, FindsManyPathsAsFindDocumentFindsEach)
{
    manager.AddDocuments({Make("A", u"/t/a.wav"),
                          ManagedDocument::Create(&journal, "set", u"/t/b.wav", ManagedDocument::Type(), u"track=2")});
    // Holds an unresolved spelling, another letter case, an empty path, an unknown path and a
    // repeat, so hits and misses alternate.
    const std::vector<zvcore::UTF16String> paths = {u"/t/a.wav", u"/t/./x/../a.wav", u"/t/A.wav", u"/t/b.wav",
                                                    u"",         u"/t/none.wav",     u"/t/a.wav"};
    const DocumentList found = manager.FindDocuments(paths);
    // Results are matched to paths by position, so a miss must keep its place as a null entry; the
    // loop below indexes both lists.
    ASSERT_EQ(found.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(found[i], manager.FindDocument(paths[i])) << zvcore::UTF16to8(paths[i]);
    // Names the expected documents as well, since the comparison above would also pass if both
    // lookups were wrong in the same way.
    EXPECT_EQ(Names(found), (std::vector<std::string>{"A", "A", "none", "set", "none", "none", "A"}));
    EXPECT_TRUE(manager.FindDocuments({}).empty());
}

TEST_F(Manager, FindsByFileWithThePrivateSettingsRule)
{
    ManagedDocumentPtr plain = ManagedDocument::Create(&journal, "plain", u"/t/a.wav");
    ManagedDocumentPtr withSettings = ManagedDocument::Create(&journal, "set", u"/t/b.wav", ManagedDocument::Type(), u"track=2");
    manager.AddDocuments({plain, withSettings});
    struct Case { const char16_t* path; const char16_t* settings; const char* found; } cases[] = {
        {u"/t/a.wav", u"", "plain"},
        {u"/t/a.wav", u"track=1", "none"},  // asked with settings the document lacks
        {u"/t/b.wav", u"", "set"},          // asked without settings: any will do
        {u"/t/b.wav", u"track=2", "set"},
        {u"/t/b.wav", u"track=3", "none"},
        {u"/t/B.wav", u"", "none"},
        {u"", u"", "none"},                 // no path finds nothing
    };
    for (const Case& c : cases) {
        boost::intrusive_ptr<app::AssetSpecifier> specifier(new app::AssetSpecifier(c.path, hbe::PlioxHandlerID(), c.settings));
        EXPECT_EQ(NameOf(manager.FindDocument(specifier)), c.found) << zvcore::UTF16to8(c.path) << " " << zvcore::UTF16to8(c.settings);
    }
    // A typed null pointer selects the lookup by specifier rather than the one by path.
    EXPECT_FALSE(manager.FindDocument(boost::intrusive_ptr<app::AssetSpecifier>()));

    EXPECT_EQ(manager.FindDocumentFromUniqueID(withSettings->GetUniqueDocID()), withSettings);
    EXPECT_FALSE(manager.FindDocumentFromUniqueID(zvcore::utility::Guid::Create()));
    // A document recreated under the all-zero identifier is still not found by it.
    plain->SetUniqueDocID(zvcore::utility::Guid());
    EXPECT_FALSE(manager.FindDocumentFromUniqueID(zvcore::utility::Guid()));
}

TEST_F(Manager, ActivationRunsInOrderThroughTheTransport)
{
    ManagedDocumentPtr a = Make("A", u"/t/a.wav");
    ManagedDocumentPtr b = Make("B", u"/t/b.wav");
    manager.AddDocuments({a, b});
    scoped_connection willDeactivate = manager.GetWillDeactivateDocumentSignal().connect(
        [&](boost::intrusive_ptr<app::Document> d) { journal.push_back("will deactivate " + NameOf(d)); });
    // Also notes the most recently used document, which shows that the order of use is updated
    // before the signal goes out.
    scoped_connection changed = manager.GetActiveDocumentChangedSignal().connect(
        [&](boost::intrusive_ptr<app::Document> now, boost::intrusive_ptr<app::Document> before) {
            journal.push_back("changed " + NameOf(now) + " from " + NameOf(before) + ", most recent " +
                              NameOf(*manager.MRUDocumentRBegin()));
        });
    // Connected later, but in the high-priority group: it runs first.
    scoped_connection early = manager.GetActiveDocumentChangedSignal().connect(
        DocumentManager::kActiveDocumentSignalOrder_HighPriority,
        [&](boost::intrusive_ptr<app::Document> now, boost::intrusive_ptr<app::Document>) {
            journal.push_back("early " + NameOf(now));
        });

    manager.SetActiveDocument(a);
    // Nothing was active, so there are no deactivation lines. The player is made while the
    // transport has none, and is in place when the document is activated.
    EXPECT_EQ(journal, (Journal{"player for A (transport has none)", "activate A with player A", "early A",
                                "changed A from none, most recent A"}));
    EXPECT_EQ(manager.GetActiveDocument(), a);
    EXPECT_TRUE(a->IsActive());

    journal.clear();
    manager.SetActiveDocument(b);
    // A is stopped and announced while still active, and it still has its own player while it
    // deactivates. The transport is emptied before B's player is made, so the two never overlap
    // there.
    EXPECT_EQ(journal, (Journal{"clear context A", "stop A", "will deactivate A", "deactivate A with player A",
                                "player for B (transport has none)", "activate B with player B", "early B",
                                "changed B from A, most recent B"}));
    EXPECT_FALSE(a->IsActive());
    // The transport holds the very player that B handed out, not merely some player.
    EXPECT_EQ(app::Transport::Get().GetPlayer(), b->File().lastPlayer);

    // Activating the active document again does nothing.
    journal.clear();
    manager.SetActiveDocument(b);
    EXPECT_TRUE(journal.empty());

    // No document: deactivation only.
    manager.SetActiveDocument(nullptr);
    // Having no document does not enter the order of use, so B stays the most recent one.
    EXPECT_EQ(journal, (Journal{"clear context B", "stop B", "will deactivate B", "deactivate B with player B", "early none",
                                "changed none from B, most recent B"}));
    EXPECT_FALSE(app::Transport::Get().GetPlayer());
}

TEST_F(Manager, ABusySessionGetsNoPlayer)
{
    ManagedDocumentPtr session = Make("M", u"/t/m.hvsx", app::kMultitrackDocumentID);
    ManagedDocumentPtr wave = Make("W", u"/t/w.wav", app::kWaveDocumentID);
    session->busy = true;
    wave->busy = true; // only a session's business keeps the player away
    manager.AddDocuments({session, wave});
    manager.SetActiveDocument(session);
    // No "player for M" line: the busy session is not even asked for a player, but it is activated
    // all the same.
    EXPECT_EQ(journal, (Journal{"activate M with no player"}));
    EXPECT_FALSE(app::Transport::Get().GetPlayer());
    manager.SetActiveDocument(wave);
    EXPECT_EQ(app::Transport::Get().GetPlayer(), wave->File().lastPlayer);
    session->busy = false;
    // The other document was active in between, so this is a full activation and the busy state is
    // looked at again.
    manager.SetActiveDocument(session);
    EXPECT_EQ(app::Transport::Get().GetPlayer(), session->File().lastPlayer);
}

TEST_F(Manager, AnUnlistedDocumentIsNotActivated)
{
    ManagedDocumentPtr a = Make("A", u"/t/a.wav");
    manager.AddDocuments({a});
    manager.SetActiveDocument(a);
    int changes = 0;
    scoped_connection c = manager.GetActiveDocumentChangedSignal().connect(
        [&](boost::intrusive_ptr<app::Document>, boost::intrusive_ptr<app::Document>) { ++changes; });
    journal.clear();
    ManagedDocumentPtr stranger = Make("S", u"/t/s.wav");
    // The request is refused before anything is deactivated: A stays active, no signal fires and
    // the order of use is unchanged.
    manager.SetActiveDocument(stranger);
    EXPECT_EQ(manager.GetActiveDocument(), a);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Names(manager.MRUDocumentBegin(), manager.MRUDocumentEnd()), std::vector<std::string>{"A"});
    EXPECT_FALSE(stranger->IsActive());
}

TEST_F(Manager, RemovingTheActiveDocumentActivatesTheFirstListed)
{
    ManagedDocumentPtr a = Make("A", u"/t/a.wav");
    ManagedDocumentPtr b = Make("B", u"/t/b.wav");
    ManagedDocumentPtr c = Make("C", u"/t/c.wav");
    manager.AddDocuments({a, b, c});
    // Makes B more recently used than A, so that choosing by use and choosing by list position
    // would give different successors.
    manager.SetActiveDocument(b);
    manager.SetActiveDocument(c);
    std::vector<std::string> removed;
    scoped_connection r = manager.GetDocumentsRemovedSignal().connect([&](const DocumentList& d) {
        removed = Names(d);
        // Records the active document as the listeners see it: the successor is already in place
        // when the removal is announced.
        journal.push_back("removed, active " + NameOf(manager.GetActiveDocument()));
    });
    journal.clear();
    manager.RemoveDocument(c);
    // B was used more recently than A, but A is first in the list.
    EXPECT_EQ(manager.GetActiveDocument(), a);
    EXPECT_EQ(removed, std::vector<std::string>{"C"});
    // C is made ready for closing first, then stopped and deactivated with its own player; only
    // then does A get one. The removal signal comes last.
    EXPECT_EQ(journal, (Journal{"ready for close C", "clear context A", "clear context C", "stop C",
                                "deactivate C with player C",
                                "player for A (transport has none)", "activate A with player A", "removed, active A"}));
    EXPECT_EQ(Names(manager.DocumentBegin(), manager.DocumentEnd()), (std::vector<std::string>{"A", "B"}));
    // Being activated as the successor makes A the most recent, so it moves behind B.
    EXPECT_EQ(Names(manager.MRUDocumentBegin(), manager.MRUDocumentEnd()), (std::vector<std::string>{"B", "A"}));
    // A removed document has given up its undo history, even though the test still holds a
    // reference to it.
    EXPECT_FALSE(c->GetUndoer());
}

TEST_F(Manager, RemovingTheLastDocumentLeavesNoneActive)
{
    ManagedDocumentPtr a = Make("A", u"/t/a.wav");
    manager.AddDocuments({a});
    manager.SetActiveDocument(a);
    std::vector<std::string> changes;
    scoped_connection c = manager.GetActiveDocumentChangedSignal().connect(
        [&](boost::intrusive_ptr<app::Document> now, boost::intrusive_ptr<app::Document> before) {
            changes.push_back(NameOf(now) + " from " + NameOf(before));
        });
    // Naming the same document twice must not remove or announce it twice.
    manager.RemoveDocuments({a, a});
    EXPECT_EQ(changes, std::vector<std::string>{"none from A"});
    EXPECT_FALSE(manager.HasDocuments());
    EXPECT_EQ(manager.MRUDocumentBegin(), manager.MRUDocumentEnd());
}

TEST_F(Manager, RemovesInCloseOrderAndAnnouncesEvenNothing)
{
    ManagedDocumentPtr late = Make("late", u"/t/late.wav");
    ManagedDocumentPtr early = Make("early", u"/t/early.wav");
    // A lower number closes earlier. The document with 5 is both added and passed first, so only
    // sorting can put the one with 0 ahead.
    late->priorityForClose = 5;
    early->priorityForClose = 0;
    manager.AddDocuments({late, early});
    std::vector<std::vector<std::string>> announcements;
    scoped_connection r =
        manager.GetDocumentsRemovedSignal().connect([&](const DocumentList& d) { announcements.push_back(Names(d)); });
    // Documents that are not listed are skipped, and the signal still comes.
    manager.RemoveDocuments({Make("stranger", u"/t/s.wav")});
    manager.RemoveDocuments({late, early});
    // The first call removed nothing and still announced an empty list; the second announced both
    // in close order.
    EXPECT_EQ(announcements, (std::vector<std::vector<std::string>>{{}, {"early", "late"}}));
}

TEST_F(Manager, ADocumentClosingItselfLeavesBothLists)
{
    ManagedDocumentPtr a = Make("A", u"/t/a.wav");
    ManagedDocumentPtr b = Make("B", u"/t/b.wav");
    manager.AddDocuments({a, b});
    manager.SetActiveDocument(a);
    // The manager hears of this through the document's will-close signal and removes it as if
    // asked to itself.
    a->Close();
    EXPECT_EQ(Names(manager.DocumentBegin(), manager.DocumentEnd()), std::vector<std::string>{"B"});
    EXPECT_EQ(Names(manager.MRUDocumentBegin(), manager.MRUDocumentEnd()), std::vector<std::string>{"B"});
    // As with a removal through the manager, the first document still listed becomes active.
    EXPECT_EQ(manager.GetActiveDocument(), b);
    // Once out, its will-close signal no longer reaches the manager.
    std::vector<std::string> removed;
    scoped_connection r = manager.GetDocumentsRemovedSignal().connect([&](const DocumentList& d) { removed = Names(d); });
    a->Close();
    EXPECT_TRUE(removed.empty());
    // The manager's own connection is gone too, so a removed document does not call back into it.
    EXPECT_EQ(a->GetWillCloseSignal().num_slots(), 0u);
}

TEST_F(Manager, UniqueDocumentNamesWritePlainNumbers)
{
    // Titles leave out folder and extension, so /u/B_1.aif takes the name B_1.
    manager.AddDocuments({Make("B", u"/t/B.wav"), Make("B_1", u"/u/B_1.aif")});
    // B and B_1 are both taken, so the count goes on to 2; a free name such as C comes back
    // without a number.
    EXPECT_EQ(manager.GetUniqueDocName(u"B"), u"B_2");
    EXPECT_EQ(manager.GetUniqueDocName(u"C"), u"C");
    // Starts the next case with an empty list, as the documents above would take part in the
    // comparison.
    Clear();
    // Titles compare case-sensitively.
    manager.AddDocuments({Make("b", u"/t/b.wav")});
    EXPECT_EQ(manager.GetUniqueDocName(u"B"), u"B");
    EXPECT_EQ(manager.GetUniqueDocName(u"b"), u"b_1");
    // A document without an asset has no title to collide with.
    ManagedDocumentPtr bare = Make("bare", u"");
    // Taken away before the document is added, so the manager never sees a title for it.
    bare->asset = nullptr;
    manager.AddDocuments({bare});
    EXPECT_EQ(manager.GetUniqueDocName(u""), u"");
    // Ten taken: the count goes on past one digit.
    Clear();
    // Lists T for n = 0 and T_1 to T_10 for the rest, eleven documents, so the first free number
    // is 11.
    for (int n = 0; n <= 10; ++n)
        manager.AddDocuments({Make("T", u"/t/T" + (n ? u"_" + zvcore::AsciiToUTF16(std::to_string(n)) : u"") + u".wav")});
    EXPECT_EQ(manager.GetUniqueDocName(u"T"), u"T_11");
}

TEST_F(Manager, DisplayNamesGrowToThePathWhenTitlesAreShared)
{
    ManagedDocumentPtr a = Make("A", u"/t/song.wav");
    ManagedDocumentPtr b = Make("B", u"/u/song.aif");
    ManagedDocumentPtr c = Make("C", u"/t/other.wav");
    manager.AddDocuments({a, b, c});
    // The extensions differ, but the title "song" is shared, and that is what counts.
    EXPECT_FALSE(manager.IsDocumentDisplayNameUnique(a));
    EXPECT_TRUE(manager.IsDocumentDisplayNameUnique(c));
    // The shared title makes the manager fall back to the full path, although song.wav and
    // song.aif already differ as file names.
    EXPECT_EQ(manager.GetUniqueDisplayName(a, true), u"/t/song.wav");
    EXPECT_EQ(manager.GetUniqueDisplayName(c, true), u"other.wav");
    // With false the full path comes back even for a unique title.
    EXPECT_EQ(manager.GetUniqueDisplayName(c, false), u"/t/other.wav");
}

TEST_F(Manager, ExpandsOriginationChainsOnceEachInAddressOrder)
{
    ManagedDocumentPtr a = Make("A", u"/t/a.wav");
    ManagedDocumentPtr b = Make("B", u"/t/b.wav");
    ManagedDocumentPtr c = Make("C", u"/t/c.wav");
    ManagedDocumentPtr d = Make("D", u"/t/d.wav");
    // C was copied from B, B from A; A's origin is not open.
    c->SetOriginationDocID(b->GetUniqueDocID());
    b->SetOriginationDocID(a->GetUniqueDocID());
    // An identifier that no document has: the chain must end at A instead of failing.
    a->SetOriginationDocID(zvcore::utility::Guid::Create());
    manager.AddDocuments({a, b, c, d});
    // The result is ordered by address, which can differ from run to run, so the expected list has
    // to be sorted the same way.
    auto sorted = [](DocumentList list) {
        std::sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.get() < y.get(); });
        return list;
    };
    // A duplicate and a null entry, both of which must be gone from the result.
    DocumentList documents{c, c, nullptr};
    manager.ExpandDocuments(documents);
    // From C alone the chain adds B and then A; D is listed but belongs to no chain.
    EXPECT_EQ(documents, sorted({a, b, c}));
    documents = {d};
    manager.ExpandDocuments(documents);
    EXPECT_EQ(documents, DocumentList{d});

    // Two documents naming each other: the chain ends where it comes back.
    a->SetOriginationDocID(b->GetUniqueDocID());
    documents = {a};
    manager.ExpandDocuments(documents);
    EXPECT_EQ(documents, sorted({a, b}));
}

TEST_F(Manager, HostHooks)
{
    // Before the host says where session assets go there is no such folder.
    EXPECT_EQ(manager.GetSessionAssetFolderPath(), u"");
    manager.SetSessionGetAssetFolderPathCallback([] { return zvcore::UTF16String(u"/sessions/assets"); });
    EXPECT_EQ(manager.GetSessionAssetFolderPath(), u"/sessions/assets");

    ManagedDocumentPtr dummy = Make("dummy", u"/t/dummy.wav");
    manager.SetDummyDocument(dummy);
    EXPECT_EQ(manager.GetDummyDocument(), dummy);
    // The dummy can be fetched, but it does not count as an open document.
    EXPECT_FALSE(manager.HasDocument(dummy));
}

TEST_F(Manager, OpeningProgressTakesTheLastAnswerAndGoesOnWithoutListeners)
{
    app::OpeningDocumentsProgressSignal& progress = manager.GetOpeningDocumentsProgressSignal();
    // With nobody connected the answer is true, so opening goes on.
    EXPECT_TRUE(progress(-1, u"a.wav", 1, 2, nullptr));
    scoped_connection no = progress.connect([](int, const zvcore::UTF16String&, int, int, boost::intrusive_ptr<app::Document>) { return false; });
    EXPECT_FALSE(progress(-1, u"a.wav", 1, 2, nullptr));
    scoped_connection yes = progress.connect([](int, const zvcore::UTF16String&, int, int, boost::intrusive_ptr<app::Document>) { return true; });
    // Both listeners are asked in the order they connected, and the later one's true overrides the
    // earlier false.
    EXPECT_TRUE(progress(-1, u"a.wav", 1, 2, nullptr));
}

TEST_F(Manager, RemovalClearsContextsAndReferencesToTheDocument)
{
    ManagedDocumentPtr file = Make("file", u"/t/file.wav", app::kWaveDocumentID);
    ManagedDocumentPtr first = Make("first", u"/t/first.wav");
    ManagedDocumentPtr second = Make("second", u"/t/second.wav");
    boost::intrusive_ptr<doctest::ReferringDocument> session =
        doctest::ReferringDocument::Create(&journal, "session", u"/t/s.hvsx", app::kMultitrackDocumentID);
    boost::intrusive_ptr<doctest::ReferringDocument> layout =
        doctest::ReferringDocument::Create(&journal, "layout", u"/t/l.hvcd", app::kCDDocumentID);
    manager.AddDocuments({file, first, second, session, layout});
    session->AddReferencedDocument(file);
    layout->AddReferencedDocument(file);
    // A second reference, to a document that stays, shows that only the one to the removed
    // document is dropped.
    layout->AddReferencedDocument(first);
    // Both are shown in the context of the file.
    for (const ManagedDocumentPtr& shown : {first, second}) {
        boost::intrusive_ptr<app::ContextInfo> context(new app::ContextInfo());
        context->contextDocument = file.get();
        shown->SetContextInfo(context);
    }

    auto referrers = [&](bool multitrackOnly) { return manager.FindDocumentReferrers(file, multitrackOnly); };
    // Referrers come in the order their documents were added; the multitrack flag leaves out the
    // layout.
    EXPECT_EQ(referrers(false), (std::vector<app::DocumentReferrer*>{session.get(), layout.get()}));
    EXPECT_EQ(referrers(true), std::vector<app::DocumentReferrer*>{session.get()});

    // Drops what the preparation wrote, so that only the steps of the removal are compared.
    journal.clear();
    manager.RemoveDocument(file);
    // Every context that names the removed document goes, not only the first.
    EXPECT_FALSE(first->GetContextInfo());
    EXPECT_FALSE(second->GetContextInfo());
    // Contexts are cleared before the document is made ready for closing. It was not active, so
    // there are no stop or deactivate lines.
    EXPECT_EQ(journal, (Journal{"clear context first", "clear context second", "ready for close file"}));
    EXPECT_FALSE(session->ReferencesDocument(file));
    EXPECT_EQ(layout->GetReferencedDocuments(), DocumentList{first});
    EXPECT_TRUE(manager.FindDocumentReferrers(file, false).empty());
}

TEST_F(Manager, SessionsReferencingAllAudioFilesTurnDirtyWhenAudioComesOrGoes)
{
    ManagedDocumentPtr session = Make("session", u"/t/s.hvsx", app::kMultitrackDocumentID);
    ManagedDocumentPtr other = Make("other", u"/t/o.xyz");
    manager.AddDocuments({session, other});
    bool dirtyWhenAnnounced = false;
    // Reads the state inside the signal: the session must be dirty by the time listeners hear of
    // the change, not just after the call.
    auto note = [&](const DocumentList&) { dirtyWhenAnnounced = session->IsDirty(app::Document::kDirtyState_Any); };
    scoped_connection added = manager.GetDocumentsAddedSignal().connect(note);
    scoped_connection removed = manager.GetDocumentsRemovedSignal().connect(note);

    // Off (not stored): untouched.
    ManagedDocumentPtr wave = Make("wave", u"/t/w.wav", app::kWaveDocumentID);
    manager.AddDocuments({wave});
    manager.RemoveDocument(wave);
    // A preference that was never stored counts as off.
    EXPECT_FALSE(session->IsDirty(app::Document::kDirtyState_Any));

    ASSERT_TRUE(Settings::Get().SetValue(app::kSection_RootPrefsMultitrack, zvcore::UTF16String(u"ReferenceAllOpenAudioFiles"),
                                         true, nullptr, Settings::ApplicationSettingsFile));
    // Neither audio nor video: untouched.
    manager.AddDocuments({Make("layout", u"/t/l.hvcd", app::kCDDocumentID)});
    EXPECT_FALSE(dirtyWhenAnnounced);
    struct Case { const char* what; zvcore::utility::Guid type; bool adding; } cases[] = {
        {"adding a waveform document", app::kWaveDocumentID, true},
        {"adding a video document", app::kVideoDocumentID, true},
        {"removing a waveform document", app::kWaveDocumentID, false},
        {"removing a video document", app::kVideoDocumentID, false},
    };
    for (const Case& c : cases) {
        ManagedDocumentPtr media = Make(c.what, u"/t/media.mov", c.type);
        // For the removing cases the document has to be listed before the save below, or its own
        // arrival would be what makes the session dirty.
        if (!c.adding)
            manager.AddDocuments({media});
        // Clears the dirt from the previous round, so each case starts from a clean session.
        ASSERT_TRUE(session->SaveAsCompletion(zvcore::filesupport::File(u"/t/s.hvsx")));
        ASSERT_FALSE(session->IsDirty(app::Document::kDirtyState_Any));
        // Reset after the save, because earlier signals may have left it true.
        dirtyWhenAnnounced = false;
        if (c.adding)
            manager.AddDocuments({media});
        else
            manager.RemoveDocument(media);
        EXPECT_TRUE(dirtyWhenAnnounced) << c.what;
        // This document is not a session, so audio coming or going does not touch it.
        EXPECT_FALSE(other->IsDirty(app::Document::kDirtyState_Any)) << c.what;
        // All rounds use the same path, so the document must go before the next one is added.
        // After a removing case it is no longer listed and the call just skips it.
        manager.RemoveDocument(media);
    }
}

TEST_F(Manager, TimeSettingsAreTheDefaultsWithoutAnActiveDocument)
{
    zvcore::UTF16String text;
    manager.GetTimeString(text, 72000, false);
    // 72000 samples at the default rate are 72000 / 48000 = 1.5 seconds.
    EXPECT_EQ(text, u"0:01.500"); // 48000 Hz, minutes and seconds
    app::Document::TimecodeFormat format{};
    int fps = 0, custom = 0;
    manager.GetTimeInfo(format, fps, custom);
    EXPECT_EQ(format, zvmediatypes::utility::kTimecodeFormat_Decimal);
    EXPECT_EQ(fps, 30);
    EXPECT_EQ(custom, 12);
    EXPECT_EQ(manager.GetCustomFramerate(), 12);

    // Without a document the defaults change.
    manager.SetTimeInfo(zvmediatypes::utility::kTimecodeFormat_Samples, 25, 40);
    app::GetDefaultTimeInfo(format, fps, custom);
    EXPECT_EQ(format, zvmediatypes::utility::kTimecodeFormat_Samples);
    EXPECT_EQ(fps, 25);
    EXPECT_EQ(custom, 40);
    manager.GetTimeString(text, 72000, false);
    // In the samples format the count is written as it is, with no sample rate involved.
    EXPECT_EQ(text, u"72000");

    // With one, its settings and its sample rate; the defaults stay.
    ManagedDocumentPtr document = Make("D", u"/t/d.wav");
    document->File().sampleRate = 44100;
    // Lets the document keep the settings given next instead of the defaults changed above.
    document->SetFollowTimeDefaults(false);
    document->SetTimeInfo(zvmediatypes::utility::kTimecodeFormat_Seconds, 30, 12);
    manager.AddDocuments({document});
    manager.SetActiveDocument(document);
    manager.GetTimeString(text, 88200, false);
    // 88200 samples at the document's own rate are 88200 / 44100 = 2 seconds; at 48000 Hz they
    // would be about 1.84.
    EXPECT_EQ(text, u"2.000");
    // The same call as before, but with a document active it changes that document.
    manager.SetTimeInfo(zvmediatypes::utility::kTimecodeFormat_Decimal, 24, 12);
    document->GetTimeInfo(format, fps, custom);
    EXPECT_EQ(fps, 24);
    // The document was given 12, while the default keeps the 40 stored earlier.
    EXPECT_EQ(app::GetDefaultCustomFramerate(), 40);
}

TEST_F(Manager, TimePreferenceChangesAreAnnouncedOnlyWithoutAnActiveDocument)
{
    int announced = 0;
    scoped_connection c = manager.GetNullDocumentTimeInfoChangedSignal().connect([&] { ++announced; });
    // Writes to the store directly, not through the manager, which has to notice the change by
    // itself.
    ASSERT_TRUE(Settings::Get().SetValue(app::kSection_RootPrefsTime, zvcore::UTF16String(u"CurrentFPS"), 25, nullptr,
                                         Settings::ApplicationSettingsFile));
    EXPECT_EQ(announced, 1);
    // The four values of a change reach the listeners as one.
    manager.SetTimeAndBeatInfo(zvmediatypes::utility::kTimecodeFormat_BarsBeats, 30, 12, zvmediatypes::utility::BeatInfo());
    EXPECT_EQ(announced, 2);

    ManagedDocumentPtr document = Make("D", u"/t/d.wav");
    manager.AddDocuments({document});
    manager.SetActiveDocument(document);
    ASSERT_TRUE(Settings::Get().SetValue(app::kSection_RootPrefsTime, zvcore::UTF16String(u"CurrentFPS"), 24, nullptr,
                                         Settings::ApplicationSettingsFile));
    // An active document has its own time settings, so a changed default is not announced and the
    // count stays at 2.
    EXPECT_EQ(announced, 2);
    manager.SetActiveDocument(nullptr);
    manager.OnTimePrefsChanged();
    // Clearing the active document and calling the handler directly add one announcement between
    // them.
    EXPECT_EQ(announced, 3);
}

} // namespace
