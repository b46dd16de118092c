#include "Tonewise/ActionExecutor.h"

#include "Multitrack/Document/DocumentActionHelper.h"
#include "Undo/HistoryActionTypes.h"
#include "tonewise/TonewiseConstants.h"

namespace app::Tonewise {

namespace {

/// Emits the end notice when it goes out of scope, also when the execution throws.
struct EndNotice {
    tonewise::ActionExecutor::ExecutionSignal& signal;
    bool flag;
    ~EndNotice() { signal(false, flag); }
};

} // namespace

boost::intrusive_ptr<zvundo::Action> ActionExecutor::Prepare(const boost::intrusive_ptr<zvundo::Action>& action)
{
    boost::intrusive_ptr<zvundo::Action> wrapper = DocumentActionHelper::WrappInPlaybackSafeAction(action);
    if (!wrapper)
        return nullptr;
    const zvcore::UTF16String type = wrapper->GetActionType();
    if (type == tonewise::kActionType_SetMixTypeModelParam)
        wrapper->SetActionType(kHistoryActionType_Metadata);
    else if (type == tonewise::kActionType_SetSectionModelParam)
        wrapper->SetActionType(kHistoryActionType_AudioFilter);
    else if (type == tonewise::kActionType_SetClipLoudness)
        wrapper->SetActionType(kHistoryActionType_GainChange);
    else
        wrapper->SetActionType(type);
    return wrapper;
}

bool ActionExecutor::ExecuteAction(const boost::intrusive_ptr<zvundo::Action>& action)
{
    execution_(true, true);
    EndNotice end{execution_, true};
    return DocumentActionHelper::ExecuteActionOnActiveDocument(Prepare(action));
}

bool ActionExecutor::ExecuteActionWithoutUndo(const boost::intrusive_ptr<zvundo::Action>& action, bool flag)
{
    execution_(true, flag);
    EndNotice end{execution_, flag};
    DocumentActionHelper::ExecuteActionOnActiveDocumentWithoutUndo(Prepare(action));
    return true;
}

boost::signals2::connection ActionExecutor::RegisterForActionExecution(const ExecutionSignal::slot_type& slot)
{
    return execution_.connect(slot);
}

} // namespace app::Tonewise
