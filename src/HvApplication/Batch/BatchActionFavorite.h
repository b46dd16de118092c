#pragma once
// A favorite that runs one batch action.

#include "Batch/Favorite.h"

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
    /// A copy that shares the held action.
    boost::intrusive_ptr<Favorite> Clone() const override;

private:
    boost::intrusive_ptr<BatchAction> action_;
};

} // namespace app
