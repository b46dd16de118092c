#pragma once
// A favorite that replays a chain of batch actions.

#include "Batch/Favorites/Favorite.h"

namespace app {

class MultiBatchAction;

class MultiBatchActionFavorite : public Favorite {
public:
    static const zvcore::UTF16String kFavoriteTypeID; // "MultiBatchActionFavorite"

    /// Holds a new, empty chain.
    MultiBatchActionFavorite();
    ~MultiBatchActionFavorite() override;

    zvcore::UTF16String GetTypeID() const override { return kFavoriteTypeID; }
    /// Holds `action` itself (may be null).
    virtual void SetMultiBatchAction(boost::intrusive_ptr<MultiBatchAction> action);
    virtual boost::intrusive_ptr<MultiBatchAction> GetMultiBatchAction() const;
    /// Starts the chain on `document`; false without a chain or a document.
    bool Run(boost::intrusive_ptr<WaveDocument> document) override;
    /// The chain's own list ("ActionCount" and one sub-list per action); empty without a chain.
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;
    /// The chain's load of the list; false without a chain.
    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;

    /// The creation function registered with the favorites manager.
    static boost::intrusive_ptr<Favorite> Create();

private:
    boost::intrusive_ptr<MultiBatchAction> action_;
};

} // namespace app
