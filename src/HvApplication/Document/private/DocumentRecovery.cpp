#include "Document/Document.h"
#include "Document/private/DocumentImpl.h"
#include "zvcore/proplist/PropList.h"

namespace app {

void Document::FlushForCrashRecovery()
{
    if (zvcore::proplist::PropList* list = impl_->recoveryWriter.GetRecoveryPropList(true)) {
        SerializeOutForCrashRecovery(*list);
        impl_->recoveryWriter.WriteRecoveryDataToFile();
    }
    // Noted also without a list: the history's present state has been dealt with.
    if (impl_->undoer)
        impl_->flushSerialNumber = impl_->undoer->GetCurSerialNumber();
}

bool Document::WasLastFlushAtCurrentUndoStack() const
{
    // Without a history nothing can have changed since.
    return !impl_->undoer || impl_->undoer->GetCurSerialNumber() == impl_->flushSerialNumber;
}

void Document::DisableCrashRecovery() { impl_->recoveryWriter.AllDone(); }

} // namespace app
