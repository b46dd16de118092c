// What a session keeps for crash recovery and saving, and its session properties.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Document/DocumentManager.h"
#include "MultitrackDocumentTestAccess.h"
#include "Recovery/CrashRecoveryManager.h"
#include "SessionTestSupport.h"
#include "TempFolders.h"
#include "zvcore/proplist/PropList.h"

namespace {

using sessiontest::SessionPtr;

// Records what a listener hears from repeated, unchanged and empty values, then lets a second
// listener set the key again from inside the signal.
TEST(SessionProperties, SetNotifiesEvenWithTheStoredValueAndGetLeavesMissingKeysAlone)
{
    const SessionPtr session = sessiontest::NewSession();
    std::vector<std::pair<std::string, std::string>> heard;
    const boost::signals2::scoped_connection connection = session->RegisterSessionPropertyChangedCallback(
        [&heard](const std::string& key, const std::string& value) { heard.emplace_back(key, value); });
    // Three calls give three notices in the order of the calls, the second of them although the
    // stored value did not change.
    session->SetProperty("Mood", "calm");
    session->SetProperty("Mood", "calm");
    // An empty value is stored like any other and does not remove the key, which is why the lookup
    // below succeeds and gives an empty string.
    session->SetProperty("Mood", "");
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, std::string>>{{"Mood", "calm"}, {"Mood", "calm"}, {"Mood", ""}}));

    std::string value = "untouched";
    EXPECT_TRUE(session->GetProperty("Mood", value));
    EXPECT_EQ(value, "");
    // Refilled with a marker, because the lookup before has emptied it; only then can an untouched
    // output be told from one that was cleared.
    value = "untouched";
    EXPECT_FALSE(session->GetProperty("Other", value));
    EXPECT_EQ(value, "untouched");

    // A slot that sets the key again sees its own value, not a dangling one.
    const boost::signals2::scoped_connection again = session->RegisterSessionPropertyChangedCallback(
        [&session](const std::string& key, const std::string& value) {
            // This condition ends the recursion: setting "first" leads to a nested call with
            // "second", for which the slot does nothing.
            if (value == "first")
                session->SetProperty(key, "second");
        });
    session->SetProperty("Mood", "first");
    ASSERT_TRUE(session->GetProperty("Mood", value));
    EXPECT_EQ(value, "second");
    session->SetDocumentReadyForClose();
}

} // namespace

namespace {

using zvcore::proplist::PropList;

// Takes the narrow form of the path as UTF-8, since the library works with UTF-16 strings.
std::u16string U16(const std::filesystem::path& path) { return zvcore::UTF8to16(path.string()); }

// The sessions' records go to a recovery folder of the test's own; the original session lives in
// a folder of its own too, so that a record moving another session's folders is seen.
class SessionRecovery : public ::testing::Test {
protected:
    // The folders are made before the recovery manager is pointed at them, and the auto-save copy
    // is put inside the records folder, because its place decides whether a session may take it
    // over and delete it.
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        std::filesystem::create_directories(recovery_ / "records");
        std::filesystem::create_directories(home_ / "Project");
        app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir(U16(recovery_ / "records")));
        autoSave_ = recovery_ / "records" / "Mix-autosave.hvsx";
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement.
        std::ofstream(autoSave_) << "copy";
    }
    // Closes the sessions first, while the recovery manager still knows its folder, as closing may
    // delete an auto-save copy there.
    void TearDown() override
    {
        for (const SessionPtr& session : opened_)
            session->SetDocumentReadyForClose();
        app::DocumentManager& manager = app::DocumentManager::Get();
        // The list is copied from the manager before the call, so that the removal does not walk a
        // range it is changing.
        manager.RemoveDocuments(app::DocumentManager::DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
        // Points the shared manager away from the test's folder, which belongs to `root_` and goes
        // with the fixture.
        app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir());
    }

    // Closes a session in the middle of a test and drops it from the list, so that TearDown does
    // not close it a second time.
    void Close(const SessionPtr& session)
    {
        session->SetDocumentReadyForClose();
        std::erase(opened_, session);
    }
    // The path only names the session: Project/Song.hvsx, for one, is opened this way without ever
    // being written. The fixture keeps a reference, so every session opened here stays alive until
    // it is closed or the test ends.
    SessionPtr Open(const std::filesystem::path& path)
    {
        SessionPtr session = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(U16(path)), 48000,
                                                                zvmediatypes::CreateStereoChannelLayout(), false);
        opened_.push_back(session);
        return session;
    }
    /// The record of a dirty session saved as Project/Song.hvsx, auto-saved to the copy.
    PropList DirtyRecord()
    {
        // The original stays open while its record is used. It is not added to the document
        // manager, unlike the sessions with which some rows below claim an auto-save file.
        const SessionPtr original = Open(home_ / "Project" / "Song.hvsx");
        original->SetAutoSaveFile(zvcore::filesupport::File(U16(autoSave_)));
        original->SetOriginalFilePath(u"/music/Song.hvsx");
        original->SetDocumentExplicitlyDirty();
        // Every call makes a new original, so this holds the identifier belonging to the latest
        // record only.
        originalID_ = original->GetUniqueDocID();
        PropList list;
        app::MultitrackDocumentTestAccess::SerializeOut(*original, list);
        return list;
    }
    /// What a recovered session shows of a record.
    struct Seen {
        // Holds values and not references, so that a look taken before the recovery can be
        // compared with one taken after it.
        zvcore::utility::Guid id;
        zvcore::UTF16String autoSave, path, original;
        bool dirty;
        zvcore::UTF16String mergedFolder;
    };
    static Seen Look(const app::MultitrackDocument& session)
    {
        return {session.GetUniqueDocID(), session.GetAutoSaveFile().FullPath(),
                session.GetMultitrackAsset()->GetAssetSpecifier()->GetPath(), session.GetOriginalFilePath(),
                session.IsDirty(app::Document::kDirtyState_Any), session.GetMergedFilesDir().FullPath()};
    }

    // Declared first because the two paths below are built from it; members are initialised in the
    // order of their declaration.
    hvtest::TempDir root_;
    std::filesystem::path recovery_ = root_ / "recovery";
    std::filesystem::path home_ = root_ / "home";
    std::filesystem::path autoSave_;
    zvcore::utility::Guid originalID_;
    std::vector<SessionPtr> opened_;
};

// Writes the record of one session, reads it into another, and compares each restored value. It
// then closes sessions to see which auto-save files are deleted.
TEST_F(SessionRecovery, ARecordOfADirtySessionComesBackWhole)
{
    const PropList list = DirtyRecord();
    std::vector<std::string> keys;
    list.GetPropertyNames(keys);
    // The comparison is of ordered lists, so it pins the order in which the keys are written as
    // well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"UniqueID", "AutoSaveFile", "DirtyState", "AssetSpecifierPath",
                                              "OriginalFilePath"}));
    int64_t dirty = 0;
    // The dirty state is stored as an integer. The kind matters: a record holding a bool here is
    // turned down in the next test.
    EXPECT_TRUE(list.GetValue("DirtyState", dirty));
    EXPECT_EQ(dirty, 1);

    // Opened from its auto-save copy, as recovery does.
    const SessionPtr recovered = Open(autoSave_);
    // Until this call the session goes by the path of the copy; afterwards it bears the path of
    // the original, Project/Song.hvsx.
    recovered->SerializeInAfterRecoveryFromCrash(list);
    const Seen seen = Look(*recovered);
    EXPECT_EQ(seen.id, originalID_);
    EXPECT_EQ(seen.autoSave, U16(autoSave_));
    EXPECT_TRUE(seen.dirty);
    EXPECT_EQ(seen.path, U16(home_ / "Project" / "Song.hvsx"));
    EXPECT_EQ(seen.original, u"/music/Song.hvsx");
    // The folder follows the restored path: it lies beside Song.hvsx and no longer depends on
    // where the copy was opened from.
    EXPECT_EQ(seen.mergedFolder, U16(home_ / "Project" / "Merged Files"));

    // Closing deletes the auto-save copy inside the recovery folder.
    Close(recovered);
    EXPECT_FALSE(std::filesystem::exists(autoSave_));

    // One set from elsewhere, outside it, stays.
    const std::filesystem::path outside = home_ / "Project" / "mine.hvsx";
    std::ofstream(outside) << "mine";
    const SessionPtr other = Open(home_ / "Project" / "Other.hvsx");
    // Set directly and not through a record, so the session does take this file. What keeps it on
    // disk is the check made when closing.
    other->SetAutoSaveFile(zvcore::filesupport::File(U16(outside)));
    Close(other);
    EXPECT_TRUE(std::filesystem::exists(outside));
}

// Spoils one thing per row in an otherwise whole record and checks which parts the session
// accepts. Whatever is refused must keep the value from before, and closing the session must leave
// the files of others in place.
TEST_F(SessionRecovery, PartialDamagedAndUnsafeRecords)
{
    const std::filesystem::path victim = home_ / "notes.txt";
    std::ofstream(victim) << "keep me";
    std::filesystem::create_directories(root_ / "elsewhere");
    // A path through this link reads as if it were inside the records folder but leads to
    // `elsewhere`, so comparing the text of paths is not enough to tell.
    std::filesystem::create_symlink(root_ / "elsewhere", recovery_ / "records" / "link");
    std::ofstream(root_ / "elsewhere" / "x.hvsx") << "keep me too";
    const std::filesystem::path other = recovery_ / "records" / "Other-autosave.hvsx";
    std::ofstream(other) << "copy";

    // How much of a record is taken over. A missing value or one of the wrong kind refuses the
    // whole record except for the folders, which need only the specifier; without the specifier
    // nothing changes. A value that is there but unusable, such as an empty identifier or an
    // auto-save file out of bounds, costs only itself.
    enum Expect { kNothing, kFoldersOnly, kAllButID, kAllButAutoSave, kAll };
    struct Row {
        const char* what;
        std::function<void(PropList&)> change;
        Expect expect;
    };
    // The row with `..` climbs from records over recovery to the root and down again, so
    // recovery/records/../../home/notes.txt is the very file `victim` names. The last two rows use
    // a file that does lie in the recovery folder and is refused only because another open session
    // has a claim to it.
    const Row rows[] = {
        {"the whole record", [](PropList&) {}, kAll},
        {"no auto-save file", [](PropList& list) { list.RemoveValue("AutoSaveFile"); }, kFoldersOnly},
        {"no identifier", [](PropList& list) { list.RemoveValue("UniqueID"); }, kFoldersOnly},
        {"a dirty state of another kind", [](PropList& list) { list.SetValue("DirtyState", true); }, kFoldersOnly},
        {"no original path", [](PropList& list) { list.RemoveValue("OriginalFilePath"); }, kFoldersOnly},
        {"no specifier", [](PropList& list) { list.RemoveValue("AssetSpecifierPath"); }, kNothing},
        {"an empty identifier", [](PropList& list) { list.SetValue("UniqueID", std::u16string()); }, kAllButID},
        {"an auto-save file outside the recovery folder",
         [&](PropList& list) { list.SetValue("AutoSaveFile", U16(victim)); }, kAllButAutoSave},
        {"an auto-save path leading out through ..",
         [&](PropList& list) { list.SetValue("AutoSaveFile", U16(recovery_ / "records" / ".." / ".." / "home" / "notes.txt")); },
         kAllButAutoSave},
        {"an auto-save path leading out through a link",
         [&](PropList& list) { list.SetValue("AutoSaveFile", U16(recovery_ / "records" / "link" / "x.hvsx")); },
         kAllButAutoSave},
        {"a relative auto-save path",
         [&](PropList& list) { list.SetValue("AutoSaveFile", std::u16string(u"notes.txt")); }, kAllButAutoSave},
        {"an auto-save file another session opened",
         [&](PropList& list) {
             // This session has the file as its own document path, and it must be in the manager
             // to count as open.
             app::DocumentManager::Get().AddDocuments({Open(other)});
             list.SetValue("AutoSaveFile", U16(other));
         },
         kAllButAutoSave},
        {"an auto-save file another session auto-saves to",
         [&](PropList& list) {
             // Here the session's own path is a different one; the claim comes only from its
             // auto-save setting.
             const SessionPtr session = Open(home_ / "Third.hvsx");
             session->SetAutoSaveFile(zvcore::filesupport::File(U16(other)));
             app::DocumentManager::Get().AddDocuments({session});
             list.SetValue("AutoSaveFile", U16(other));
         },
         kAllButAutoSave},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Written anew for each row, so that the check at the end of the row starts from a file
        // that is there.
        std::ofstream(other) << "copy";
        PropList list = DirtyRecord();
        // Changed before the recovered session is opened, so the sessions some rows add are
        // already in the manager when the record is read.
        row.change(list);
        const SessionPtr recovered = Open(recovery_ / "records" / "Recovered.hvsx");
        // A recognisable earlier value: when the record's auto-save file is refused, this one must
        // still be set, neither emptied nor replaced.
        const zvcore::filesupport::File previousAutoSave(U16(recovery_ / "records" / "previous.hvsx"));
        recovered->SetAutoSaveFile(previousAutoSave);
        const Seen before = Look(*recovered);
        recovered->SerializeInAfterRecoveryFromCrash(list);
        const Seen seen = Look(*recovered);
        // True for the three outcomes in which the record as a whole is accepted, even if a single
        // value of it was not.
        const bool restored = row.expect != kNothing && row.expect != kFoldersOnly;
        // The one value that also changes for a refused record, as long as its specifier is there.
        // That is why it is compared with `kNothing` and not with `restored`.
        EXPECT_EQ(seen.mergedFolder, row.expect == kNothing ? before.mergedFolder
                                                            : U16(home_ / "Project" / "Merged Files"));
        EXPECT_EQ(seen.id, restored && row.expect != kAllButID ? originalID_ : before.id);
        EXPECT_EQ(seen.autoSave, restored && row.expect != kAllButAutoSave ? U16(autoSave_) : before.autoSave);
        // A session whose record was refused stays clean, even if its folders were moved.
        EXPECT_EQ(seen.dirty, restored);
        EXPECT_EQ(seen.path, restored ? U16(home_ / "Project" / "Song.hvsx") : before.path);
        EXPECT_EQ(seen.original, restored ? u"/music/Song.hvsx" : before.original);
        // Closing never deletes a file outside the recovery folder, nor one another session uses.
        Close(recovered);
        EXPECT_TRUE(std::filesystem::exists(victim));
        EXPECT_TRUE(std::filesystem::exists(root_ / "elsewhere" / "x.hvsx"));
        EXPECT_TRUE(std::filesystem::exists(other));
        app::DocumentManager& manager = app::DocumentManager::Get();
        // Empties the manager so that a session added by this row does not claim files in the next
        // one.
        manager.RemoveDocuments(app::DocumentManager::DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
        // An accepted auto-save file was deleted when the session closed. The next record names
        // the same file, so it is put back.
        if (!std::filesystem::exists(autoSave_))
            std::ofstream(autoSave_) << "copy";
    }
}

// Tries three paths that lead to no usable folder. In each case the session must keep its merged
// files folder, and no folder may be made on the way.
TEST_F(SessionRecovery, ARecoveredPathMovesTheFoldersOnlyIntoAFolderThatIsThere)
{
    const std::u16string paths[] = {
        U16(home_ / "Missing" / "Song.hvsx"), // its folder is not there, and is not made
        u"Relative/Song.hvsx",
        u"",
    };
    for (const std::u16string& path : paths) {
        SCOPED_TRACE(zvcore::UTF16to8(path));
        PropList list = DirtyRecord();
        // The path sits one level down, in the specifier's own list, so the record keeps its
        // specifier and only the path inside it changes.
        list.GetSubList("AssetSpecifierPath")->SetValue("Path", path);
        // Without this value the record is refused except for its folders, which leaves the folder
        // as the only thing that could change.
        list.RemoveValue("AutoSaveFile");
        const SessionPtr recovered = Open(recovery_ / "records" / "Recovered.hvsx");
        const zvcore::UTF16String before = recovered->GetMergedFilesDir().FullPath();
        recovered->SerializeInAfterRecoveryFromCrash(list);
        EXPECT_EQ(recovered->GetMergedFilesDir().FullPath(), before);
    }
    EXPECT_FALSE(std::filesystem::exists(home_ / "Missing"));
    // A relative path would be taken from the working directory of the process, so that is where
    // this looks.
    EXPECT_FALSE(std::filesystem::exists("Relative"));
}

// Covers what the session does around saving: a plain save empties the list of conformed
// documents, and completing a save under a new name renews the format description and moves the
// folders. Both leave the session clean.
TEST_F(SessionRecovery, SavingForgetsConformedCopiesAndSaveAsMovesTheFolders)
{
    const SessionPtr session = Open(home_ / "Project" / "Song.hvsx");
    // A null entry will do, since only the number of entries is looked at.
    app::MultitrackDocumentTestAccess::AddConformedDocument(*session, nullptr);
    session->SetDocumentExplicitlyDirty();
    session->Save();
    EXPECT_EQ(app::MultitrackDocumentTestAccess::ConformedDocumentCount(*session), 0u);
    EXPECT_FALSE(session->IsDirty(app::Document::kDirtyState_Any));

    // Kept from the new session and then overwritten, so that finding it again shows that the
    // completion set it, and not that it was never touched.
    const zvcore::UTF16String fresh = session->GetMultitrackAsset()->GetFormatDescription();
    session->GetMultitrackAsset()->SetFormatDescription(u"Another Format");
    // Made beforehand, so the session's new path lies in a folder that exists.
    std::filesystem::create_directories(home_ / "Saved As");
    session->SetDocumentExplicitlyDirty();
    // Only the completion step is called, with the path the session is to have from now on; the
    // merged files folder is then expected beside that file.
    EXPECT_TRUE(session->SaveAsCompletion(zvcore::filesupport::File(U16(home_ / "Saved As" / "Take 2.hvsx"))));
    EXPECT_EQ(session->GetMultitrackAsset()->GetFormatDescription(), fresh);
    EXPECT_FALSE(session->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_EQ(session->GetMergedFilesDir().FullPath(), U16(home_ / "Saved As" / "Merged Files"));
}

} // namespace
