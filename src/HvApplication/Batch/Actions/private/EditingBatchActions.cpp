#include "Batch/Actions/EditingBatchActions.h"

#include "Batch/Actions/BatchActionManager.h"
#include "Localization/LocString.h"
#include "Wave/WaveDocument.h"

namespace app {

// The steps without settings: each is its command on the document, and true.

const zvcore::UTF16String AutoHealAction::kID = u"AutoHeal";
const zvcore::UTF16String CopyBatchAction::kID = u"Copy";
const zvcore::UTF16String CropAction::kID = u"Crop";
const zvcore::UTF16String CutBatchAction::kID = u"Cut";
const zvcore::UTF16String DeleteBatchAction::kID = u"Delete";
const zvcore::UTF16String InvertAction::kID = u"Invert";
const zvcore::UTF16String PasteBatchAction::kID = u"Paste";
const zvcore::UTF16String ReverseAction::kID = u"Reverse";
const zvcore::UTF16String SilenceAction::kID = u"Silence";

namespace {

// After the ids, in this file: the ids are built before the registrations read them.
const BatchActionManager::Registration kAutoHeal(AutoHealAction::kID, &AutoHealAction::Create);
const BatchActionManager::Registration kCopy(CopyBatchAction::kID, &CopyBatchAction::Create);
const BatchActionManager::Registration kCrop(CropAction::kID, &CropAction::Create);
const BatchActionManager::Registration kCut(CutBatchAction::kID, &CutBatchAction::Create);
const BatchActionManager::Registration kDelete(DeleteBatchAction::kID, &DeleteBatchAction::Create);
const BatchActionManager::Registration kInvert(InvertAction::kID, &InvertAction::Create);
const BatchActionManager::Registration kPaste(PasteBatchAction::kID, &PasteBatchAction::Create);
const BatchActionManager::Registration kReverse(ReverseAction::kID, &ReverseAction::Create);
const BatchActionManager::Registration kSilence(SilenceAction::kID, &SilenceAction::Create);

// Runs the command on a document; false only for none.
template <typename Command>
bool RunOn(const boost::intrusive_ptr<WaveDocument>& document, Command command)
{
    if (!document)
        return false;
    command(*document);
    return true;
}

} // namespace

AutoHealAction::AutoHealAction() : BatchAction(kID) { SetDisplayString(GetLocString("$$$/app/batch/AutoHealAction=Auto Heal")); }
boost::intrusive_ptr<BatchAction> AutoHealAction::Create() { return new AutoHealAction; }
bool AutoHealAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    return RunOn(document, [](WaveDocument& d) { d.Repair(0); });
}

CopyBatchAction::CopyBatchAction() : BatchAction(kID) { SetDisplayString(GetLocString("$$$/app/batch/CopyBatchAction=Copy")); }
boost::intrusive_ptr<BatchAction> CopyBatchAction::Create() { return new CopyBatchAction; }
bool CopyBatchAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    return RunOn(document, [](WaveDocument& d) { d.Copy(); });
}

CropAction::CropAction() : BatchAction(kID) { SetDisplayString(GetLocString("$$$/app/batch/CropAction=Crop")); }
boost::intrusive_ptr<BatchAction> CropAction::Create() { return new CropAction; }
bool CropAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    return RunOn(document, [](WaveDocument& d) { d.Crop(); });
}

CutBatchAction::CutBatchAction() : BatchAction(kID) { SetDisplayString(GetLocString("$$$/app/batch/CutBatchAction=Cut")); }
boost::intrusive_ptr<BatchAction> CutBatchAction::Create() { return new CutBatchAction; }
bool CutBatchAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    return RunOn(document, [](WaveDocument& d) { d.Cut(); });
}

DeleteBatchAction::DeleteBatchAction() : BatchAction(kID)
{
    SetDisplayString(GetLocString("$$$/app/batch/DeleteBatchAction=Delete"));
}
boost::intrusive_ptr<BatchAction> DeleteBatchAction::Create() { return new DeleteBatchAction; }
bool DeleteBatchAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    return RunOn(document, [](WaveDocument& d) { d.Delete(); });
}

InvertAction::InvertAction() : BatchAction(kID) { SetDisplayString(GetLocString("$$$/app/batch/InvertAction=Invert")); }
boost::intrusive_ptr<BatchAction> InvertAction::Create() { return new InvertAction; }
bool InvertAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    return RunOn(document, [](WaveDocument& d) { d.Invert(); });
}

PasteBatchAction::PasteBatchAction() : BatchAction(kID) { SetDisplayString(GetLocString("$$$/app/batch/PasteBatchAction=Paste")); }
boost::intrusive_ptr<BatchAction> PasteBatchAction::Create() { return new PasteBatchAction; }
bool PasteBatchAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    return RunOn(document, [](WaveDocument& d) { d.Paste(); });
}

ReverseAction::ReverseAction() : BatchAction(kID) { SetDisplayString(GetLocString("$$$/app/batch/ReverseAction=Reverse")); }
boost::intrusive_ptr<BatchAction> ReverseAction::Create() { return new ReverseAction; }
bool ReverseAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    return RunOn(document, [](WaveDocument& d) { d.Reverse(); });
}

SilenceAction::SilenceAction() : BatchAction(kID) { SetDisplayString(GetLocString("$$$/app/batch/SilenceAction=Silence")); }
boost::intrusive_ptr<BatchAction> SilenceAction::Create() { return new SilenceAction; }
bool SilenceAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    return RunOn(document, [](WaveDocument& d) { d.Silence(); });
}

} // namespace app
