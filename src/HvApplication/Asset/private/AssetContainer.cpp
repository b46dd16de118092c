/*
 * Keeps an ordered list of assets, into which AddAssets lets no pointer twice, and tells listeners
 * about additions and removals. Changes are made on the main thread, and the signal follows once
 * the list is up to date. Traverse walks the list through Visit, which can go down into assets
 * that are containers themselves, while FindAsset looks at the container's own list alone.
 */
#include "Asset/AssetContainer.h"

#include <algorithm>
#include <csignal>

#include "Asset/Asset.h"
#include "Asset/AssetSignals.h"
#include "Asset/AssetSpecifier.h"
#include "Localization/LocString.h"
#include "zvcore/config/ErrorManager.h"
#include "zvcore/debug/Assert.h"
#include "zvcore/threads/Threads.h"

namespace app {

namespace {

[[noreturn]] void InputContractViolation(const char* condition, const char* function)
{
    static bool silence = false;
    if (zvcore::debug::BreakAfterContractDialog(&silence, condition, "", __FILE__, __LINE__, function))
        std::raise(SIGTRAP);
    zvcore::config::ThrowError(zvcore::config::kErrorLevel_Fatal,
                               GetLocString("$$$/zvcore/utility/Error/Contract/InputContractViolation=An input "
                                            "contract violation has occurred!"));
}

void Visit(const AssetContainer& container, const AssetContainer::VisitFunction& visit, bool recursive)
{
    // A copy: a visitor may add or remove assets.
    const AssetContainer::AssetList assets(container.AssetBegin(), container.AssetEnd());
    for (const auto& asset : assets) {
        visit(asset);
        if (!recursive)
            continue;
        // The inner list is copied after its container was visited, so assets the visitor has just
        // put into it are walked too; additions to the outer list are not. Containers must not
        // nest in a circle, or this would not end.
        if (const auto* inner = dynamic_cast<const AssetContainer*>(asset.get()))
            Visit(*inner, visit, true);
    }
}

} // namespace

struct AssetContainer::Impl {
    AssetList assets;
    AssetsChangedSignal added;
    AssetsChangedSignal removed;
};

AssetContainer::AssetContainer() : impl_(std::make_unique<Impl>()) {}
AssetContainer::~AssetContainer() = default;

void AssetContainer::AddAssets(const AssetList& assets)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    // Assets already in the list are skipped, yet the signal passes on the list as it came: with A
    // held, adding A and B appends B and reports both.
    for (const auto& asset : assets) {
        if (std::find(impl_->assets.begin(), impl_->assets.end(), asset) == impl_->assets.end())
            impl_->assets.push_back(asset);
    }
    impl_->added(assets);
}

void AssetContainer::RemoveAssets(const AssetList& assets)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    // Assets not in the list are passed over, but the signal still names them.
    for (const auto& asset : assets) {
        const auto it = std::find(impl_->assets.begin(), impl_->assets.end(), asset);
        if (it != impl_->assets.end())
            impl_->assets.erase(it);
    }
    impl_->removed(assets);
}

boost::intrusive_ptr<Asset> AssetContainer::FindAsset(const zvcore::UTF16String& path)
{
    for (const auto& asset : impl_->assets) {
        if (!asset)
            continue;
        const boost::intrusive_ptr<AssetSpecifier> specifier = asset->GetAssetSpecifier();
        // The path must be equal as it stands; the first match in list order wins.
        if (specifier && specifier->GetPath() == path)
            return asset;
    }
    return nullptr;
}

void AssetContainer::Traverse(VisitFunction visit, bool recursive) const
{
    // Checked up front, so an empty function is reported even when there is nothing to visit.
    if (visit.empty())
        InputContractViolation("inVisitFunc != 0", "app::AssetContainer::Traverse");
    Visit(*this, visit, recursive);
}

bool AssetContainer::Empty() const { return impl_->assets.empty(); }

// These iterators point into the live list, so adding or removing assets may invalidate them.
AssetContainer::ConstAssetIterator AssetContainer::AssetBegin() const { return impl_->assets.cbegin(); }
AssetContainer::ConstAssetIterator AssetContainer::AssetEnd() const { return impl_->assets.cend(); }
AssetContainer::ConstReverseAssetIterator AssetContainer::AssetRBegin() const { return impl_->assets.crbegin(); }
AssetContainer::ConstReverseAssetIterator AssetContainer::AssetREnd() const { return impl_->assets.crend(); }
AssetContainer::AssetIterator AssetContainer::AssetBegin() { return impl_->assets.begin(); }
AssetContainer::AssetIterator AssetContainer::AssetEnd() { return impl_->assets.end(); }
AssetContainer::ReverseAssetIterator AssetContainer::AssetRBegin() { return impl_->assets.rbegin(); }
AssetContainer::ReverseAssetIterator AssetContainer::AssetREnd() { return impl_->assets.rend(); }

AssetsChangedSignal& AssetContainer::GetAssetsAddedSignal() { return impl_->added; }
AssetsChangedSignal& AssetContainer::GetAssetsRemovedSignal() { return impl_->removed; }

} // namespace app
