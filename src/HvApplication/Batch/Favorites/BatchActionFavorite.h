#pragma once
// A favorite that runs one batch action.

#include "Batch/Favorites/Favorite.h"

namespace app {

class BatchAction;

class BatchActionFavorite : public Favorite {
public:
    static const zvcore::UTF16String kFavoriteTypeID; // "BatchActionFavorite"

    BatchActionFavorite();
    ~BatchActionFavorite() override;

    zvcore::UTF16String GetTypeID() const override { return kFavoriteTypeID; }
    /// Holds `action` (may be null).
    virtual void SetBatchAction(boost::intrusive_ptr<BatchAction> action);
    /// The held action; null when none.
    virtual boost::intrusive_ptr<BatchAction> GetBatchAction() const;
    /// The held action's ExecuteOnDocument; false when there is no action or no document.
    bool Run(boost::intrusive_ptr<WaveDocument> document) override;
    /// "ActionID" and "ActionSettings" of the held action; an empty list without one.
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;
    /// Makes the action from "ActionID" and "ActionSettings": without either the held action is
    /// kept and the answer is false; otherwise the new action (null when it cannot be made)
    /// replaces the held one, and the answer is whether one is held.
    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;

    /// The creation function registered with the favorites manager.
    static boost::intrusive_ptr<Favorite> Create();

private:
    boost::intrusive_ptr<BatchAction> action_;
};

} // namespace app
