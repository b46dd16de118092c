#include "Tonewise/ActionExecutor.h"

#include <set>

#include "Multitrack/Document/DocumentActionHelper.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/MixTypeUtils.h"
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

void ActionExecutor::MarkSessionsOfClipsChanged(const std::set<boost::intrusive_ptr<hbe::Clip>>& clips)
{
    if (clips.empty())
        return;
    // Gathered first: marking a document dirty may be heard by code that changes the documents.
    std::set<boost::intrusive_ptr<MultitrackDocument>> sessions;
    for (const boost::intrusive_ptr<hbe::Clip>& clip : clips)
        if (boost::intrusive_ptr<MultitrackDocument> session = MixTypeUtils::FindSessionHoldingClip(clip))
            sessions.insert(session);
    for (const boost::intrusive_ptr<MultitrackDocument>& session : sessions)
        session->SetDocumentExplicitlyDirty();
}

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
    if (!action)
        return false;
    const boost::intrusive_ptr<zvundo::Action> wrapper = Prepare(action);
    if (!wrapper)
        return false;
    ClipWriteRecorder written;
    {
        execution_(true, flag);
        EndNotice end{execution_, flag};
        // Playback-safe: the active document's playback goes on, and no other document is touched.
        DocumentActionHelper::ExecuteActionOnActiveDocumentWithoutUndo(wrapper);
    }
    // No history entry says the sessions changed: without this a close or an auto-save would drop
    // the clips' new settings. A refused write has thrown by now, its values put back.
    MarkSessionsOfClipsChanged(written.GetClips());
    return true;
}

boost::signals2::connection ActionExecutor::RegisterForActionExecution(const ExecutionSignal::slot_type& slot)
{
    return execution_.connect(slot);
}

} // namespace app::Tonewise
