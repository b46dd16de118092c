// The waveform document and the world around its history: the effects-rack context, the end of
// every change of the history, the oldest entry's name.
#include "Asset/WaveAsset.h"
#include "Diagnostics/DebugDatabaseFlag.h"
#include "Racks/EffectsRackContext.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/PreRenderState.h"
#include "zvcore/debug/DebugDatabase.h"
#include "zvundo/StateRestorer.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "Wave/private/WaveDocumentImpl.h"

namespace app {

void WaveDocument::UpdateEffectsRackContext()
{
    EffectsRackContext::GetInstance().SetContext(this, impl_->waveAsset ? impl_->waveAsset->GetEffectsRack() : nullptr,
                                                 nullptr, {});
}

void WaveDocument::OnUndoStackEndChange()
{
    Document::OnUndoStackEndChange();
    // Every recorded block posts an entry: flushing (and syncing) the recovery copy for each one
    // would hold the main thread for longer than the recording gives it.
    if (impl_->postingRecordedBlock)
        FlushRecordingForCrashRecovery();
    else
        FlushForCrashRecovery();
    // The waveform display follows undo and redo; only blocks without peaks are read.
    if (GetDebugDatabaseFlag(zvcore::debug::DebugDatabase::Instance(), "RescanPeaksWhenUndoStackChanges", true) &&
        impl_->waveAsset)
        impl_->waveAsset->RescanPeakBlocks(false);
}

void WaveDocument::SetFirstHistoryItemString(const zvcore::UTF16String& text)
{
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!undoer || undoer->empty())
        return;
    (*undoer->begin())->SetActionString(text);
}

} // namespace app
