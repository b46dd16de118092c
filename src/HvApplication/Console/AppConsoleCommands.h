#pragma once
// The "app." debug console commands: favorites, batch actions, multitrack recording and the
// crash and exception tests. They keep nothing between runs.

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "zvcore/console/Console.h"

namespace app {
class Document;
}

namespace app::ConsoleCommands {

// Each command is built from the name and help text it is registered with; Create is its creator.
#define HV_DECLARE_APP_COMMAND(Name)                                                                   \
    class Name : public zvcore::console::Command {                                                   \
    public:                                                                                            \
        using zvcore::console::Command::Command;                                                       \
        void Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out) override;  \
        static zvcore::console::Command* Create(const zvcore::UTF16String& name,                      \
                                                const zvcore::UTF16String& help);                      \
    };

HV_DECLARE_APP_COMMAND(ArmTrackForRecordCommand)
HV_DECLARE_APP_COMMAND(CreateFavoriteFromCurrentEffect)
HV_DECLARE_APP_COMMAND(CreateNewFavorite)
HV_DECLARE_APP_COMMAND(ForceCrashCommand)
HV_DECLARE_APP_COMMAND(ListBatchActions)
HV_DECLARE_APP_COMMAND(ListFavorites)
HV_DECLARE_APP_COMMAND(RemoveFavorite)
HV_DECLARE_APP_COMMAND(RunBatchAction)
HV_DECLARE_APP_COMMAND(RunFavorite)
HV_DECLARE_APP_COMMAND(SetRecordingBitDepthCommand)
HV_DECLARE_APP_COMMAND(ThrowErrorCommand)
HV_DECLARE_APP_COMMAND(UpdateFavorite)

#undef HV_DECLARE_APP_COMMAND

/// Where the commands find the active document. There is no document manager yet, so by default no
/// document is active; a host or test that has documents installs its own. An empty function
/// restores the default.
using ActiveDocumentFunction = boost::function<boost::intrusive_ptr<Document>()>;
void SetActiveDocumentFunction(ActiveDocumentFunction function);

} // namespace app::ConsoleCommands
