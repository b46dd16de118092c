#include <exception>
#include <memory>
#include <string>

#include "Document/Document.h"
#include "Document/private/DocumentImpl.h"
#include "Localization/LocString.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace app {

// The recovery copy is a safety net: a copy that cannot be written is told, and the document
// and its edits go on; the next flush tries again.
void Document::FlushForCrashRecovery()
{
    if (!WriteCrashRecoveryRecord())
        // Not noted as flushed: whoever asks whether the copy is up to date hears that it is not.
        return;
    // Noted also without a list: the history's present state has been dealt with.
    if (impl_->undoer)
        impl_->flushSerialNumber = impl_->undoer->GetCurSerialNumber();
}

bool Document::WriteCrashRecoveryRecord()
{
    try {
        if (zvcore::proplist::PropList* list = impl_->recoveryWriter.GetRecoveryPropList(true)) {
            SerializeOutForCrashRecovery(*list);
            impl_->recoveryWriter.WriteRecoveryDataToFile();
        }
    } catch (const std::exception& e) {
        static const zvcore::debug::TraceChannel trace("app::Document", 1);
        trace(std::string("the crash-recovery copy could not be written: ") + e.what());
        impl_->recoveryProblem = zvcore::UTF8to16(e.what());
        if (!impl_->recoveryProblemReported) {
            impl_->recoveryProblemReported = true;
            const zvcore::UTF16String text = zvcore::utility::ReplaceInString(
                GetLocString("$$$/app/Document/CrashRecoveryWriteFailed=Crash recovery copies cannot be written: @0"),
                impl_->recoveryProblem);
            // Told from the main-thread queue: a flush may run while the document is still being
            // made, before anything holds it.
            zvcore::threads::MainThreadQueue::Get().Post(
                [this, token = std::weak_ptr<const bool>(impl_->lifetimeToken), text] {
                    if (token.lock())
                        SetStatusMessage(text);
                });
        }
        return false;
    }
    impl_->recoveryProblem.clear();
    return true;
}

const zvcore::UTF16String& Document::GetCrashRecoveryProblem() const { return impl_->recoveryProblem; }

bool Document::WasLastFlushAtCurrentUndoStack() const
{
    // Without a history nothing can have changed since.
    return !impl_->undoer || impl_->undoer->GetCurSerialNumber() == impl_->flushSerialNumber;
}

void Document::DisableCrashRecovery() { impl_->recoveryWriter.AllDone(); }

} // namespace app
