// The status lines hvhost prints for background saves.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AutoSaveStatus.h"
#include "AutoSaveTestSupport.h"
#include "Document/DocumentManager.h"
#include "Preferences/ApplicationSettings.h"
#include "Session/AutoSaveManager.h"
#include "TempFolders.h"
#include "zvcore/threads/Threads.h"

namespace {

// Checks the text of a status line by itself, then the whole way from a background save to that
// line. In the second part a client is registered with the auto-save manager, a document is added
// while a printer exists, and pumping the manual time makes the save whose message reaches the
// printer's callback.
TEST(HostAutoSaveStatus, TheSecondsStandInForThePlaceholder)
{
    // Seconds get two decimals at every placeholder. 0.125 is exact in binary, so it is a true tie
    // and comes out as the even 0.12. The last literal is split because the hex escape would
    // otherwise take the following "e" as another digit.
    const struct {
        const char16_t* message;
        double seconds;
        const char* line;
    } cases[] = {
        {u"Backup save completed in @0 seconds", 1.5, "status Backup save completed in 1.50 seconds"},
        {u"no placeholder", 3.0, "status no placeholder"},
        {u"@0 and @0", 0.125, "status 0.12 and 0.12"},
        {u"Sauvegarde termin\u00e9e en @0 s", 2.0, "status Sauvegarde termin\xC3\xA9" "e en 2.00 s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hvhost::FormatAutoSaveStatus(c.message, c.seconds), c.line);
}

class HostAutoSave : public hvtest::IsolatedFolders {};

TEST_F(HostAutoSave, AWrittenSavesStatusIsPrintedWhileThePrinterLives)
{
    using Settings = app::ApplicationSettings;
    zvcore::threads::RegisterMainThread();
    ASSERT_TRUE(Settings::Get().Initialize(false, Settings::ApplicationSettingsFile, nullptr));
    autosavetest::ManualTime time;
    auto& manager = app::AutoSaveManager::GetInstance();
    manager.Initialize();
    std::vector<std::string> lines;
    boost::intrusive_ptr<autosavetest::TestClient> client(
        new autosavetest::TestClient("c", std::make_shared<autosavetest::ClientJournal>(), false, 1000));
    client->message = u"Saved in @0 seconds";
    client->messageSeconds = 0.5;
    manager.AddClient(client);
    {
        // The document is added, saved and removed inside this block, so the one expected line
        // must arrive before the printer is destroyed.
        const hvhost::AutoSaveStatusPrinter printer([&](const std::string& line) { lines.push_back(line); });
        const boost::intrusive_ptr<autosavetest::KindDocument> document = autosavetest::KindDocument::Create();
        app::DocumentManager::Get().AddDocuments({document});
        time.Pump();
        app::DocumentManager::Get().RemoveDocument(document);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"status Saved in 0.50 seconds"}));
    manager.Terminate();
    Settings::Get().Terminate(Settings::ApplicationSettingsFile, false);
}

} // namespace
