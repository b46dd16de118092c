/*
 * Supplies the defaults that a batch step inherits: its type ID serves as display text until
 * another is set, and loading or saving settings succeeds without storing a thing. Clone goes
 * through BatchActionManager and the property list, so a copy carries just what the step's
 * SaveSettingsAsPropList writes.
 */
#include "Batch/Actions/BatchAction.h"

#include "Batch/Actions/BatchActionManager.h"
#include "zvcore/proplist/PropList.h"

namespace app {

BatchAction::BatchAction(const zvcore::UTF16String& id) : id_(id), displayString_(id) {}

BatchAction::~BatchAction() = default;

const zvcore::UTF16String& BatchAction::GetID() const { return id_; }

void BatchAction::SetDisplayString(const zvcore::UTF16String& text)
{
    if (&text != &displayString_)
        displayString_ = text;
}

const zvcore::UTF16String& BatchAction::GetDisplayString() const { return displayString_; }

bool BatchAction::LoadSettingsFromPropList(const zvcore::proplist::PropList&) { return true; }

void BatchAction::SaveSettingsAsPropList(zvcore::proplist::PropList& list) const { list.Clear(); }

bool BatchAction::LoadSettingsFromPrefs() { return true; }

void BatchAction::SaveSettingsToPrefs() const {}

boost::intrusive_ptr<BatchAction> BatchAction::Clone() const { return BatchActionManager::Get().CloneAction(*this); }

} // namespace app
