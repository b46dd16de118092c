#include <memory>
#include <utility>

#include "Asset/Asset.h"
#include "Document/Document.h"
#include "Document/DocumentSignals.h"
#include "Document/private/DocumentImpl.h"
#include "Localization/LocString.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/utility/HighPrecisionTime.h"
#include "zvcore/utility/NumberConversion.h"

namespace app {

namespace {

// The group of completions of jobs run on behalf of others.
constexpr int kExternalCompletionGroup = 50;

/// Queues the job; false, traced, when the back end refuses it. Callers list a job on the asset
/// only once it is queued: a refused one never runs, and listed it would keep the document busy.
bool QueueJob(const Document::AsyncOperationPtr& operation, int queueType)
{
    if (hbe::AsyncQueueManager::Queue(operation, queueType))
        return true;
    static const zvcore::debug::TraceChannel trace("app::Document", 1);
    trace("the back end refused to queue \"" + zvcore::UTF16to8(operation->GetGeneralDescription()) + "\"");
    return false;
}

} // namespace

Document::AsyncCompletion Document::GuardedByDocument(const AsyncCompletion& completion) const
{
    if (!completion)
        return {};
    return [token = std::weak_ptr<const bool>(impl_->lifetimeToken), completion](AsyncOperationPtr operation) {
        if (token.lock())
            completion(std::move(operation));
    };
}

void Document::StartAsyncOperation(AsyncOperationPtr operation, const AsyncCompletion& completion, int group)
{
    if (!operation)
        return;
    // Ahead of the asset's own bookkeeping, so the completion still finds the job current.
    if (completion)
        operation->ConnectToProcessingFinishedSignal(GuardedByDocument(completion), group);
    if (boost::intrusive_ptr<Asset> asset = GetAsset()) {
        // Its end comes on this thread, so it cannot arrive before the asset has listed it.
        if (QueueJob(operation, hbe::AsyncQueueManager::kQueue_Normal))
            asset->StartNewJob(operation);
    } else {
        // Nothing can run it: it ends at once, and the completion hears of it like of any end.
        operation->Cancel();
    }
}

void Document::StartAsyncOperation(AsyncOperationPtr operation, const AsyncCompletion& completion, bool preview)
{
    if (!operation)
        return;
    if (completion)
        operation->ConnectToProcessingFinishedSignal(GuardedByDocument(completion), kExternalCompletionGroup);
    if (boost::intrusive_ptr<Asset> asset = GetAsset()) {
        if (QueueJob(operation, preview ? hbe::AsyncQueueManager::kQueue_Preview : hbe::AsyncQueueManager::kQueue_Normal))
            asset->AddNewExternalJob(operation, preview);
    } else {
        operation->Cancel();
    }
}

void Document::UpdateStatusFromAsyncOperation(AsyncOperationPtr operation)
{
    if (!operation)
        return;
    zvcore::UTF16String text;
    if (operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed) {
        text = zvcore::utility::ReplaceInString(
            GetLocString("$$$/app/Document/JobProcessingMsg=@0 completed in @1 seconds"),
            operation->GetGeneralDescription(),
            zvcore::utility::NumberToString(operation->GetDurationOfOperationInSeconds(), 1, 2, 0, 31));
        zvcore::UTF16String completionText;
        if (operation->GetCompletionText(completionText) && !completionText.empty())
            text += u" \u25CF " + completionText;
    } else {
        text = zvcore::utility::ReplaceInString(
            GetLocString("$$$/app/Document/JobProcessingFailedMsg=@0 failed to complete"),
            operation->GetGeneralDescription());
    }
    SetStatusMessage(text);
}

void Document::SetStatusMessage(const zvcore::UTF16String& text)
{
    SetStatusMessage(StatusMessage(text, zvcore::utility::HighPrecisionTime::GetTickCount()));
}

void Document::SetStatusMessage(const StatusMessage& message)
{
    impl_->statusMessage = message;
    impl_->statusUpdated(boost::intrusive_ptr<Document>(this));
}

const Document::StatusMessage& Document::GetStatusMessage() const { return impl_->statusMessage; }

} // namespace app
