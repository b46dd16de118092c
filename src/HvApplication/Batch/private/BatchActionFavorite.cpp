/*
 * Wraps one batch action as a favorite, so that running the favorite executes the action on a
 * document.
 */
#include "Batch/BatchActionFavorite.h"

#include "Batch/BatchAction.h"
#include "Wave/WaveDocument.h"

namespace app {

const zvcore::UTF16String BatchActionFavorite::kFavoriteTypeID = u"BatchActionFavorite";

BatchActionFavorite::BatchActionFavorite() = default;
BatchActionFavorite::~BatchActionFavorite() = default;

void BatchActionFavorite::SetBatchAction(boost::intrusive_ptr<BatchAction> action) { action_ = std::move(action); }

boost::intrusive_ptr<BatchAction> BatchActionFavorite::GetBatchAction() const { return action_; }

// Returns false without an action or a document, otherwise whatever the action reports.
bool BatchActionFavorite::Run(boost::intrusive_ptr<WaveDocument> document)
{
    if (!action_ || !document)
        return false;
    return action_->ExecuteOnDocument(std::move(document));
}

// The copy shares the action object with the original, so a change made to the action through one
// shows in the other.
boost::intrusive_ptr<Favorite> BatchActionFavorite::Clone() const
{
    boost::intrusive_ptr<BatchActionFavorite> copy(new BatchActionFavorite());
    copy->SetDisplayName(GetDisplayName());
    copy->SetBatchAction(action_);
    return copy;
}

} // namespace app
