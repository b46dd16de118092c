#include "Console/AppConsoleCommands.h"
#include "Diagnostics/SigningConsoleCommands.h"
#include "Startup/Initializer.h"
#include "Tests/ModuleTestSuite.h"
#include "zvcore/console/Console.h"

namespace app {

namespace {

struct AppCommand {
    const char* name;
    const char* help;
    zvcore::console::Command* (*create)(const zvcore::UTF16String&, const zvcore::UTF16String&);
};

namespace acc = ConsoleCommands;

// In registration order.
const AppCommand kAppCommands[] = {
    {"app.ArmTrackForRecord", "app.ArmTrackForRecord - Arm an audio clip track for record.",
     &acc::ArmTrackForRecordCommand::Create},
    {"app.createFavoriteFromCurrentEffect",
     "app.createFavoriteFromCurrentEffect <favorite name> - creates a favorite from the current open effect",
     &acc::CreateFavoriteFromCurrentEffect::Create},
    {"app.createNewFavorite", "app.createNewFavorite <action id> <favorite name> - creates a new favorite",
     &acc::CreateNewFavorite::Create},
    {"app.ForceCrash", "app.ForceCrash - Force application to crash to test crash reporter and crash recovery.",
     &acc::ForceCrashCommand::Create},
    {"app.listBatchActions", "app.listBatchActions - lists all registered batch actions",
     &acc::ListBatchActions::Create},
    {"app.listFavorites", "app.listFavorites - lists all current favorites", &acc::ListFavorites::Create},
    {"app.removeFavorite", "app.removeFavorite <favorite name> - removes a favorite", &acc::RemoveFavorite::Create},
    {"app.runBatchAction", "app.runBatchAction <action id> - runs a batch action", &acc::RunBatchAction::Create},
    {"app.runFavorite", "app.runFavorite <favorite name> - run/execute a favorite", &acc::RunFavorite::Create},
    {"app.SetRecordingBitDepth", "app.SetRecordingBitDepth - Set the recording bit depth.",
     &acc::SetRecordingBitDepthCommand::Create},
    {"app.ThrowError", "app.ThrowError - Force throw exception to test top-level Exception Handling.",
     &acc::ThrowErrorCommand::Create},
    {"app.updateFavorite",
     "app.updateFavorite <favorite name> - displays ui so you can change the settings of a favorite",
     &acc::UpdateFavorite::Create},
};

} // namespace

// The suite guards its own registration.
void Initializer::RegisterUnitTests() { RegisterModuleTestSuite(); }

void Initializer::RegisterAppConsoleCommands()
{
    for (const AppCommand& command : kAppCommands)
        zvcore::console::CommandRegistry::RegisterCommand(zvcore::AsciiToUTF16(command.name),
                                                          zvcore::AsciiToUTF16(command.help), command.create);
    // The signature commands come last, after the application's own.
    kpxsign::ConsoleCommands::RegisterCommands();
}

} // namespace app
