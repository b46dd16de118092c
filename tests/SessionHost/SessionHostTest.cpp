// The session host over real plug-in modules: the test modules of modules/ are copied into the
// plug-ins folder of a temporary application folder, one module per behaviour.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetSpecifier.h"
#include "SessionHost/ExportMultitrackOperation.h"
#include "SessionHost/SessionHost.h"
#include "SessionHost/SessionPlugin.h"
#include "SessionHost/SessionPluginObjects.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInterfaces.h"
#include "SessionRecords/TrackRecords.h"
#include "TempFolders.h"
#include "hbe/AsyncOperation.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hsdk/InterfacePtr.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/threads/Threads.h"

namespace {

namespace fs = std::filesystem;
using app::SessionExtensions;
using app::SessionHost;
using app::SessionPlugin;
using app::SessionPlugInInfo;
using zvcore::UTF16String;
using zvcore::utility::Guid;

// Runs the singleton session host against modules copied into a temporary plug-ins folder and
// checks what it lists, loads, refuses, traces and imports. The fixture prepares the folders and
// listens to the host's signal; a test installs modules, calls Initialize and then questions the
// host. Evidence comes back three ways: through the host's own getters, through captured trace
// lines, and through the ".calls" file a module writes as commands reach it. The host outlives
// each test, so the fixture has to disconnect from it and terminate it. Two plain tests at the
// native handlers and the message table need no folder.
const Guid kGood = Guid::FromString("0b7f1a52-3c1e-4d5e-9f00-5e55105e0001");
const Guid kNullInArray = Guid::FromString("0b7f1a52-3c1e-4d5e-9f00-5e55105e0004");
const Guid kSecond = Guid::FromString("0b7f1a52-3c1e-4d5e-9f00-5e55105e00aa");

UTF16String U(const fs::path& path) { return zvcore::UTF8to16(path.string()); }

// Captures trace output for as long as the object lives. It has to be created before the host call
// whose lines a test wants to count, since earlier lines are not replayed.
class TraceLines : public zvcore::debug::TraceHandler {
public:
    // Installing the handler returns the one that was active, which is kept so the destructor can
    // put it back.
    TraceLines() : previous_(zvcore::debug::InstallMasterTraceHandler(this))
    {
        for (const char* channel : {"SessionPlugin", "HvLog.Startup", "HvLog.Plug-in"})
            zvcore::debug::EnableTraceChannel(channel);
    }
    ~TraceLines() override
    {
        // The channels go quiet before the old handler returns, so it does not receive lines that
        // were enabled only for this object.
        for (const char* channel : {"SessionPlugin", "HvLog.Startup", "HvLog.Plug-in"})
            zvcore::debug::DisableTraceChannel(channel);
        zvcore::debug::InstallMasterTraceHandler(previous_);
    }
    void HandleTrace(const std::string& line) override { lines.push_back(line); }
    /// The lines holding `text`.
    int Count(const std::string& text) const
    {
        int n = 0;
        // Adds a bool per line, so a line that holds the text twice still counts once.
        for (const std::string& line : lines)
            n += line.find(text) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;

private:
    zvcore::debug::TraceHandler* previous_;
};

// Gives each test its own folders and a host it may initialise from scratch. Nothing is installed
// or initialised here, because the tests differ in exactly that.
class SessionHostTest : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        // The base class goes first, since Folder() below is built from AppDir().
        IsolatedFolders::SetUp();
        zvcore::threads::RegisterMainThread();
        fs::create_directories(Folder());
        // Connected before a test calls Initialize, so a signal sent during the scan is recorded
        // too.
        connection_ = SessionHost::Instance().GetSessionPluginLoadedSignal().connect(
            [this](const Guid& id) { signalled.push_back(id); });
    }
    void TearDown() override
    {
        // The lambda holds this fixture's pointer while the host lives on, so the connection is
        // cut before anything else. After this, Terminate cannot add to `signalled`.
        connection_.disconnect();
        // Runs while the isolated folders are still in place, because a loaded module writes its
        // last command into PrefsDir() when it is told to end. A test may already have called
        // Terminate itself, so a second call has to be harmless.
        SessionHost::Instance().Terminate();
        IsolatedFolders::TearDown();
    }

    fs::path Folder() const { return AppDir() / "Plug-Ins" / "Session"; }
    static fs::path Module(const std::string& name) { return fs::path(HV_TEST_SESSION_MODULE_DIR) / (name + ".hses"); }
    /// Puts the test module `name` into the plug-ins folder as `file` (default: its own name).
    void Install(const std::string& name, std::string file = {})
    {
        // Overwriting lets a test swap the file behind a name it has already installed, for
        // example Second copied over Version2.hses.
        fs::copy_file(Module(name), Folder() / (file.empty() ? name + ".hses" : file),
                      fs::copy_options::overwrite_existing);
    }
    /// What reached the module `name` (written by the module itself).
    std::string Calls(const std::string& name) const { return hvtest::ReadFile(PrefsDir() / (name + ".calls")); }

    static std::vector<SessionPlugInInfo> Records()
    {
        std::vector<SessionPlugInInfo> records;
        SessionHost::Instance().GetPlugInInfo(records);
        return records;
    }
    static std::vector<UTF16String> Descriptions()
    {
        std::vector<UTF16String> names;
        for (const SessionPlugInInfo& record : Records())
            names.push_back(record.description);
        return names;
    }

    // The identities received, in order. A scan or a first use that loads Good shows up as a
    // single default-constructed Guid, not as Good's own identity.
    std::vector<Guid> signalled;

private:
    // Would also disconnect when the fixture is destroyed, but that comes after TearDown and so
    // after Terminate.
    boost::signals2::scoped_connection connection_;
};

TEST_F(SessionHostTest, AnEmptyFolderListsNothingButStillStartsAndEnds)
{
    TraceLines trace;
    std::vector<UTF16String> progress;
    // A null cache means that no module is known yet, so whatever the folder holds would be
    // loaded.
    ASSERT_TRUE(SessionHost::Instance().Initialize(nullptr, [&](const UTF16String& text) { progress.push_back(text); }));
    // The scan reports "Session" once at its start and once at its end; module names would stand
    // between the two.
    EXPECT_EQ(progress, (std::vector<UTF16String>{u"Session", u"Session"}));
    EXPECT_EQ(trace.Count("Session Host initialization sequence started..."), 1);
    EXPECT_EQ(trace.Count("Session Host initialization sequence complete."), 1);
    EXPECT_TRUE(signalled.empty());
    EXPECT_TRUE(Records().empty());

    // With nothing installed an import says so.
    hbe::ExtendedErrorInfo errors;
    // Two codes are involved: the call returns -8, while the error object carries -1 and the text.
    // The text tells an empty installation apart from an unknown plug-in identity, which gives the
    // same two numbers.
    EXPECT_EQ(SessionHost::Instance().ImportFile(new app::AssetSpecifier(u"/tmp/a.txs"), kGood,
                                                 new app::session::SessionInfo, errors, {}, {}),
              -8);
    EXPECT_EQ(errors.GetErrorCode(), -1);
    EXPECT_EQ(errors.GetErrorText(), u"There is no installed Session plug-in to open this file.");
}

// One scan meets a usable module, three faulty ones and two files it must pass over. A faulty
// module is recorded and does not stop the scan or make Initialize fail.
TEST_F(SessionHostTest, LoadsTheModulesOfTheFolderAndRefusesTheFaultyOnes)
{
    Install("Good");
    Install("Good", "Upper.HSES"); // the extension test is case-sensitive
    hvtest::WriteFile(Folder() / "Broken.hses", "not a library");
    Install("NoEntry");
    Install("Version2");
    fs::create_directories(Folder() / "Nested");
    fs::copy_file(Module("Second"), Folder() / "Nested" / "Second.hses"); // not searched

    TraceLines trace;
    std::vector<UTF16String> progress;
    ASSERT_TRUE(SessionHost::Instance().Initialize(nullptr, [&](const UTF16String& text) { progress.push_back(text); }));
    // Names come without extension and in alphabetical order, not in the order of installation.
    // Upper.HSES and the nested Second are missing because they were never candidates.
    EXPECT_EQ(progress, (std::vector<UTF16String>{u"Session", u"Broken", u"Good", u"NoEntry", u"Version2", u"Session"}));
    EXPECT_EQ(Descriptions(), std::vector<UTF16String>{u"Test Good"});
    // Copied, because Records() returns a temporary. at() throws on an empty list, where indexing
    // would be undefined.
    const SessionPlugInInfo good = Records().at(0);
    EXPECT_EQ(good.id, kGood);
    EXPECT_EQ(good.moduleName, u"Good");
    EXPECT_EQ(good.inputs, (std::vector<SessionExtensions>{{{u"txs"}, u"Text Session"}}));
    EXPECT_EQ(good.outputs, good.inputs);
    // ISO extended form with microseconds.
    EXPECT_EQ(good.lastModified.size(), 26u) << zvcore::UTF16to8(good.lastModified);
    // The date takes ten characters, so the separator sits at index 10. With eight for the time, a
    // dot and six digits of microseconds this makes 10 + 1 + 8 + 1 + 6 = 26.
    EXPECT_EQ(good.lastModified[10], u'T');
    EXPECT_TRUE(SessionHost::Instance().IsLoaded(kGood));
    // Only files that were tried and refused are listed, so Upper is absent here as well.
    EXPECT_EQ(SessionHost::Instance().GetFailedModules(),
              (std::vector<UTF16String>{u"Broken", u"NoEntry", u"Version2"}));
    // One signal for the whole scan, although four modules were tried.
    EXPECT_EQ(signalled, std::vector<Guid>{Guid()});

    EXPECT_EQ(trace.Count("Loading Session plug-in: Good"), 1);
    EXPECT_EQ(trace.Count("Test Good. ID: 0b7f1a52-3c1e-4d5e-9f00-5e55105e0001"), 1);
    EXPECT_EQ(trace.Count("Refused Session plug-in: NoEntry (no \"SessionInterface\" entry point)"), 1);
    EXPECT_EQ(trace.Count("Refused Session plug-in: Version2 (interface version 2.0 is not supported)"), 1);
    // Matches only up to the bracket, since the reason that follows is not fixed by this test.
    EXPECT_EQ(trace.Count("Refused Session plug-in: Broken ("), 1);

    // The module heard the handshake and its start; a plug-in of another version only its end.
    EXPECT_EQ(Calls("Good"), "0 host 1.4 log " + (PrefsDir() / "Console.log").string() + "\n1\n");
    EXPECT_EQ(Calls("Version2"), "0 host 1.4 log " + (PrefsDir() / "Console.log").string() + "\n2\n");
    SessionHost::Instance().Terminate();
    // Terminate adds the end command, 2, to the log of a module that was started with 1. Version2
    // had its 2 at the moment it was refused.
    EXPECT_EQ(Calls("Good"), "0 host 1.4 log " + (PrefsDir() / "Console.log").string() + "\n1\n2\n");
    // What the host knows stays.
    EXPECT_EQ(Descriptions(), std::vector<UTF16String>{u"Test Good"});
    // The record outlives the module: Good is still described but no longer loaded.
    EXPECT_FALSE(SessionHost::Instance().IsLoaded(kGood));
}

TEST_F(SessionHostTest, CachedPlugInsLoadOnFirstUseAndFailedOnesStayFailed)
{
    Install("Good");
    Install("Version2");
    SessionPlugInInfo cachedGood;
    cachedGood.id = kGood;
    cachedGood.moduleName = u"Good";
    cachedGood.description = u"from the cache";
    cachedGood.inputs = {{{u"txs"}, u"Old"}};
    // A copy of the Good record, so it differs only in identity and module name and also carries
    // the description "from the cache".
    SessionPlugInInfo cachedBad = cachedGood;
    cachedBad.id = Guid::Create();
    cachedBad.moduleName = u"Version2";
    SessionPlugInInfo notThere = cachedGood;
    notThere.id = Guid::Create();
    notThere.moduleName = u"Gone";
    // Deliberately not in folder order and with a module that has no file, so the result shows
    // that the folder decides both order and membership.
    const std::vector<SessionPlugInInfo> cache = {notThere, cachedBad, cachedGood};

    TraceLines trace;
    ASSERT_TRUE(SessionHost::Instance().Initialize(&cache, {}));
    EXPECT_EQ(trace.Count("Skipping Session plug-in: Good"), 1);
    EXPECT_EQ(trace.Count("Skipping Session plug-in: Version2"), 1);
    // Skipping means that no module code runs, which the empty call log of Good confirms below.
    EXPECT_EQ(trace.Count("Loading Session plug-in"), 0);
    EXPECT_TRUE(signalled.empty());
    // Only the cached records of modules that are there, in the folder's order.
    EXPECT_EQ(Records(), (std::vector<SessionPlugInInfo>{cachedGood, cachedBad}));
    EXPECT_TRUE(Calls("Good").empty());

    // The first use loads the module, whose own record takes the cached one's place.
    EXPECT_TRUE(SessionHost::Instance().CreateExportOperation(U(TempFolder() / "x.txs"), kGood, new app::session::SessionInfo,
                                                              hbe::ExportConstants::kExportType_Save, false));
    EXPECT_EQ(signalled, std::vector<Guid>{Guid()});
    // The fresh record takes the slot of the old one, so Good stays first. Version2 has not been
    // used yet and still shows its cached text.
    EXPECT_EQ(Descriptions(), (std::vector<UTF16String>{u"Test Good", u"from the cache"}));
    EXPECT_TRUE(SessionHost::Instance().IsLoaded(kGood));

    // A module that fails drops its record and is not tried again, even once repaired.
    hbe::ExtendedErrorInfo errors;
    // Clears the errors before each import, so a text left by an earlier attempt cannot satisfy a
    // later check.
    const auto import = [&](const Guid& id) {
        errors.Clear();
        return SessionHost::Instance().ImportFile(new app::AssetSpecifier(U(TempFolder() / "a.txs")), id,
                                                  new app::session::SessionInfo, errors, {}, {});
    };
    // This first use loads Version2, which refuses it, drops its record and adds it to the failed
    // modules.
    EXPECT_EQ(import(cachedBad.id), -8);
    EXPECT_EQ(errors.GetErrorCode(), -1);
    EXPECT_EQ(errors.GetErrorText(), u"Could not find the specified plug-in to open this file.");
    EXPECT_EQ(Descriptions(), std::vector<UTF16String>{u"Test Good"});
    EXPECT_EQ(SessionHost::Instance().GetFailedModules(), std::vector<UTF16String>{u"Version2"});
    // Puts a usable module under the failed name. The next import must still return -8, because
    // the failure is remembered by the host and the file is not looked at again.
    Install("Second", "Version2.hses");
    EXPECT_EQ(import(cachedBad.id), -8);
    EXPECT_FALSE(SessionHost::Instance().CreateExportOperation(U(TempFolder() / "x.txs"), cachedBad.id,
                                                               new app::session::SessionInfo,
                                                               hbe::ExportConstants::kExportType_Save, false));
    EXPECT_EQ(import(Guid::Create()), -8); // an unknown handler the same
    EXPECT_EQ(errors.GetErrorText(), u"Could not find the specified plug-in to open this file.");
    // Only Good's load was signalled; the failed load and the unknown identity added nothing.
    EXPECT_EQ(signalled.size(), 1u);
}

TEST_F(SessionHostTest, AnswersWhichPlugInHandlesWhat)
{
    Install("Good");
    Install("NullInArray");
    Install("Second");
    ASSERT_TRUE(SessionHost::Instance().Initialize(nullptr, {}));
    SessionHost& host = SessionHost::Instance();
    // Asserted, because the lookups below depend on this record order.
    ASSERT_EQ(Descriptions(), (std::vector<UTF16String>{u"Test Good", u"Test NullInArray", u"Test Second"}));

    // Two readers of one extension: the later record wins, both are listed.
    Guid id;
    EXPECT_TRUE(host.GetHandlerID(true, u"txs", id));
    EXPECT_EQ(id, kSecond);
    // Starts with an entry already in it to show that GetAllHandlerIDs appends. The first argument
    // of both lookups selects readers when true and writers when false.
    std::vector<Guid> ids = {kNullInArray};
    EXPECT_TRUE(host.GetAllHandlerIDs(false, u"txs", ids));
    EXPECT_EQ(ids, (std::vector<Guid>{kNullInArray, kGood, kSecond}));
    id = kGood;
    EXPECT_FALSE(host.GetHandlerID(true, u"TXS", id)); // case-sensitive, and `id` left alone
    EXPECT_EQ(id, kGood);
    EXPECT_FALSE(host.GetHandlerID(false, u"a", id)); // a reader, not a writer
    EXPECT_TRUE(host.GetHandlerID(true, u"b", id));
    EXPECT_EQ(id, kNullInArray);

    // Every input, in record order; [a, null, b] gave two extensions.
    std::vector<SessionExtensions> formats(1);
    // Unlike the identity lookup this replaces the contents: the one blank element is gone and
    // three formats remain.
    host.GetInputExtensions(formats);
    EXPECT_EQ(formats, (std::vector<SessionExtensions>{
                           {{u"txs"}, u"Text Session"}, {{u"a", u"b"}, u"Text Session"}, {{u"txs"}, u"Text Session"}}));

    UTF16String name = u"unchanged";
    // NullInArray only reads, so there is no output format to name; the call returns false and
    // leaves `name` as it was.
    EXPECT_FALSE(host.GetSimpleFormatName(kNullInArray, name));
    EXPECT_FALSE(host.CanExport(kNullInArray));
    EXPECT_EQ(name, u"unchanged");
    EXPECT_TRUE(host.GetSimpleFormatName(kGood, name));
    EXPECT_EQ(name, u"Text Session");
    EXPECT_TRUE(host.CanExport(kGood));
    EXPECT_FALSE(host.CanExport(Guid::Create()));

    EXPECT_TRUE(host.IsInstalled(kSecond));
    EXPECT_FALSE(host.IsInstalled(Guid()));
    SessionPlugInInfo info;
    info.description = u"untouched";
    // An unknown identity leaves the record as it was, so a caller cannot tell a miss from the
    // record alone unless it prepared it.
    host.GetPlugInInfoForID(Guid::Create(), info);
    EXPECT_EQ(info.description, u"untouched");
    host.GetPlugInInfoForID(kSecond, info);
    EXPECT_EQ(info.moduleName, u"Second");
}

// Indexes 0 to 4 have fixed identities. 5 and -1 lie just outside on either side and must give the
// all-zero one instead of reading past the list.
TEST(SessionHostNative, BuiltInHandlersAreFixedAndOthersNull)
{
    const struct {
        int index;
        const char* id;
    } cases[] = {
        {0, "e4fe4447-02d0-44c6-90c8-89d5083fcd26"}, {1, "611577b8-4c4f-4253-a29d-f01516cdeb90"},
        {2, "94debb27-326b-4457-92ba-84d6e6f75567"}, {3, "d22d3d0c-2f52-4651-bd94-f73eb80b7e2c"},
        {4, "5a3f5d33-4943-437d-9468-34ca18773993"}, {5, "00000000-0000-0000-0000-000000000000"},
        {-1, "00000000-0000-0000-0000-000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionHost::GetNativeHandlerID(static_cast<SessionHost::NativePluginIndex>(c.index)).AsStdString(), c.id)
            << c.index;
}

TEST_F(SessionHostTest, ImportsAFileThroughItsPlugIn)
{
    Install("Good");
    ASSERT_TRUE(SessionHost::Instance().Initialize(nullptr, {}));
    const fs::path file = hvtest::WriteFile(TempFolder() / "song.txs", "name My Song\nrate 44100\ntrack 7 Drums\ntrack 9 Bass\n");
    // Held in a variable because the same specifier is used again for the damaged file.
    boost::intrusive_ptr<app::AssetSpecifier> specifier(new app::AssetSpecifier(U(file)));
    specifier->SetPrivateSettings(u"<settings/>");
    boost::intrusive_ptr<app::session::SessionInfo> record(new app::session::SessionInfo);
    hbe::ExtendedErrorInfo errors;
    ASSERT_EQ(SessionHost::Instance().ImportFile(specifier, kGood, record, errors, {}, {}), 0);
    EXPECT_EQ(errors.GetWarningCount(), 1u);
    EXPECT_EQ(errors.GetWarningText(0), u"imported by the test module");
    // Searched for, not compared whole, since the handshake and start lines come first. Command 3
    // carries the path and the private settings, and command 4 follows it.
    EXPECT_NE(Calls("Good").find("3 " + file.string() + " settings <settings/>\n4\n"), std::string::npos) << Calls("Good");

    // What the plug-in wrote reads back through the query interfaces.
    const auto query = app::CreateQuerySession(record, {});
    ASSERT_TRUE(query);
    hsdk::InterfacePtr<hsdk::IString> name(query->GetSequenceName());
    EXPECT_EQ(UTF16String(name->GetString()), u"My Song");
    EXPECT_EQ(query->GetSampleRate(), 44100u);
    // Asserted so that the loop below stays within the two tracks.
    ASSERT_EQ(query->GetAudioTrackCount(), 2u);
    const std::pair<uint32_t, const char16_t*> tracks[] = {{7, u"Drums"}, {9, u"Bass"}};
    for (uint32_t i = 0; i < 2; ++i) {
        hsdk::InterfacePtr<hses::IQueryAudioTrack> track(query->GetAudioTrack(i));
        ASSERT_TRUE(track);
        // Tracks are fetched by position but keep the number from the file: position 0 has ID 7,
        // position 1 has ID 9.
        EXPECT_EQ(track->GetID(), tracks[i].first);
        hsdk::InterfacePtr<hsdk::IString> trackName(track->GetName());
        EXPECT_EQ(UTF16String(trackName->GetString()), tracks[i].second);
    }

    // A damaged file: the plug-in's own code.
    hvtest::WriteFile(file, "rate fast\n");
    // The path is unchanged and only the content is new. A fresh record keeps the first import's
    // tracks out, and the module's -4 comes back as it is.
    EXPECT_EQ(SessionHost::Instance().ImportFile(specifier, kGood, new app::session::SessionInfo, errors, {}, {}), -4);
}

// -4 has a text of its own. -8, which ImportFile returns when no plug-in can be used, and the
// positive 1 both fall back to the general text.
TEST(SessionHostMessages, ReturnCodesOutsideTheTableAreUnknown)
{
    EXPECT_EQ(SessionHost::GetReturnCodeMessage(-4), u"The file is either corrupt or using an unsupported format");
    EXPECT_EQ(SessionHost::GetReturnCodeMessage(-8), u"Unknown Session plug-in error");
    EXPECT_EQ(SessionHost::GetReturnCodeMessage(1), u"Unknown Session plug-in error");
}

} // namespace
