// --session "plugins": the session plug-ins the host knows, run as a program over test modules and
// in-process for the cached state, which only the plug-in information cache gives.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "HostSessionTestSupport.h"
#include "SessionRecords/SessionInfo.h"
#include "hbe/AsyncOperation.h"
#include "SessionEdits.h"
#include "SessionHost/SessionHost.h"
#include "TempFolders.h"
#include "zvcore/UTF16Streams.h"
#include "zvcore/threads/Threads.h"

namespace {

namespace fs = std::filesystem;

// Installs test modules into the folders of the fixture and reads how the host lists, caches and
// uses them. The first two tests start the host as a program through RunHost, so Install must come
// first and the printed text is all they see. The other two work in this process on the single
// SessionHost instance: they set up modules, call Initialize, use it and end with Terminate,
// because that instance outlives a test. The two ids below tie a listed plug-in, or an export
// request, to its module.
const char* const kGood = "0b7f1a52-3c1e-4d5e-9f00-5e55105e0001";
const char* const kSecond = "0b7f1a52-3c1e-4d5e-9f00-5e55105e00aa";

class HostSessionPlugIns : public hvtest::IsolatedFolders {
protected:
    // Takes the bare module name and adds the .hses ending itself. Creating the folder again is
    // harmless, but copy_file throws when the target is already there, so install a module once
    // per test.
    void Install(const std::string& module)
    {
        const fs::path folder = AppDir() / "Plug-Ins" / "Session";
        fs::create_directories(folder);
        fs::copy_file(fs::path(HV_TEST_SESSION_MODULE_DIR) / (module + ".hses"), folder / (module + ".hses"));
    }
};

TEST_F(HostSessionPlugIns, ListsTheLoadedAndTheRefusedModules)
{
    Install("Good");
    Install("NullInArray");
    Install("Version2"); // refused in its handshake
    int status = 0;
    const std::string out = hosttest::RunHost("--session plugins", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(std::string("  plugin ") + kGood +
                       " module=Good state=loaded description=\"Test Good\" inputs=txs outputs=txs\n"),
              std::string::npos)
        << out;
    // Searches from "module=" on, so the id is left open. The newline straight after "outputs=" is
    // part of the check: a plug-in without outputs prints an empty list, not a missing field.
    EXPECT_NE(out.find("module=NullInArray state=loaded description=\"Test NullInArray\" inputs=a,b outputs=\n"),
              std::string::npos)
        << out;
    // A module refused in its handshake has given no id, so the listing shows a dash in its place
    // and stops after the state.
    EXPECT_NE(out.find("  plugin - module=Version2 state=failed\n"), std::string::npos) << out;

    const std::string help = hosttest::RunHost("--help", status);
    EXPECT_NE(help.find(" plugins\n"), std::string::npos) << help;
    std::string errors;
    // The inner quotes keep both words in one --session argument, so the verb receives a word it
    // does not take. The run must fail and name the verb.
    hosttest::RunHost("--session \"plugins all\"", status, errors);
    EXPECT_NE(status, 0);
    EXPECT_NE(errors.find("plugins"), std::string::npos) << errors;
}

// The plug-in information cache between runs with one preferences folder: the second run loads
// nothing, and a touched module makes the third load every module again.
TEST_F(HostSessionPlugIns, ASecondRunTakesThePlugInsFromTheCache)
{
    for (const char* module : {"Good", "NullInArray", "WarnOnSuccess"})
        Install(module);
    // All three runs share this folder; what the first run writes there is what the second one
    // reads.
    const std::string prefs = "--prefs '" + PrefsDir().string() + "' ";
    // Gives the word after "state=" for each module, in the order installed, or "none" for a
    // module that is not listed. From "module=Good state=loaded description=..." it cuts at the
    // next space and gives "loaded".
    const auto states = [&](const std::string& out) {
        std::vector<std::string> found;
        for (const char* module : {"module=Good state=", "module=NullInArray state=", "module=WarnOnSuccess state="}) {
            const size_t at = out.find(module);
            found.push_back(at == std::string::npos ? "none"
                                                    : out.substr(at + std::strlen(module),
                                                                 out.find(' ', at + std::strlen(module)) - at -
                                                                     std::strlen(module)));
        }
        return found;
    };
    int status = 0;
    const std::string first = hosttest::RunHost(prefs + "--session plugins", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(states(first), (std::vector<std::string>{"loaded", "loaded", "loaded"})) << first;
    EXPECT_TRUE(fs::exists(PrefsDir() / "SessionPlugInInfoCache.xml"));

    const std::string second = hosttest::RunHost(prefs + "--session plugins", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(states(second), (std::vector<std::string>{"cached", "cached", "cached"})) << second;

    const fs::path good = AppDir() / "Plug-Ins" / "Session" / "Good.hses";
    // Only the time stamp moves, by three seconds, so a file system that keeps coarse times still
    // shows a difference. The bytes of the module stay as they were.
    fs::last_write_time(good, fs::last_write_time(good) + std::chrono::seconds(3));
    const std::string third = hosttest::RunHost(prefs + "--session plugins", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(states(third), (std::vector<std::string>{"loaded", "loaded", "loaded"})) << third;
}

TEST_F(HostSessionPlugIns, ACachedPlugInIsListedUntilItsFirstUse)
{
    zvcore::threads::RegisterMainThread();
    Install("Good");
    Install("Second");
    // Second is described here and Good is not, so one listing shows both states. The description
    // is invented for this entry: finding it in the output shows that the text came from the
    // cache. No outputs are set, hence the empty list expected below.
    app::SessionPlugInInfo cached;
    cached.id = zvcore::utility::Guid::FromString(kSecond);
    cached.moduleName = u"Second";
    cached.description = u"From the cache";
    cached.inputs = {{{u"txs"}, u"Text Session"}};
    const std::vector<app::SessionPlugInInfo> cache = {cached};
    ASSERT_TRUE(app::SessionHost::Instance().Initialize(&cache, {}));

    std::string printed;
    zvcore::UTF16OutputStream out([&](const zvcore::UTF16String& text) { printed += zvcore::UTF16to8(text); });
    zvcore::UTF16OutputStream err([](const zvcore::UTF16String&) {});
    ASSERT_TRUE(hvhost::RunSessionEdit("plugins", out, err));
    // Text may still sit in the stream, so flush before comparing. The comparison covers the whole
    // output, which also fixes the order and rules out further plug-ins.
    out.Flush();
    EXPECT_EQ(hosttest::PlainLineEnds(printed), std::string("  plugin ") + kGood +
                           " module=Good state=loaded description=\"Test Good\" inputs=txs outputs=txs\n"
                           "  plugin " + kSecond +
                           " module=Second state=cached description=\"From the cache\" inputs=txs outputs=\n");
    app::SessionHost::Instance().Terminate();
}

using hvtest::ScopedEnvironment;

class HostSessionExport : public hosttest::SessionEditTest {};

TEST_F(HostSessionExport, ASessionIsWrittenThroughItsPlugInAsAJobOfTheDocument)
{
    // Declared before the two environment objects and so destroyed after them. The variables must
    // be set before Initialize, which has to find the module copied below.
    hvtest::TempDir folders;
    const ScopedEnvironment app("HV_APP_DIR", (folders / "app").string());
    const ScopedEnvironment prefs("HV_PREFS_DIR", (folders / "prefs").string());
    fs::create_directories(folders / "app" / "Plug-Ins" / "Session");
    fs::copy_file(fs::path(HV_TEST_SESSION_MODULE_DIR) / "Good.hses", folders / "app" / "Plug-Ins" / "Session" / "Good.hses");
    app::SessionHost& host = app::SessionHost::Instance();
    ASSERT_TRUE(host.Initialize(nullptr, {}));
    ASSERT_TRUE(Run("new " + (folders / "s.hvsx").string() + " 48000 stereo tracks=none")) << failed;
    ASSERT_TRUE(Session());

    // The record says 44100 while the open session runs at 48000. "rate 44100" in the written file
    // therefore shows that the export took the record, not the session.
    boost::intrusive_ptr<app::session::SessionInfo> record(new app::session::SessionInfo);
    record->name = u"Exported";
    record->sampleRate = 44100;
    const fs::path target = folders / "out.txs";
    // -1 stands for "not reported yet". ExportFile returning true means just that the job was
    // started; the result comes later through the callback, so the test pumps until this value
    // changes.
    int status = -1;
    const auto id = zvcore::utility::Guid::FromString(kGood);
    ASSERT_TRUE(host.ExportFile(zvcore::UTF8to16(target.string()), id, record, hbe::ExportConstants::kExportType_Export,
                                [&](boost::intrusive_ptr<hbe::AsyncOperation> operation) {
                                    status = operation->GetOperationStatus();
                                },
                                Session()));
    EXPECT_TRUE(assettest::PumpUntil([&] { return status != -1; }));
    EXPECT_EQ(status, hbe::kAsyncOperationStatus_Completed);
    EXPECT_EQ(hvtest::ReadFile(target), "name Exported\nrate 44100\n");
    // No plug-in for the handler: nothing starts.
    EXPECT_FALSE(host.ExportFile(zvcore::UTF8to16(target.string()), zvcore::utility::Guid::Create(), record,
                                 hbe::ExportConstants::kExportType_Export, {}, Session()));
    host.Terminate();
}

} // namespace
