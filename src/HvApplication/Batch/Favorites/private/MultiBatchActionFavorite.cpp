/*
 * Lets a batch action be kept and run as a favorite: running, saving and loading are handed to the
 * one action it holds. Create, registered under the type's name, yields a favorite that settings
 * can then be loaded into.
 */
#include "Batch/Favorites/MultiBatchActionFavorite.h"

#include "Batch/Favorites/FavoriteManager.h"
#include "Batch/Actions/MultiBatchAction.h"
#include "Wave/WaveDocument.h"

namespace app {

// The registration below spells this text out again, so the two must change together.
const zvcore::UTF16String MultiBatchActionFavorite::kFavoriteTypeID = u"MultiBatchActionFavorite";

namespace {
// The kind is known to the favorites manager from load on.
[[maybe_unused]] const bool kRegistered = (FavoriteManager::Get().RegisterFavoriteType(
                                               u"MultiBatchActionFavorite", &MultiBatchActionFavorite::Create),
                                           true);
} // namespace

// Starts with an action in place, because loading fills an existing one and returns false without
// it.
MultiBatchActionFavorite::MultiBatchActionFavorite() : action_(new MultiBatchAction()) {}
MultiBatchActionFavorite::~MultiBatchActionFavorite() = default;

// Null is accepted: Run and loading then return false, and saving gives an empty list.
void MultiBatchActionFavorite::SetMultiBatchAction(boost::intrusive_ptr<MultiBatchAction> action)
{
    action_ = std::move(action);
}

// Shares the held action rather than a copy, so a caller's changes to it show up in the next Run
// or save.
boost::intrusive_ptr<MultiBatchAction> MultiBatchActionFavorite::GetMultiBatchAction() const { return action_; }

bool MultiBatchActionFavorite::Run(boost::intrusive_ptr<WaveDocument> document)
{
    if (!action_ || !document)
        return false;
    return action_->ExecuteOnDocument(std::move(document));
}

void MultiBatchActionFavorite::SaveSettingsAsPropList(zvcore::proplist::PropList& list) const
{
    // Cleared first, so that without an action no earlier entries of the caller's list remain.
    list.Clear();
    if (action_)
        action_->SaveSettingsAsPropList(list);
}

bool MultiBatchActionFavorite::LoadSettingsFromPropList(const zvcore::proplist::PropList& list)
{
    return action_ && action_->LoadSettingsFromPropList(list);
}

boost::intrusive_ptr<Favorite> MultiBatchActionFavorite::Create() { return new MultiBatchActionFavorite(); }

} // namespace app
