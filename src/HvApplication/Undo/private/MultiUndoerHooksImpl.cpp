/*
 * Turns the library's per-action callbacks into a usage event after a post and a signal before
 * each undo or redo; the remaining callbacks are deliberately empty overrides.
 */
#include "Undo/MultiUndoerHooksImpl.h"

#include <memory>
#include <string>
#include <utility>

#include "zvcore/config/UsageLogger.h"

namespace app {

MultiUndoerHooksImpl::MultiUndoerHooksImpl() = default;
MultiUndoerHooksImpl::~MultiUndoerHooksImpl() = default;

void MultiUndoerHooksImpl::OnBeforePostAction(boost::intrusive_ptr<zvundo::Action>) {}

void MultiUndoerHooksImpl::OnAfterPostAction(boost::intrusive_ptr<zvundo::Action> action)
{
    // The name is read from the action below, so a null one is not logged.
    if (!action)
        return;
    // Without a logger the event is dropped; otherwise the local shared pointer keeps the logger
    // alive during the call.
    if (std::shared_ptr<zvcore::config::UsageLogger> logger = zvcore::config::UsageLogger::Get())
        logger->LogEvent("Action", nullptr, zvcore::UTF16to8(action->GetActionString()), std::string());
}

void MultiUndoerHooksImpl::OnBeforeUndoAction(boost::intrusive_ptr<zvundo::Action> action)
{
    beforeUndoRedo_(std::move(action), false);
}

void MultiUndoerHooksImpl::OnAfterUndoAction(boost::intrusive_ptr<zvundo::Action>) {}

void MultiUndoerHooksImpl::OnBeforeRedoAction(boost::intrusive_ptr<zvundo::Action> action)
{
    beforeUndoRedo_(std::move(action), true);
}

void MultiUndoerHooksImpl::OnAfterRedoAction(boost::intrusive_ptr<zvundo::Action>) {}

} // namespace app
