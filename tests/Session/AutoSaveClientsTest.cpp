// The two auto-save clients of multitrack sessions: their settings, the names of copies and
// backups, where backups go and which of them the pruning deletes.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Constants/ModuleConstants.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/Document.h"
#include "Preferences/ApplicationSettings.h"
#include "hbe/AudioFormat.h"
#include "zvplayer/Player.h"
#include "Session/CrashRecoveryClient.h"
#include "Session/MultitrackBackupClient.h"
#include "TempFolders.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace {

namespace fs = std::filesystem;
namespace pt = boost::posix_time;
using app::CrashRecoveryClient;
using app::MultitrackBackupClient;
using Settings = app::ApplicationSettings;
using zvcore::UTF16String;
using zvcore::filesupport::Dir;
using zvcore::filesupport::File;

class PathAsset : public app::Asset {
public:
    explicit PathAsset(const std::string& path)
    {
        // An empty path leaves the specifier unset, which is how a session that was never saved to
        // disk is modelled. Passing the empty string on would give the asset a specifier that
        // names nothing.
        if (!path.empty())
            SetAssetSpecifier(new app::AssetSpecifier(zvcore::UTF8to16(path)));
    }
    const zvcore::utility::Guid& GetType() const override { return type_; }
    int64_t GetDuration() const override { return 0; }
    void GetAudioFormat(hbe::AudioFormat&) const override {}
    boost::intrusive_ptr<zvplayer::Player> CreatePlayer() override { return nullptr; }

private:
    zvcore::utility::Guid type_;
};

/// A document whose asset names a session file (or none).
class PathDocument : public app::Document {
public:
    // The document shares ownership of the asset through the intrusive pointer, so GetAsset hands
    // out the same object for as long as the document lives.
    explicit PathDocument(const std::string& path) : Document(u"PathDocument", kDocumentCreation_None), asset_(new PathAsset(path)) {}
    const zvcore::utility::Guid& GetType() const override { return type_; }
    boost::intrusive_ptr<app::Asset> GetAsset() override { return asset_; }
    int64_t GetDuration() const override { return 0; }

private:
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList&) const override {}
    zvcore::utility::Guid type_;
    boost::intrusive_ptr<app::Asset> asset_;
};

// Runs the settings against isolated folders, so a value that one test sets does not reach the
// next. Everything a test writes goes below root.
class AutoSaveClients : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        // The base class comes first because the settings and TempFolder below depend on the
        // folders it isolates. TearDown runs in the opposite order, closing the settings before
        // the folders go.
        IsolatedFolders::SetUp();
        ASSERT_TRUE(Settings::Get().Initialize(false, Settings::ApplicationSettingsFile, nullptr));
        root = TempFolder() / "clients";
        fs::create_directories(root);
    }
    void TearDown() override
    {
        Settings::Get().Terminate(Settings::ApplicationSettingsFile, false);
        IsolatedFolders::TearDown();
    }
    // Callers spell out T because the stored type matters: the auto-save interval is a double, the
    // backup interval an int. The ASSERT inside returns from this helper only, so the test itself
    // carries on after a failed write.
    template <class T>
    static void Set(const UTF16String& key, const T& value)
    {
        ASSERT_TRUE(Settings::Get().SetValue<T>(app::kSection_RootPrefsMultitrack, key, value, nullptr,
                                                Settings::ApplicationSettingsFile));
    }
    // Creates missing parent folders too. The stream is a temporary, closed at the end of its
    // statement, so the file is complete on disk when the helper returns.
    static void Touch(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    // Lists a single level, subfolders included, and throws if the folder does not exist. A set is
    // used because directory iteration has no defined order.
    static std::set<std::string> Names(const fs::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    /// `count` backups of `title`, a minute apart from 10:00 on 5 March 2024; their names, oldest first.
    static std::vector<std::string> MakeBackups(const fs::path& folder, const std::string& title, int count)
    {
        std::vector<std::string> names;
        const pt::ptime start(boost::gregorian::date(2024, 3, 5), pt::hours(10));
        for (int i = 0; i < count; ++i) {
            // Odd backups get a quarter of a second on top, so both name forms occur in one
            // folder. For "Mix", i = 0 gives Mix_20240305T100000.hvsx and i = 1 gives
            // Mix_20240305T100100.250000.hvsx, and pruning has to order the two forms together.
            const std::string name = zvcore::UTF16to8(
                MultitrackBackupClient::BackupFileName(zvcore::UTF8to16(title), start + pt::minutes(i) + pt::microseconds(i % 2 ? 250000 : 0)));
            Touch(folder / name);
            names.push_back(name);
        }
        return names;
    }
    static Dir DirOf(const fs::path& path) { return Dir(zvcore::UTF8to16(path.string())); }

    fs::path root;
};

TEST_F(AutoSaveClients, IntervalsComeFromTheSettingsOnEveryCall)
{
    CrashRecoveryClient copies;
    MultitrackBackupClient backups;
    // With nothing set by the test the defaults apply: ten minutes for the copies and three for
    // the backups, both in milliseconds.
    EXPECT_EQ(copies.GetInterval(), 600000);
    EXPECT_EQ(backups.GetInterval(), 180000);
    EXPECT_TRUE(copies.IsEnabled());
    EXPECT_TRUE(backups.IsEnabled());
    // This setting is in minutes and may be fractional: 0.5 * 60000 = 30000 and 0.02 * 60000 =
    // 1200. The same client object is asked after each change, so a value cached at construction
    // would fail here.
    const std::pair<double, int> minutes[] = {{0.5, 30000}, {10.0, 600000}, {0.02, 1200}};
    for (const auto& [setting, ms] : minutes) {
        Set<double>(app::kPref_Multitrack_AutoSaveInterval, setting);
        EXPECT_EQ(copies.GetInterval(), ms) << setting;
    }
    // Unlike the auto-save interval, this one is stored in milliseconds already, so 5000 comes
    // back unscaled.
    Set<int>(app::kPref_Multitrack_BackupInterval, 5000);
    EXPECT_EQ(backups.GetInterval(), 5000);
    Set<bool>(app::kPref_Multitrack_AutoSaveEnabled, false);
    Set<bool>(app::kPref_Multitrack_BackupEnabled, false);
    EXPECT_FALSE(copies.IsEnabled());
    EXPECT_FALSE(backups.IsEnabled());
    EXPECT_STREQ(copies.GetName(), "CrashRecovery");
    EXPECT_STREQ(backups.GetName(), "MultitrackBackup");
    // The copies run on their interval whether or not the session changed, while the backups wait
    // for a change of the dirty state.
    EXPECT_FALSE(copies.IsDirtyStateDriven());
    EXPECT_TRUE(backups.IsDirtyStateDriven());
}

// Writing and reading a name must be exact inverses, because pruning deletes whatever parses as a
// backup. The rejected names therefore include near misses: hour 25, month 13, a fraction of two
// digits instead of six, a different case in the title, and ".000000", which the writer never
// produces since it leaves a zero fraction out.
TEST_F(AutoSaveClients, CopyAndBackupNames)
{
    EXPECT_EQ(CrashRecoveryClient::CopyFileName(u"Song"), u"~Song_AutoSaved.hvsx");
    const pt::ptime at(boost::gregorian::date(2024, 3, 5), pt::hours(14) + pt::minutes(3) + pt::seconds(7));
    EXPECT_EQ(MultitrackBackupClient::BackupFileName(u"Song", at + pt::microseconds(250000)),
              u"Song_20240305T140307.250000.hvsx");
    EXPECT_EQ(MultitrackBackupClient::BackupFileName(u"Song", at), u"Song_20240305T140307.hvsx");
    // Without the fraction, two backups made within one second would read back as equally old.
    EXPECT_EQ(MultitrackBackupClient::BackupTimeStamp(u"Song_20240305T140307.250000.hvsx", u"Song"),
              at + pt::microseconds(250000));
    EXPECT_EQ(MultitrackBackupClient::BackupTimeStamp(u"Song_20240305T140307.hvsx", u"Song"), at);
    // Names that are not backups of Song.
    for (const char16_t* name : {u"Song_v2_20240305T140307.hvsx", u"Song.hvsx", u"Song_20240305T140307.wav",
                                 u"Song_20240305T140307.000000.hvsx", u"Song_20240305T250307.hvsx",
                                 u"Song_20241305T140307.hvsx", u"Song_20240305T140307.25.hvsx", u"Song_2024030XT140307.hvsx",
                                 u"song_20240305T140307.hvsx", u"Song_.hvsx"})
        EXPECT_FALSE(MultitrackBackupClient::BackupTimeStamp(name, u"Song")) << zvcore::UTF16to8(name);
}

TEST_F(AutoSaveClients, PruningKeepsTheNewestRevisionsOfOneSessionOnly)
{
    const fs::path folder = root / "Backup";
    const std::vector<std::string> mix = MakeBackups(folder, "Mix", 12);
    // "Mix_v2" also starts with "Mix_", so matching by prefix alone would take these twelve for
    // backups of "Mix". "Mix_notes.hvsx" below sets the same trap without a time stamp.
    const std::vector<std::string> other = MakeBackups(folder, "Mix_v2", 12);
    Touch(folder / "Mix_notes.hvsx");
    Touch(folder / "Mix.hvsx");

    // A limit of 0 means no pruning, not "keep none": all 12 + 12 + 2 = 26 files stay.
    EXPECT_EQ(MultitrackBackupClient::PruneBackups(DirOf(folder), u"Mix", 0), 0);
    EXPECT_EQ(Names(folder).size(), 26u);

    // Twelve backups of "Mix" with a limit of ten leave two to delete, the oldest, and 26 - 2 = 24
    // files in the folder. The other title is over the limit as well but is not touched by this
    // call.
    EXPECT_EQ(MultitrackBackupClient::PruneBackups(DirOf(folder), u"Mix", 10), 2);
    std::set<std::string> left = Names(folder);
    EXPECT_EQ(left.size(), 24u);
    EXPECT_FALSE(left.count(mix[0]));
    EXPECT_FALSE(left.count(mix[1]));
    for (size_t i = 2; i < mix.size(); ++i)
        EXPECT_TRUE(left.count(mix[i])) << mix[i];
    for (const auto& name : other)
        EXPECT_TRUE(left.count(name)) << name;
    EXPECT_TRUE(left.count("Mix_notes.hvsx"));
    EXPECT_TRUE(left.count("Mix.hvsx"));
}

TEST_F(AutoSaveClients, AnUndeletableOldestBackupStaysAndCountsAsKept)
{
    const fs::path folder = root / "Backup";
    const std::vector<std::string> names = MakeBackups(folder, "Song", 12);
    std::vector<std::string> asked;
    // Replaces the default deletion. It notes each request before it can throw, so the failed
    // attempt shows up in asked, and it really deletes the other files so that the folder can be
    // checked afterwards.
    const auto lockedOldest = [&](const File& file) {
        asked.push_back(zvcore::UTF16to8(file.GetName()));
        if (file.GetName() == zvcore::UTF8to16(names[0]))
            throw zvcore::filesupport::file_delete_exception(file, u"locked");
        file.Delete();
    };
    // The result counts successful deletions, not attempts. The exception from the oldest file
    // does not leave PruneBackups; the next oldest is tried instead, until ten files remain.
    EXPECT_EQ(MultitrackBackupClient::PruneBackups(DirOf(folder), u"Song", 10, lockedOldest), 2);
    // Three attempts for two deletions, oldest first: names[0] fails, names[1] and names[2] go,
    // and 12 - 2 = 10 ends the run before names[3] is asked for.
    EXPECT_EQ(asked, (std::vector<std::string>{names[0], names[1], names[2]}));
    const std::set<std::string> left = Names(folder);
    EXPECT_EQ(left.size(), 10u);
    EXPECT_TRUE(left.count(names[0]));
    EXPECT_FALSE(left.count(names[1]));
    EXPECT_FALSE(left.count(names[2]));
}

TEST_F(AutoSaveClients, BackupFolderByLocation)
{
    const fs::path a = root / "a" / "Song.hvsx";
    const fs::path b = root / "b" / "Song.hvsx";
    Touch(a);
    Touch(b);
    const boost::intrusive_ptr<app::Document> songA(new PathDocument(a.string()));
    const boost::intrusive_ptr<app::Document> songB(new PathDocument(b.string()));
    const boost::intrusive_ptr<app::Document> unsaved(new PathDocument(""));
    Dir folder;

    // The default, the cloud folder, does not exist here: the session's "Backup", made on demand.
    EXPECT_FALSE(MultitrackBackupClient::GetBackupFolder(songA, folder, false));
    // Without permission to create, a missing folder is a plain failure and the output stays
    // empty.
    EXPECT_TRUE(folder.IsEmpty());
    ASSERT_TRUE(MultitrackBackupClient::GetBackupFolder(songA, folder, true));
    EXPECT_EQ(zvcore::UTF16to8(folder.FullPath()), (root / "a" / "Backup").string());
    EXPECT_TRUE(fs::is_directory(root / "a" / "Backup"));
    // An unsaved session has no folder of its own to put "Backup" in, so the call fails even when
    // it may create folders.
    EXPECT_FALSE(MultitrackBackupClient::GetBackupFolder(unsaved, folder, true));

    Set<UTF16String>(app::kPref_Multitrack_BackupLocation, app::kMultitrackBackupLocationSessionFolder);
    ASSERT_TRUE(MultitrackBackupClient::GetBackupFolder(songB, folder, true));
    EXPECT_EQ(zvcore::UTF16to8(folder.FullPath()), (root / "b" / "Backup").string());

    // A custom folder is shared: each session gets its own subfolder there, so two sessions of one
    // title keep their own backups.
    const fs::path custom = root / "custom";
    // The same setting holds either one of the named locations or, as here, the path of a folder.
    Set<UTF16String>(app::kPref_Multitrack_BackupLocation, zvcore::UTF8to16(custom.string()));
    Dir folderA, folderB;
    ASSERT_TRUE(MultitrackBackupClient::GetBackupFolder(songA, folderA, true));
    ASSERT_TRUE(MultitrackBackupClient::GetBackupFolder(songB, folderB, true));
    // Both sessions are titled "Song", so the title alone cannot tell their subfolders apart.
    EXPECT_NE(folderA.FullPath(), folderB.FullPath());
    EXPECT_EQ(zvcore::UTF16to8(folderA.Parent().FullPath()), custom.string());
    // rfind with position 0 tests for a prefix. The name is the title, a hyphen and eight more
    // characters, 5 + 8 = 13 in all.
    EXPECT_EQ(zvcore::UTF16to8(folderA.GetName()).rfind("Song-", 0), 0u);
    EXPECT_EQ(folderA.GetName().size(), 5u + 8u);
    // Both folders now hold files of identical names, so pruning one of them shows that the limit
    // applies per session: two go from the first and the second keeps all twelve.
    MakeBackups(fs::path(zvcore::UTF16to8(folderA.FullPath())), "Song", 12);
    MakeBackups(fs::path(zvcore::UTF16to8(folderB.FullPath())), "Song", 12);
    EXPECT_EQ(MultitrackBackupClient::PruneBackups(folderA, u"Song", 10), 2);
    EXPECT_EQ(Names(zvcore::UTF16to8(folderB.FullPath())).size(), 12u);

    // A custom folder that cannot be made falls back to the session folder.
    Touch(root / "blocker");
    // "blocker" is an ordinary file, so no folder can be created beneath it, whatever the
    // permissions. That makes the failure repeatable.
    Set<UTF16String>(app::kPref_Multitrack_BackupLocation, zvcore::UTF8to16((root / "blocker" / "x").string()));
    ASSERT_TRUE(MultitrackBackupClient::GetBackupFolder(songA, folder, true));
    EXPECT_EQ(zvcore::UTF16to8(folder.FullPath()), (root / "a" / "Backup").string());
}

} // namespace
