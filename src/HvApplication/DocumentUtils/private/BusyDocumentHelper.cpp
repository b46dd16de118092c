#include "DocumentUtils/BusyDocumentHelper.h"

#include <utility>

#include "Asset/WaveAsset.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioSourceSequence.h"

namespace app {

BusyDocumentHelper::BusyDocumentHelper(boost::intrusive_ptr<WaveDocument> document, int group,
                                       const boost::function1<void, bool>& callback)
    : document_(std::move(document)), group_(group), callback_(callback)
{
}

BusyDocumentHelper::~BusyDocumentHelper() = default;

bool BusyDocumentHelper::WaitForDoc(boost::intrusive_ptr<WaveDocument> document, int group,
                                    const boost::function1<void, bool>& callback)
{
    // Held from here on only by the connections it makes.
    const HelperPtr helper(new BusyDocumentHelper(std::move(document), group, callback));
    return helper->ConnectToDocument();
}

bool BusyDocumentHelper::ConnectToDocument()
{
    if (!document_ || !document_->IsBusy())
        return false;
    switch (document_->GetBusyType()) {
    case Document::kBusyType_Processing:
    case Document::kBusyType_External: {
        const boost::intrusive_ptr<WaveAsset> asset = document_->GetWaveAsset();
        const boost::intrusive_ptr<hbe::AsyncOperation> job = asset ? asset->GetCurrentProcessingJob(false) : nullptr;
        if (!job)
            return false;
        // The job comes to the slot as the signal's argument: binding it too would make the job
        // hold itself until its end is delivered. A job whose end is being delivered refuses.
        const HelperPtr self(this);
        return job->ConnectToProcessingFinishedSignal(
            [self](boost::intrusive_ptr<hbe::AsyncOperation> ended) { OnDocumentDoneWithCurrentOperation(ended, self); },
            group_);
    }
    case Document::kBusyType_GeneratingDisplay: {
        const boost::intrusive_ptr<WaveAsset> asset = document_->GetWaveAsset();
        const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence =
            asset ? asset->GetAudioSourceSequence(false) : nullptr;
        if (!sequence)
            return false;
        const HelperPtr self(this);
        peaks_ = sequence->GetPeakGenerationFinishedSignal().connect(
            group_, [self](boost::intrusive_ptr<hbe::AudioSequence>) { OnDocumentDoneWithPeakGeneration(self); });
        return true;
    }
    default:
        // A preview or an alert is nothing to wait on.
        return false;
    }
}

void BusyDocumentHelper::OnDocumentDoneWithCurrentOperation(boost::intrusive_ptr<hbe::AsyncOperation> job,
                                                            HelperPtr helper)
{
    const bool completed = job && job->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
    if (!helper->ConnectToDocument() && helper->callback_)
        helper->callback_(completed);
}

void BusyDocumentHelper::OnDocumentDoneWithPeakGeneration(HelperPtr helper)
{
    // The slot holds the helper; `helper` keeps it alive through the rest of this call.
    helper->peaks_.disconnect();
    if (!helper->ConnectToDocument() && helper->callback_)
        helper->callback_(true);
}

} // namespace app
