#include "Batch/Actions/MultiBatchAction.h"

#include <list>
#include <string>

#include <boost/bind/bind.hpp>

#include "Asset/WaveAsset.h"
#include "Batch/Actions/BatchAction.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Batch/Actions/NewFileBatchAction.h"
#include "Batch/Actions/SetChannelsBatchAction.h"
#include "Batch/Actions/SetSelectionBatchAction.h"
#include "Localization/LocString.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"

namespace app {

namespace {

using zvcore::proplist::PropList;

// After the document's own handlers of a finished job: the next step sees what the job did.
constexpr int kProcessingFinishedGroup = 69;

const zvcore::UTF16String kSetSelectionID = u"SetSelectionType";
const zvcore::UTF16String kSetChannelsID = u"SetChannelsType";
const zvcore::UTF16String kNewFileID = u"NewFileType";
const zvcore::UTF16String kMixPasteID = u"MixPaste";

std::string ActionKey(size_t index) { return "Action" + std::to_string(index); }

// One run of a chain. It lives while the run is going on (the call that runs it, or the
// connection to the job it waits for) and is let go when the chain ends.
class MultiBatchActionExecutor : public zvcore::utility::RefCountedObject, private boost::noncopyable {
public:
    MultiBatchActionExecutor(MultiBatchAction::Actions actions, MultiBatchAction::NewDocumentHandlers handlers)
        : actions_(std::move(actions)), handlers_(std::move(handlers))
    {
    }

    static void StartExecution(const boost::intrusive_ptr<MultiBatchActionExecutor>& self,
                               boost::intrusive_ptr<WaveDocument> document)
    {
        self->RecordDocumentState(document);
        Run(self, std::move(document));
    }

private:
    void RecordDocumentState(const boost::intrusive_ptr<WaveDocument>& document)
    {
        hasRecordedSelection_ = false;
        hasRecordedChannels_ = false;
        recordedChannels_.clear();
        if (!document)
            return;
        const int64_t length = document->GetSelectionLength();
        if (length > 0 && length != document->GetDuration()) {
            hasRecordedSelection_ = true;
            recordedSelectionStart_ = document->GetSelectionLeft();
            recordedSelectionLength_ = length;
        }
        hasRecordedChannels_ = document->IsAnyChannelDisabled();
        if (hasRecordedChannels_)
            SetChannelsBatchAction::GetSelectedChannelIndexesFromDocument(document, recordedChannels_);
    }

    // Steps that start no job follow one another here, in a loop: a long chain of them never
    // nests. A step that starts one hands the rest to the job's finished notification.
    static void Run(const boost::intrusive_ptr<MultiBatchActionExecutor>& self, boost::intrusive_ptr<WaveDocument> document)
    {
        MultiBatchActionExecutor& e = *self;
        while (e.lastSucceeded_ && e.position_ < e.actions_.size()) {
            zvcore::UTF16String error;
            e.ExecuteStep(document, error);
            if (!e.lastSucceeded_) {
                // Busy only redrawing what the step before changed, it still tells why: nothing
                // else would, and the chain would pass for done.
                if (document &&
                    (!document->IsBusy() || document->GetBusyType() == Document::kBusyType_GeneratingDisplay)) {
                    if (error.empty())
                        error = GetLocString("$$$/app/MultiBatchAction/GenericError=There was a problem applying the favorite");
                    document->CreateAlert(error, Document::kAlertType_Error, false);
                }
                e.TellEnded(document, false, error);
                return;
            }
            const boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
            if (!asset) {
                e.TellEnded(document, false, {});
                return;
            }
            if (const Asset::JobPtr job = asset->GetCurrentProcessingJob(false)) {
                if (job->ConnectToProcessingFinishedSignal(
                        boost::bind(&MultiBatchActionExecutor::OnProcessingFinished, boost::placeholders::_1, self, document),
                        kProcessingFinishedGroup))
                    return;
                // Its end was told already: go on only after a success.
                if (!EndedForTheNextStep(*job)) {
                    e.TellEnded(document, false, job->GetOperationError().GetErrorText());
                    return;
                }
            }
            ++e.position_;
        }
        if (e.lastSucceeded_)
            e.TellEnded(document, true, {});
    }

    // Only a chain that went on in a new document tells its end: the caller follows the document
    // it started on itself.
    void TellEnded(const boost::intrusive_ptr<WaveDocument>& document, bool succeeded, const zvcore::UTF16String& why)
    {
        if (moved_ && handlers_.ended) {
            moved_ = false;
            handlers_.ended(document, succeeded, why);
        }
    }

    // A job the user cancelled ends the chain even when its work was done before the cancel
    // reached it (a quick edit ends on its worker before the main thread hears of it): what it
    // made is kept, the steps after it do not run.
    static bool EndedForTheNextStep(const hbe::AsyncOperation& job)
    {
        return job.GetOperationStatus() == hbe::kAsyncOperationStatus_Completed && !job.IsCancelRequested();
    }

    static void OnProcessingFinished(const boost::intrusive_ptr<hbe::AsyncOperation>& job,
                                     const boost::intrusive_ptr<MultiBatchActionExecutor>& self,
                                     const boost::intrusive_ptr<WaveDocument>& document)
    {
        // A cancelled or failed job ends the chain without a message: the job told of itself.
        if (!job || !EndedForTheNextStep(*job) || !self->lastSucceeded_) {
            self->TellEnded(document, false, job ? job->GetOperationError().GetErrorText() : zvcore::UTF16String());
            return;
        }
        ++self->position_;
        Run(self, document);
    }

    void ExecuteStep(boost::intrusive_ptr<WaveDocument>& document, zvcore::UTF16String& error)
    {
        const boost::intrusive_ptr<BatchAction>& action = actions_[position_];
        if (!action || !document) {
            lastSucceeded_ = false;
            return;
        }
        const zvcore::UTF16String& id = action->GetID();
        if (id == kSetSelectionID) {
            // A selection of part of the frequencies is kept as it is.
            if (document->IsFrequencySelectionEnabled() && document->IsValidFrequencySelection() &&
                !document->IsFullFrequencySelection())
                return;
            auto* selection = dynamic_cast<SetSelectionBatchAction*>(action.get());
            if (!selection)
                return;
            lastSucceeded_ = hasRecordedSelection_
                                 ? selection->ExecuteOnDocumentSelection(document, recordedSelectionStart_,
                                                                         recordedSelectionLength_)
                                 : selection->ExecuteOnDocument(document);
            if (!lastSucceeded_)
                error = GetLocString("$$$/app/MultiBatchAction/SelectionError=The recorded time selection could not be applied");
        } else if (id == kSetChannelsID) {
            auto* channels = dynamic_cast<SetChannelsBatchAction*>(action.get());
            if (!channels)
                return;
            lastSucceeded_ = hasRecordedChannels_ ? channels->ExecuteOnDocumentChannels(document, recordedChannels_)
                                                  : channels->ExecuteOnDocument(document);
        } else if (id == kNewFileID) {
            auto* newFile = dynamic_cast<NewFileBatchAction*>(action.get());
            if (!newFile)
                return;
            const boost::intrusive_ptr<WaveDocument> made = newFile->Execute();
            lastSucceeded_ = made != nullptr;
            if (made) {
                hasRecordedSelection_ = false;
                hasRecordedChannels_ = false;
                const boost::intrusive_ptr<WaveDocument> source = document;
                document = made;
                if (handlers_.moved) {
                    moved_ = true;
                    handlers_.moved(source, made);
                }
            }
        } else if (id == kMixPasteID) {
            lastSucceeded_ = action->ExecuteOnDocument(document);
            if (!lastSucceeded_)
                error = GetLocString(
                    "$$$/app/MultiBatchAction/MixPasteError=Invalid Audio Source specified, Mix Paste could not be done.");
        } else {
            lastSucceeded_ = action->ExecuteOnDocument(document);
        }
    }

    MultiBatchAction::Actions actions_;
    const MultiBatchAction::NewDocumentHandlers handlers_;
    /// The chain went on in a new document whose end is not told yet.
    bool moved_ = false;
    size_t position_ = 0;
    bool hasRecordedSelection_ = false;
    int64_t recordedSelectionStart_ = 0;
    int64_t recordedSelectionLength_ = 0;
    bool hasRecordedChannels_ = false;
    std::list<unsigned int> recordedChannels_;
    bool lastSucceeded_ = true;
};

} // namespace

MultiBatchAction::MultiBatchAction() = default;
MultiBatchAction::~MultiBatchAction() = default;

void MultiBatchAction::SetActions(const Actions& actions)
{
    actions_.clear();
    for (const boost::intrusive_ptr<BatchAction>& action : actions)
        if (action)
            if (boost::intrusive_ptr<BatchAction> clone = action->Clone())
                actions_.push_back(std::move(clone));
}

bool MultiBatchAction::LoadSettingsFromPropList(const PropList& list)
{
    actions_.clear();
    uint32_t count = 0;
    if (!list.GetValue("ActionCount", count))
        return false;
    BatchActionManager& registry = BatchActionManager::Get();
    // Each entry must be in the list: a forged count ends at the first missing one.
    for (uint32_t i = 0; i < count; ++i) {
        const PropList* entry = list.GetSubList(ActionKey(i));
        if (!entry)
            return false;
        std::string id;
        entry->GetValue("ActionID", id);
        const PropList* settings = entry->GetSubList("ActionSettings");
        if (!settings)
            return false;
        const boost::intrusive_ptr<BatchAction> action = registry.CreateAction(zvcore::UTF8to16(id), *settings);
        if (!action)
            return false;
        actions_.push_back(action);
    }
    return true;
}

void MultiBatchAction::SaveSettingsAsPropList(PropList& list) const
{
    list.Clear();
    list.SetValue("ActionCount", uint32_t(actions_.size()));
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (!actions_[i])
            continue;
        PropList* entry = list.NewSubList(ActionKey(i));
        if (!entry)
            continue;
        entry->SetValue("ActionID", zvcore::UTF16to8(actions_[i]->GetID()));
        if (PropList* settings = entry->NewSubList("ActionSettings"))
            actions_[i]->SaveSettingsAsPropList(*settings);
    }
}

bool MultiBatchAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    if (!document)
        return true;
    const boost::intrusive_ptr<MultiBatchActionExecutor> executor(new MultiBatchActionExecutor(actions_, newDocumentHandlers_));
    MultiBatchActionExecutor::StartExecution(executor, std::move(document));
    return true;
}

} // namespace app
