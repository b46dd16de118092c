// The plug-in information caches over real test modules in a temporary application folder: what
// a start reads, when the cache is stale, what a damaged file gives, and the media-import twin.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetSpecifier.h"
#include "SessionHost/PlioxInfoCache.h"
#include "SessionHost/SessionHost.h"
#include "SessionHost/SessionPlugInInfoCache.h"
#include "SessionRecords/SessionInfo.h"
#include "TempFolders.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/PlioxHost.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"
#include "zvcore/threads/Threads.h"

namespace {

namespace fs = std::filesystem;
using app::SessionHost;
using app::SessionPlugInInfo;
using app::SessionPlugInInfoCache;
using zvcore::proplist::PropList;

// The modules installed for each test. LoadedCount looks at these names alone, so its highest
// result is 3 even when a test installs more.
const char* const kModules[] = {"Good", "NullInArray", "WarnOnSuccess"};

class PlugInInfoCache : public hvtest::IsolatedFolders {
protected:
    // The folder must exist before Install, since copy_file doesn't create the directories of its
    // target.
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        zvcore::threads::RegisterMainThread();
        fs::create_directories(Folder());
        for (const char* name : kModules)
            Install(name);
    }
    void TearDown() override
    {
        // Stops the host while the temporary folders still exist, because unloading modules still
        // write to their call logs.
        SessionHost::Instance().Terminate();
        IsolatedFolders::TearDown();
    }

    fs::path Folder() const { return AppDir() / "Plug-Ins" / "Session"; }
    fs::path CacheFile() const { return PrefsDir() / "SessionPlugInInfoCache.xml"; }
    void Install(const std::string& name)
    {
        fs::copy_file(fs::path(HV_TEST_SESSION_MODULE_DIR) / (name + ".hses"), Folder() / (name + ".hses"),
                      fs::copy_options::overwrite_existing);
    }
    // A module's call log, found in the preferences folder. LoadedCount takes an empty result to
    // mean that the module wasn't loaded since the last ForgetCalls.
    std::string Calls(const std::string& name) const { return hvtest::ReadFile(PrefsDir() / (name + ".calls")); }
    // The host stops first: a module hears its unloading too.
    void ForgetCalls() const
    {
        SessionHost::Instance().Terminate();
        for (const char* name : kModules)
            fs::remove(PrefsDir() / (std::string(name) + ".calls"));
    }
    // A start as start-up makes it: the cache first, then the host with its list.
    static void Start(bool useCache = true)
    {
        // Terminating first makes each call a full start, even when the host is already running. A
        // failing ASSERT here leaves only this function; the calling test goes on.
        SessionHost::Instance().Terminate();
        SessionPlugInInfoCache::Get().Initialize(useCache);
        ASSERT_TRUE(SessionHost::Instance().Initialize(&SessionPlugInInfoCache::Get().GetSessionPlugInInfoList(), {}));
    }
    static std::vector<SessionPlugInInfo> HostRecords()
    {
        std::vector<SessionPlugInInfo> records;
        SessionHost::Instance().GetPlugInInfo(records);
        return records;
    }
    // Asks the cache and not the host: after Start, an empty result means that the file was not
    // used, even though the host has its records.
    static std::vector<zvcore::UTF16String> CachedNames()
    {
        std::vector<zvcore::UTF16String> names;
        for (const SessionPlugInInfo& record : SessionPlugInInfoCache::Get().GetSessionPlugInInfoList())
            names.push_back(record.moduleName);
        return names;
    }
    int LoadedCount() const
    {
        int loaded = 0;
        for (const char* name : kModules)
            loaded += !Calls(name).empty();
        return loaded;
    }
};

TEST_F(PlugInInfoCache, ASecondStartLoadsNothingUntilAModuleIsUsed)
{
    Start();
    // The temporary folder has no cache file yet, so the first start has to load each module to
    // learn about it.
    EXPECT_EQ(LoadedCount(), 3);
    ASSERT_TRUE(fs::exists(CacheFile()));
    const std::vector<SessionPlugInInfo> loaded = HostRecords();
    ASSERT_EQ(loaded.size(), 3u);

    ForgetCalls();
    Start();
    EXPECT_EQ(LoadedCount(), 0);
    // No module was loaded in this start, so these equal records can only have come from the cache
    // file.
    EXPECT_EQ(HostRecords(), loaded);
    EXPECT_EQ(SessionPlugInInfoCache::Get().GetSessionPlugInInfoList(), loaded);

    // The first use loads that module, and the file is written again.
    fs::remove(CacheFile());
    const fs::path file = hvtest::WriteFile(TempFolder() / "song.txs", "name Song\nrate 48000\n");
    hbe::ExtendedErrorInfo errors;
    // Importing through the first record's identifier needs that module's code. One log appears
    // and the other two modules stay unloaded.
    ASSERT_EQ(SessionHost::Instance().ImportFile(new app::AssetSpecifier(zvcore::UTF8to16(file.string())),
                                                 loaded[0].id, new app::session::SessionInfo, errors, {}, {}),
              0);
    EXPECT_EQ(LoadedCount(), 1);
    EXPECT_TRUE(fs::exists(CacheFile()));
}

TEST_F(PlugInInfoCache, ANewOrChangedModuleMakesTheCacheStale)
{
    Start();
    ASSERT_TRUE(fs::exists(CacheFile()));

    // Touched: a new modification time.
    fs::last_write_time(Folder() / "Good.hses", fs::last_write_time(Folder() / "Good.hses") + std::chrono::seconds(5));
    ForgetCalls();
    Start();
    // One changed module empties the whole list and not just its own record, which is why all
    // three are loaded again.
    EXPECT_TRUE(CachedNames().empty());
    EXPECT_EQ(LoadedCount(), 3);
    EXPECT_TRUE(fs::exists(CacheFile())) << "written again after the loads";

    // Added.
    Install("Second");
    ForgetCalls();
    Start();
    EXPECT_TRUE(CachedNames().empty());
    // Four modules are loaded here, but the added one isn't among the names counted; the host's
    // record count shows it.
    EXPECT_EQ(LoadedCount(), 3);
    EXPECT_EQ(HostRecords().size(), 4u);

    // Removed: not a change; the next rewrite drops it.
    fs::remove(Folder() / "Second.hses");
    ForgetCalls();
    Start();
    // The cached list still holds the removed module, while the host leaves out the record whose
    // file is gone. Nothing needs loading, so the file isn't refreshed until it is serialized
    // explicitly below.
    EXPECT_EQ(CachedNames().size(), 4u);
    EXPECT_EQ(LoadedCount(), 0);
    EXPECT_EQ(HostRecords().size(), 3u);
    SessionPlugInInfoCache::Get().SerializeToDisk();
    Start();
    EXPECT_EQ(CachedNames().size(), 3u);
}

TEST_F(PlugInInfoCache, ADamagedCacheGivesTheRecordsBeforeTheDamageAndNeverACrash)
{
    Start();
    ASSERT_TRUE(fs::exists(CacheFile()));
    PropList good;
    zvcore::proplist::utils::LoadPropList(zvcore::UTF8to16(CacheFile().string()), good, false);
    const std::string goodText = hvtest::ReadFile(CacheFile());

    // Module keys count from "0", so damage in "2" concerns the third module and leaves two
    // records. Reading stops at the first bad record: damage in "1" leaves one, although "2" is
    // intact.
    const struct {
        const char* what;
        std::function<void(PropList&)> damage; // on the good list; null: `text` is the file
        std::string text;
        size_t records;
    } cases[] = {
        {"a version not exactly the current one", [](PropList& p) { p.SetValue("Version", 1.1000001f); }, {}, 0},
        {"a version that is no number", [](PropList& p) { p.SetValue("Version", std::string("1.1")); }, {}, 0},
        {"the third module lacks its time",
         [](PropList& p) { p.GetSubList("Modules")->GetSubList("2")->RemoveValue("LastModified"); }, {}, 2},
        {"the second module's identifier is no identifier",
         [](PropList& p) { p.GetSubList("Modules")->GetSubList("1")->SetValue("ID", std::string("not-a-guid")); }, {}, 1},
        {"the second module's first input lacks its title",
         [](PropList& p) {
             // A missing field deep inside one input costs the whole module record, and those
             // after it.
             p.GetSubList("Modules")->GetSubList("1")->GetSubList("Inputs")->GetSubList("0")->RemoveValue("Title");
         },
         {}, 1},
        {"the second module lacks its outputs",
         [](PropList& p) { p.GetSubList("Modules")->GetSubList("1")->RemoveValue("Outputs"); }, {}, 1},
        // The modules after the gap are not in the file: to the update test they are new.
        {"a gap in the modules", [](PropList& p) { p.GetSubList("Modules")->RemoveValue("1"); }, {}, 0},
        {"no modules", [](PropList& p) { p.RemoveValue("Modules"); }, {}, 0},
        {"a truncated file", nullptr, goodText.substr(0, goodText.size() / 2), 0},
        {"not a property list", nullptr, "GIF89a\x01\x02", 0},
        {"empty", nullptr, "", 0},
    };
    for (const auto& c : cases) {
        if (c.damage) {
            PropList damaged = good;
            c.damage(damaged);
            zvcore::proplist::utils::SavePropList(zvcore::UTF8to16(CacheFile().string()), damaged);
        } else {
            hvtest::WriteFile(CacheFile(), c.text);
        }
        ForgetCalls();
        // The steps of Start are written out here so that the cached list can be counted between
        // reading the file and starting the host.
        SessionHost::Instance().Terminate();
        SessionPlugInInfoCache::Get().Initialize(true);
        EXPECT_EQ(CachedNames().size(), c.records) << c.what;
        // Start-up goes on: what the cache lacks is loaded.
        ASSERT_TRUE(SessionHost::Instance().Initialize(&SessionPlugInInfoCache::Get().GetSessionPlugInInfoList(), {}));
        // Each record the cache could not supply costs one load: 2 records give 1 load, 0 records
        // give 3. The min keeps the unsigned subtraction from wrapping below zero.
        EXPECT_EQ(LoadedCount(), int(3 - std::min<size_t>(c.records, 3))) << c.what;
        // Whatever the damage, the host ends up with the full set, from cached records and loads
        // together.
        EXPECT_EQ(HostRecords().size(), 3u) << c.what;
    }
}

TEST_F(PlugInInfoCache, WithoutTheCacheTheFileIsStillWritten)
{
    // Leaves a valid cache file behind, so the empty list after Start(false) shows that the file
    // was ignored and not that it was missing.
    Start();
    ForgetCalls();
    Start(false);
    EXPECT_TRUE(CachedNames().empty());
    EXPECT_EQ(LoadedCount(), 3);
    // The file from the first start would satisfy the check by itself; once it is deleted, only a
    // write during this start can bring it back.
    fs::remove(CacheFile());
    Start(false);
    EXPECT_TRUE(fs::exists(CacheFile()));
}

TEST_F(PlugInInfoCache, TheMediaImportCacheKeepsTheNativeHandlers)
{
    const fs::path file = PrefsDir() / "@PlioxInfoCache.xml";
    hbe::PlioxHost& host = hbe::PlioxHost::Instance();
    host.Terminate();
    app::PlioxInfoCache::Get().Initialize(true);
    // Using the cache is allowed, but the fresh preferences folder holds no file yet, so the list
    // is empty.
    EXPECT_TRUE(app::PlioxInfoCache::Get().GetPlioxInfoList().empty());
    ASSERT_TRUE(host.Initialize(&app::PlioxInfoCache::Get().GetPlioxInfoList(), {}, {}));
    ASSERT_TRUE(fs::exists(file)) << "written from the native handlers";
    std::vector<hbe::PlioxInfo> natives;
    host.GetPlugInInfo(natives);
    // Needed before the calls to back() below, which are undefined on an empty vector.
    ASSERT_FALSE(natives.empty());

    host.Terminate();
    app::PlioxInfoCache::Get().Initialize(true);
    // Compares the list read back from disk with the host's own records, order included, before
    // the host is started again.
    EXPECT_EQ(app::PlioxInfoCache::Get().GetPlioxInfoList(), natives);
    const hbe::PlioxInfo* found = app::PlioxInfoCache::Get().GetPlioxInfo(natives.back().ID);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, natives.back());
    // A newly created identifier matches no record, and the lookup answers with null.
    EXPECT_EQ(app::PlioxInfoCache::Get().GetPlioxInfo(zvcore::utility::Guid::Create()), nullptr);
    // The host also has to accept the filled list. It is still initialized when the test ends, as
    // TearDown stops only the session host.
    ASSERT_TRUE(host.Initialize(&app::PlioxInfoCache::Get().GetPlioxInfoList(), {}, {}));
}

} // namespace
