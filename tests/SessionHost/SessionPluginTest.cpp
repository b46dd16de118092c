// One plug-in module at a time: the handshake's edge cases, the call guard and the export
// operation over the test modules of modules/.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetSpecifier.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "SessionHost/ExportMultitrackOperation.h"
#include "SessionHost/SessionHost.h"
#include "SessionHost/SessionPlugin.h"
#include "SessionHost/SessionPluginObjects.h"
#include "SessionRecords/SessionInfo.h"
#include "TempFolders.h"
#include "hbe/AsyncOperation.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hsdk/InterfacePtr.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/threads/Threads.h"

namespace {

namespace fs = std::filesystem;
using app::ExportMultitrackOperation;
using app::SessionPlugin;
using app::SessionPlugInInfo;
using zvcore::UTF16String;

// Loads single modules straight from a path and checks how SessionPlugin accepts, refuses and
// guards them, then drives ExportMultitrackOperation over them. Load performs the handshake and
// either keeps the module or reports a reason; the export tests wrap such a plug-in in an
// operation and run it on the test's own thread. Modules log the commands that reach them, which
// shows how far a call got. Only the last test goes through the session host, so only that one has
// to terminate it.
UTF16String U(const fs::path& path) { return zvcore::UTF8to16(path.string()); }

// Collects everything traced into one string, since the tests here search for a message and do not
// count lines.
class TraceLines : public zvcore::debug::TraceHandler {
public:
    // Keeps the handler it displaces, so that nested or later users get the earlier one back.
    TraceLines() : previous_(zvcore::debug::InstallMasterTraceHandler(this))
    {
        zvcore::debug::EnableTraceChannel("SessionPlugin");
    }
    ~TraceLines() override
    {
        zvcore::debug::DisableTraceChannel("SessionPlugin");
        zvcore::debug::InstallMasterTraceHandler(previous_);
    }
    // Adds no separator, so a line break in an expected text must come from the traced message
    // itself.
    void HandleTrace(const std::string& line) override { text += line; }
    std::string text;

private:
    zvcore::debug::TraceHandler* previous_;
};

// Copies each module into the test's temporary folder and loads it from there. No plug-ins folder
// is made, because nothing here scans for modules.
class SessionPluginTest : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        zvcore::threads::RegisterMainThread();
    }
    /// The test module `name`, copied into this test's folder.
    fs::path Module(const std::string& name) const
    {
        const fs::path copy = TempFolder() / (name + ".hses");
        // Overwrites, because a test may ask for the same module more than once, as the loops over
        // Good do.
        fs::copy_file(fs::path(HV_TEST_SESSION_MODULE_DIR) / (name + ".hses"), copy, fs::copy_options::overwrite_existing);
        return copy;
    }
    SessionPlugin::Ptr Load(const std::string& name, std::string* why = nullptr) const
    {
        // The path handed over is the full one of the copy; a bare file name would be refused.
        // `why` may be null when a test has no use for the reason.
        return SessionPlugin::Load(U(Module(name)), why);
    }
    std::string Calls(const std::string& name) const { return hvtest::ReadFile(PrefsDir() / (name + ".calls")); }
    // The first line of a module's log. It repeats the interface version the host announces and
    // the console log path it passes on.
    std::string Handshake() const { return "0 host 1.4 log " + (PrefsDir() / "Console.log").string() + "\n"; }
};

// A module has to pass two checks after the handshake: a supported interface version and at least
// one usable format. Reading alone is enough, as NullInArray shows.
TEST_F(SessionPluginTest, TheHandshakeDecidesWhetherAModuleIsUsed)
{
    struct Case {
        const char* module;
        const char* refusal; // empty: loaded
        const char* calls;   // after the handshake, while it is still held
    } cases[] = {
        {"Good", "", "1\n"},
        // refused after a good handshake, and told to end before its module goes
        {"Version2", "interface version 2.0 is not supported", "2\n"},
        {"EmptyTitles", "the plug-in reads and writes no format", "2\n"},
        {"AllNull", "the plug-in reads and writes no format", "2\n"},
        {"NullInArray", "", "1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        std::string why;
        const SessionPlugin::Ptr plugin = Load(c.module, &why);
        // `*c.refusal == 0` is true for an empty text, so a plug-in must come back exactly in the
        // rows that name no refusal.
        EXPECT_EQ(bool(plugin), *c.refusal == 0);
        // Also checks that a successful load leaves the reason empty.
        EXPECT_EQ(why, c.refusal);
        // Read while `plugin` is still held, so a loaded module shows its start, 1, and not yet
        // its end. A refused one shows 2 and never a 1.
        EXPECT_EQ(Calls(c.module), Handshake() + c.calls);
    }
    // [a, null, b]: two extensions.
    const SessionPlugin::Ptr plugin = Load("NullInArray");
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->GetPlugInInfo().inputs,
              (std::vector<app::SessionExtensions>{{{u"a", u"b"}, u"Text Session"}}));
    // Having no output format does not prevent loading, since there is one input format.
    EXPECT_TRUE(plugin->GetPlugInInfo().outputs.empty());
    EXPECT_EQ(plugin->GetPlugInInfo().description, u"Test NullInArray");
    // The module name is the file name without its extension, while the description is what the
    // module says about itself.
    EXPECT_EQ(plugin->GetPlugInInfo().moduleName, u"NullInArray");
}

TEST_F(SessionPluginTest, WhatIsNoModuleIsRefusedWithItsReason)
{
    // A file with the right extension that the system loader cannot open.
    hvtest::WriteFile(TempFolder() / "text.hses", "not a library");
    struct Case {
        UTF16String path;
        const char* reason; // the start of it
    } cases[] = {
        {U(Module("NoEntry")), "no \"SessionInterface\" entry point"},
        {U(TempFolder() / "missing.hses"), "/"},
        {U(TempFolder() / "text.hses"), "/"},
        {u"Good.hses", "not an absolute path"}, // never searched for on the loader's paths
        {u"", "not an absolute path"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(SessionPlugin::Load(c.path, &why)) << zvcore::UTF16to8(c.path);
        // rfind with position 0 can match only at the start, so this tests for a prefix. The two
        // loader failures are checked only for the leading "/", which keeps the test free of the
        // loader's wording.
        EXPECT_EQ(why.rfind(c.reason, 0), 0u) << why;
    }
}

// An exception must not leave the plug-in wrapper. A standard one is traced with its own text, a
// thrown int with code 0, and both return -7.
TEST_F(SessionPluginTest, ThrowsFromAPlugInBecomeReturnCodeSeven)
{
    const struct {
        const char* module;
        const char* trace;
        size_t warnings;
    } cases[] = {
        {"ThrowOnExport", "An unknown exception was caught from \"Test ThrowOnExport\"\nthe test module throws", 1},
        {"ThrowInt", "An unknown exception was caught (Code 0).", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        const SessionPlugin::Ptr plugin = Load(c.module);
        ASSERT_TRUE(plugin);
        // Created after the load, so the string holds only what the export traces.
        TraceLines trace;
        hbe::ExtendedErrorInfo errors;
        EXPECT_EQ(plugin->ExportSession(new app::session::SessionInfo, errors, {}), -7);
        EXPECT_NE(trace.text.find(c.trace), std::string::npos) << trace.text;
        // Command 5 is the export; the number tells which call was running when the exception was
        // caught.
        EXPECT_NE(trace.text.find("Caught Session Plug-In Exception when calling command: 5"), std::string::npos);
        // The warning recorded before the throw is still copied.
        ASSERT_EQ(errors.GetWarningCount(), c.warnings);
        // Text 0 exists only in the row that expects a warning.
        if (c.warnings) {
            EXPECT_EQ(errors.GetWarningText(0), u"before the throw");
        }
        // The plug-in stays loaded and answers again.
        EXPECT_TRUE(plugin->IsLoaded());
        // Proves that the module can still be called, beyond merely being marked as loaded.
        EXPECT_TRUE(plugin->OpenFile(new app::AssetSpecifier(u"/tmp/x")));
    }
    // Without a module every call is a general error.
    const SessionPlugin::Ptr plugin = Load("Good");
    // Unload drops the module but leaves the object usable, so later calls must fail by return
    // value.
    plugin->Unload();
    // The null parameter is never handed to a module, since there is none left to receive it.
    EXPECT_EQ(plugin->CallCommand(3, nullptr), -1);
    EXPECT_FALSE(plugin->OpenFile(new app::AssetSpecifier(u"/tmp/x")));
}

TEST(SessionGetPlugInInfo, TheIdentityIsReadFromAtMostItsTextForm)
{
    // The text form has 36 characters: 32 digits and 4 hyphens. The row with braces has 37, and
    // its first 36 begin with a brace, so it does not parse; the row with trailing words parses
    // because they start after the 36th.
    const struct {
        const char* id;
        const char* parsed;
    } cases[] = {
        {nullptr, "00000000-0000-0000-0000-000000000000"},
        {"0b7f1a52-3c1e", "00000000-0000-0000-0000-000000000000"},                   // short
        {"0b7f1a52-3c1e-4d5e-9f00-5e55105e000z", "00000000-0000-0000-0000-000000000000"}, // not hex
        {"{b7f1a52-3c1e-4d5e-9f00-5e55105e0001}", "00000000-0000-0000-0000-000000000000"}, // braces
        {"0B7F1A52-3C1E-4D5E-9F00-5E55105E0001", "0b7f1a52-3c1e-4d5e-9f00-5e55105e0001"},
        // only the first 36 characters count
        {"0b7f1a52-3c1e-4d5e-9f00-5e55105e0001 and more", "0b7f1a52-3c1e-4d5e-9f00-5e55105e0001"},
    };
    for (const auto& c : cases) {
        SessionPlugInInfo record;
        // Starts from a random identity, so an all-zero result proves that a bad text overwrites
        // the old value.
        record.id = zvcore::utility::Guid::Create();
        // Writes into `record` through a reference, so the record is declared first and outlives
        // the object.
        hsdk::InterfacePtr<app::SessionGetPlugInInfo> info(new app::SessionGetPlugInInfo(record));
        info->SetPlugInIdentity(c.id, nullptr);
        // A null pointer must not be streamed as text, hence the substitute in the message.
        EXPECT_EQ(record.id.AsStdString(), c.parsed) << (c.id ? c.id : "null");
        EXPECT_TRUE(record.description.empty());
    }
    SessionPlugInInfo record;
    hsdk::InterfacePtr<app::SessionGetPlugInInfo> info(new app::SessionGetPlugInInfo(record));
    // The count says 4 but there is no array, so the count must not be trusted on its own. A
    // format without extensions is not added, and neither is one without a title.
    info->AddOutputFormat(u"Null array", nullptr, 4);
    info->AddOutputFormat(nullptr, nullptr, 0);
    EXPECT_TRUE(record.outputs.empty());
    uint32_t major = 0, minor = 0;
    // The same 1.4 that the modules write into their handshake line.
    info->GetHostInterfaceVersion(&major, &minor);
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 4u);
    // Both results are optional, so null pointers must be accepted.
    info->GetHostInterfaceVersion(nullptr, nullptr);
}

// --- the export operation

/// Cancels itself when the plug-in reports its step during command 5.
class CancellingExport : public ExportMultitrackOperation {
public:
    using ExportMultitrackOperation::ExportMultitrackOperation;
    void SetProgressDescription(const UTF16String& text) override
    {
        // The base class stores the text first, so the operation has its description before it is
        // cancelled.
        ExportMultitrackOperation::SetProgressDescription(text);
        // Cancels from inside the plug-in's own progress report, so the request arrives while
        // command 5 is still running.
        Cancel();
    }
};

class ExportOperationTest : public SessionPluginTest {
protected:
    // Makes a new record on each call, so a test can change one without touching another. The Good
    // module writes these two values as "name Saved" and "rate 48000".
    boost::intrusive_ptr<app::session::SessionInfo> Session() const
    {
        boost::intrusive_ptr<app::session::SessionInfo> session(new app::session::SessionInfo);
        session->name = u"Saved";
        session->sampleRate = 48000;
        return session;
    }
    boost::intrusive_ptr<ExportMultitrackOperation> Operation(const std::string& module, const fs::path& destination,
                                                               bool cancelling = false) const
    {
        SessionPlugin::Ptr plugin = Load(module);
        // Google Test allows its fatal assertions only in functions returning void, so this one
        // records the failure and goes on.
        EXPECT_TRUE(plugin) << module;
        const auto type = hbe::ExportConstants::kExportType_SaveAs;
        if (cancelling)
            return new CancellingExport(u"p", u"d", plugin, U(destination), Session(), type);
        return new ExportMultitrackOperation(u"p", u"d", plugin, U(destination), Session(), type);
    }
    /// Runs it to its end on this thread.
    static void Run(const boost::intrusive_ptr<ExportMultitrackOperation>& operation)
    {
        // Returns once the operation has finished. A failed assertion leaves only this helper, and
        // the calling test continues.
        ASSERT_TRUE(operation->ProcessStart(true));
    }
};

// The result is first written beside the destination and put in place only after success without a
// cancel. Otherwise the old content must survive unchanged.
TEST_F(ExportOperationTest, WritesThroughThePlugInWithASafeSave)
{
    const std::string old = "name Old\n";
    const std::string written = "name Saved\nrate 48000\n";
    // `code`, `text` and `warnings` describe the operation's error, which can hold warnings even
    // after a success. `committed` says whether the new content replaced the old.
    struct Case {
        const char* module;
        bool cancel;
        int status;
        int32_t code;
        const char16_t* text;
        std::vector<UTF16String> warnings;
        bool committed;
    } cases[] = {
        {"Good", false, hbe::kAsyncOperationStatus_Completed, 0, u"", {}, true},
        // a success with a warning: in place, the warning in the operation's error
        {"WarnOnSuccess", false, hbe::kAsyncOperationStatus_Completed, 0, u"", {u"written with a warning"}, true},
        // a failure without text carries the plug-in's code
        {"FailNoText", false, hbe::kAsyncOperationStatus_Failed, -4, u"", {}, false},
        {"ThrowOnExport", false, hbe::kAsyncOperationStatus_Failed, -7, u"", {u"before the throw"}, false},
        {"RefuseOpen", false, hbe::kAsyncOperationStatus_Failed, -1, u"Unable to start writing to the file.", {}, false},
        // cancelled while the plug-in writes: a whole file, never put in place
        {"Good", true, hbe::kAsyncOperationStatus_Cancelled, 0, u"", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + (c.cancel ? " cancelled" : ""));
        // Written anew for each row, so a row that committed does not hide a later one that
        // wrongly leaves or replaces the file.
        const fs::path destination = hvtest::WriteFile(DocumentsDir() / "out.txs", old);
        const auto operation = Operation(c.module, destination, c.cancel);
        Run(operation);
        EXPECT_EQ(operation->GetOperationStatus(), c.status);
        const hbe::AsyncOperationError error = operation->GetOperationError();
        EXPECT_EQ(error.GetErrorCode(), c.code);
        EXPECT_EQ(error.GetErrorText(), c.text);
        std::vector<UTF16String> warnings;
        // Gathers the warnings into a vector, so their number, order and text are compared at
        // once.
        for (size_t i = 0; i < error.GetWarningCount(); ++i)
            warnings.push_back(error.GetWarningText(i));
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(hvtest::ReadFile(destination), c.committed ? written : old);
        // Fixes the progress at 100 for a committed row. In the other rows the value is compared
        // with itself, which leaves open where it stopped.
        EXPECT_EQ(operation->GetProgress(), c.committed ? 100.0f : operation->GetProgress());
        // No temporary file is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(DocumentsDir()), fs::directory_iterator()), 1);
    }
}

// The folder is checked before the plug-in is called, so neither an open nor a write command
// appears in the module's log.
TEST_F(ExportOperationTest, AFolderThatCannotBeWrittenFailsBeforeThePlugInIsAsked)
{
    std::vector<fs::path> destinations = {DocumentsDir() / "missing" / "out.txs"};
    if (::geteuid() != 0) { // permissions do not stop the superuser
        fs::create_directories(DocumentsDir() / "locked");
        // The folder can be entered and listed, but no file can be created in it.
        fs::permissions(DocumentsDir() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        destinations.push_back(DocumentsDir() / "locked" / "out.txs");
    }
    for (const fs::path& destination : destinations) {
        const auto operation = Operation("Good", destination);
        Run(operation);
        EXPECT_EQ(operation->GetOperationStatus(), hbe::kAsyncOperationStatus_Failed);
        EXPECT_EQ(operation->GetOperationError(), hbe::AsyncOperationError(-1, u"The target directory is not writable."));
        // Holds on the second pass too, although Good is loaded again, so the module's log has to
        // begin anew with each handshake.
        EXPECT_EQ(Calls("Good"), Handshake() + "1\n") << destination;
        EXPECT_FALSE(fs::exists(destination));
    }
    if (::geteuid() != 0)
        fs::permissions(DocumentsDir() / "locked", fs::perms::owner_all);
}

// A record that names audio lying in no file is never written: the session would open with
// its clips offline. A record the caller pointed at files meanwhile is written.
TEST_F(ExportOperationTest, AudioThatLiesInNoFileIsRefusedUntilItsRecordNamesAFile)
{
    const std::string old = "name Old\n";
    // Four bytes are enough, since the test needs a file that exists and not playable audio.
    const fs::path written = hvtest::WriteFile(DocumentsDir() / "audio.wav", "RIFF");
    const struct {
        const char* what;
        UTF16String path;
        bool refused;
    } rows[] = {
        {"audio without a path", u"", true},
        {"a copy not written yet", U(DocumentsDir() / "Conformed Files" / "d 48000 1.wav"), true},
        {"a record pointed at a file", U(written), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path destination = hvtest::WriteFile(DocumentsDir() / "out.txs", old);
        const auto operation = Operation("Good", destination);
        boost::intrusive_ptr<app::session::SessionInfo> session = Session();
        boost::intrusive_ptr<app::session::WaveFileInfo> file(new app::session::WaveFileInfo);
        file->path = row.path;
        session->files.push_back(file);
        // Replaces the record given to the constructor and has to happen before Run, which exports
        // whatever record is set then.
        operation->SetSessionInfo(session);
        // Pairs a path with a name, and the list is the same in every row. The third row passes
        // although both entries are still listed, so a listed entry alone does not refuse the
        // export; the path in the session's own record decides.
        operation->SetAudioWithoutFile({{u"", u"v_audio"}, {U(DocumentsDir() / "Conformed Files" / "d 48000 1.wav"), u"d"}});
        Run(operation);
        EXPECT_EQ(operation->GetOperationStatus(),
                  row.refused ? hbe::kAsyncOperationStatus_Failed : hbe::kAsyncOperationStatus_Completed);
        if (row.refused) {
            EXPECT_NE(operation->GetOperationError().GetErrorText().find(u"lies in no file on disk"), UTF16String::npos);
            // The refusal comes before the destination is touched.
            EXPECT_EQ(hvtest::ReadFile(destination), old);
        }
    }
}

// The operation is never started here, so the progress values come only from the direct callback
// calls.
TEST_F(ExportOperationTest, KeepsWhatTheCallerReadsBack)
{
    const auto operation = Operation("Good", DocumentsDir() / "a.txs");
    EXPECT_EQ(operation->GetDestinationPath(), U(DocumentsDir() / "a.txs"));
    EXPECT_EQ(operation->GetExportType(), hbe::ExportConstants::kExportType_SaveAs);
    EXPECT_EQ(operation->GetSessionInfo()->name, u"Saved");
    boost::intrusive_ptr<app::session::SessionInfo> other(new app::session::SessionInfo);
    operation->SetSessionInfo(other);
    // Compares pointers: the operation hands back the very object it was given, not a copy.
    EXPECT_EQ(operation->GetSessionInfo(), other);

    // The progress callback handed to the plug-in.
    EXPECT_FALSE(ExportMultitrackOperation::EmptyProgressCallback(5, 0, nullptr, operation));
    // Step 5 of 0 is refused before any division, so the progress stays at 0. A negative step and
    // a missing operation are refused as well.
    EXPECT_EQ(operation->GetProgress(), 0.0f);
    EXPECT_FALSE(ExportMultitrackOperation::EmptyProgressCallback(-1, 10, nullptr, operation));
    EXPECT_FALSE(ExportMultitrackOperation::EmptyProgressCallback(1, 10, nullptr, nullptr));
    EXPECT_TRUE(ExportMultitrackOperation::EmptyProgressCallback(3, 4, u"Three", operation));
    // 3 of 4 steps give 3 / 4 * 100 = 75.
    EXPECT_EQ(operation->GetProgress(), 75.0f);
    EXPECT_EQ(operation->GetProgressDescription(), u"Three");
    EXPECT_TRUE(ExportMultitrackOperation::EmptyProgressCallback(0, 10, nullptr, operation));
    EXPECT_EQ(operation->GetProgress(), 0.0f);
    // A null text means no new description: the progress went back to 0 but "Three" stays.
    EXPECT_EQ(operation->GetProgressDescription(), u"Three");
    operation->Cancel();
    // The same arguments would be accepted before the cancel, so false is the sign that the
    // operation was cancelled.
    EXPECT_FALSE(ExportMultitrackOperation::EmptyProgressCallback(1, 10, nullptr, operation));
}

TEST_F(ExportOperationTest, TheHostWordsSavesAndAutoSaves)
{
    // This fixture does not create the host's plug-ins folder, so the test builds it and places
    // the module before Initialize scans it.
    const fs::path folder = AppDir() / "Plug-Ins" / "Session";
    fs::create_directories(folder);
    fs::copy_file(fs::path(HV_TEST_SESSION_MODULE_DIR) / "Good.hses", folder / "Good.hses");
    app::SessionHost& host = app::SessionHost::Instance();
    ASSERT_TRUE(host.Initialize(nullptr, {}));
    const auto id = zvcore::utility::Guid::FromString("0b7f1a52-3c1e-4d5e-9f00-5e55105e0001");
    const struct {
        bool autoSave;
        const char16_t* description;
        const char16_t* progress;
    } cases[] = {
        {false, u"Multitrack Save", u"Saving Multitrack..."},
        {true, u"Recovery Data Auto Save", u"Auto Saving Recovery Data..."},
    };
    for (const auto& c : cases) {
        const auto operation = host.CreateExportOperation(U(DocumentsDir() / "a.txs"), id, Session(),
                                                          hbe::ExportConstants::kExportType_Save, c.autoSave);
        ASSERT_TRUE(operation);
        EXPECT_EQ(operation->GetGeneralDescription(), c.description);
        EXPECT_EQ(operation->GetProgressDescription(), c.progress);
        // Creating an operation does not run it; the caller starts it, so nothing has been written
        // at this point.
        EXPECT_EQ(operation->GetOperationStatus(), hbe::kAsyncOperationStatus_NotStarted);
    }
    EXPECT_FALSE(host.ExportFile(U(DocumentsDir() / "a.txs"), id, Session(), hbe::ExportConstants::kExportType_Save,
                                 {}, nullptr));
    // Unlike the host's own fixture, this one does not end the host in TearDown. Without this call
    // the singleton would carry the loaded module into the next test.
    host.Terminate();
}

} // namespace
