#pragma once
// A list of assets in the order they were added, with signals for additions and removals. The
// asset manager is one; so is an asset made of other assets (a multitrack session). Main thread.

#include <memory>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"

namespace app {

class Asset;
class AssetsChangedSignal;

class AssetContainer {
public:
    using AssetList = std::vector<boost::intrusive_ptr<Asset>>;
    using AssetIterator = AssetList::iterator;
    using ConstAssetIterator = AssetList::const_iterator;
    using ReverseAssetIterator = AssetList::reverse_iterator;
    using ConstReverseAssetIterator = AssetList::const_reverse_iterator;
    using VisitFunction = boost::function<void(boost::intrusive_ptr<Asset>)>;

    AssetContainer();
    AssetContainer(const AssetContainer&) = delete;
    AssetContainer& operator=(const AssetContainer&) = delete;

    /// Appends each asset not held yet (by identity), in list order, then fires the assets-added
    /// signal with the whole list, also when some or all of it was held already.
    virtual void AddAssets(const AssetList& assets);
    /// Erases the first occurrence of each asset (one not held is passed over), then fires the
    /// assets-removed signal with the whole list.
    virtual void RemoveAssets(const AssetList& assets);
    /// The first asset whose specifier's path is exactly `path` (case-sensitive); null when none
    /// is. An asset without a specifier matches nothing.
    virtual boost::intrusive_ptr<Asset> FindAsset(const zvcore::UTF16String& path);
    virtual ~AssetContainer();

    /// Calls `visit` for each asset in order; with `recursive`, right after an asset that is a
    /// container itself, for each of its assets too, and so on down. An empty `visit` is an input
    /// contract violation: it is reported and the foundation's error is raised.
    void Traverse(VisitFunction visit, bool recursive) const;
    bool Empty() const;

    ConstAssetIterator AssetBegin() const;
    ConstAssetIterator AssetEnd() const;
    ConstReverseAssetIterator AssetRBegin() const;
    ConstReverseAssetIterator AssetREnd() const;

    /// Fired on the main thread after the change.
    AssetsChangedSignal& GetAssetsAddedSignal();
    AssetsChangedSignal& GetAssetsRemovedSignal();

protected:
    AssetIterator AssetBegin();
    AssetIterator AssetEnd();
    ReverseAssetIterator AssetRBegin();
    ReverseAssetIterator AssetREnd();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
