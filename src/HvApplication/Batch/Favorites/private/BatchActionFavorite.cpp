/*
 * Wraps a single batch action so that it can be stored and replayed like other favorites. The kind
 * registers itself with the favorites manager during static initialisation, and the manager then
 * builds empty instances through Create and fills them through LoadSettingsFromPropList. Saving
 * writes the action's ID beside its own settings, and loading hands both to the action manager.
 */
#include "Batch/Favorites/BatchActionFavorite.h"

#include "Batch/Actions/BatchAction.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Batch/Favorites/FavoriteManager.h"
#include "Wave/WaveDocument.h"

namespace app {

// This ID is stored in the favorites file as the entry's type, so a changed spelling would leave
// existing entries without a matching kind.
const zvcore::UTF16String BatchActionFavorite::kFavoriteTypeID = u"BatchActionFavorite";

namespace {
// The kind is known to the favorites manager from load on.
[[maybe_unused]] const bool kRegistered =
    (FavoriteManager::Get().RegisterFavoriteType(u"BatchActionFavorite", &BatchActionFavorite::Create), true);
} // namespace

BatchActionFavorite::BatchActionFavorite() = default;
BatchActionFavorite::~BatchActionFavorite() = default;

void BatchActionFavorite::SetBatchAction(boost::intrusive_ptr<BatchAction> action) { action_ = std::move(action); }

boost::intrusive_ptr<BatchAction> BatchActionFavorite::GetBatchAction() const { return action_; }

bool BatchActionFavorite::Run(boost::intrusive_ptr<WaveDocument> document)
{
    if (!action_ || !document)
        return false;
    return action_->ExecuteOnDocument(std::move(document));
}

boost::intrusive_ptr<Favorite> BatchActionFavorite::Create() { return new BatchActionFavorite(); }

void BatchActionFavorite::SaveSettingsAsPropList(zvcore::proplist::PropList& list) const
{
    list.Clear();
    if (!action_)
        return;
    list.SetValue("ActionID", action_->GetID());
    action_->SaveSettingsAsPropList(*list.NewSubList("ActionSettings"));
}

bool BatchActionFavorite::LoadSettingsFromPropList(const zvcore::proplist::PropList& list)
{
    zvcore::UTF16String id;
    if (!list.GetValue("ActionID", id))
        return false;
    const zvcore::proplist::PropList* settings = list.GetSubList("ActionSettings");
    if (!settings)
        return false;
    // The held action is overwritten even when creation yields null, so a false answer from here
    // leaves the favorite empty.
    action_ = BatchActionManager::Get().CreateAction(id, *settings);
    return action_ != nullptr;
}

} // namespace app
