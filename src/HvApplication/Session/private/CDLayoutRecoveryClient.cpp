/*
 * Writes the recovery copy of a CD layout, using the copy naming and status helpers it shares with
 * the session client. DoSaveDocument picks the copy file, writes the crash record, then runs an
 * export operation to that file and reports how it ended.
 */
#include "Session/CDLayoutRecoveryClient.h"

#include "CD/CDDocument.h"
#include "CD/CDLayoutInfo.h"
#include "CD/CDLayoutSerializer.h"
#include "Constants/TypeIdentifiers.h"
#include "hbe/AsyncOperation.h"

namespace app {

const zvcore::utility::Guid& CDLayoutRecoveryClient::GetDocumentType() const { return kCDDocumentID; }

bool CDLayoutRecoveryClient::DoSaveDocument(const DocumentPtr& document, const SessionUIStatePtr&, bool firstSave)
{
    ClearStatus();
    if (!document || document->IsBusy())
        return false;
    // With firstSave the copy is written even if the undo stack has not moved since the last
    // flush.
    if (document->WasLastFlushAtCurrentUndoStack() && !firstSave)
        return false;
    const boost::intrusive_ptr<CDDocument> layout = boost::dynamic_pointer_cast<CDDocument>(document);
    zvcore::filesupport::File copy;
    if (!layout ||
        !ChooseCopyFile(*layout, u".hvcd", [&layout](const zvcore::filesupport::File& file) { return layout->SetAutoSaveFile(file); },
                        copy))
        return false;
    // Described by the record before it is committed, as a session's copy is.
    layout->WriteCrashRecoveryRecord();
    const boost::intrusive_ptr<hbe::AsyncOperation> operation =
        CDLayoutSerializer::Instance().CreateExportOperation(copy.FullPath(), layout->CreateLayoutInfo(false), layout, true);
    if (!operation || !operation->ProcessStart(true))
        return false;
    // Read straight after ProcessStart, so the operation must have ended by the time that call
    // returns.
    const bool completed = operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
    SetStatus(document, completed, operation->GetGeneralDescription(), operation->GetDurationOfOperationInSeconds());
    return completed;
}

} // namespace app
