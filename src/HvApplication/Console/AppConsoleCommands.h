#pragma once
// The "app." debug console commands: favorites, batch actions, multitrack recording and the
// crash and exception tests. They keep nothing between runs.

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "Diagnostics/ConsoleCommand.h"

namespace app {
class Document;
}

namespace app::ConsoleCommands {

HV_DECLARE_CONSOLE_COMMAND(ArmTrackForRecordCommand)
HV_DECLARE_CONSOLE_COMMAND(CreateFavoriteFromCurrentEffect)
HV_DECLARE_CONSOLE_COMMAND(CreateNewFavorite)
HV_DECLARE_CONSOLE_COMMAND(ForceCrashCommand)
HV_DECLARE_CONSOLE_COMMAND(ListBatchActions)
HV_DECLARE_CONSOLE_COMMAND(ListFavorites)
HV_DECLARE_CONSOLE_COMMAND(RemoveFavorite)
HV_DECLARE_CONSOLE_COMMAND(RunBatchAction)
HV_DECLARE_CONSOLE_COMMAND(RunFavorite)
HV_DECLARE_CONSOLE_COMMAND(SetRecordingBitDepthCommand)
HV_DECLARE_CONSOLE_COMMAND(ThrowErrorCommand)
HV_DECLARE_CONSOLE_COMMAND(UpdateFavorite)


/// Where the commands find the active document: the document manager's by default; a host or test
/// may install its own. An empty function restores the default.
using ActiveDocumentFunction = boost::function<boost::intrusive_ptr<Document>()>;
void SetActiveDocumentFunction(ActiveDocumentFunction function);

} // namespace app::ConsoleCommands
