/*
 * Gives scripts the file path of an asset without holding the asset: Initialize stores a getter,
 * and GetPath and IsEqual call it afresh each time without testing it, so Initialize has to come
 * before them.
 */
#include "Scripting/Documents/AssetProxy.h"

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::AssetProxy);

namespace hsc::dom {

AssetProxy::AssetProxy() : zvscripting::ScriptObject(GetClassname()) {}

AssetProxy::~AssetProxy() = default;

const char* AssetProxy::GetClassname() { return "Asset"; }

const char* AssetProxy::GetDescription()
{
    return "An object representing the asset that is referenced by a clip or document.";
}

void AssetProxy::DefineObject()
{
    using namespace zvscripting;
    definition::Items<AssetProxy> items;
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Property("path", &AssetProxy::GetPath, kAccess_ScriptingThread | kItem_Excluded,
                   "The filepath of this asset.");
}

void AssetProxy::Initialize(const AssetGetter& getter) { assetGetter_ = getter; }

zvcore::UTF16String AssetProxy::GetPath()
{
    const boost::intrusive_ptr<app::Asset> asset = assetGetter_();
    if (!asset) {
        // A getter that yields nothing invalidates this script object besides returning an empty
        // path; an asset that merely has no specifier reads as an empty path and leaves the object
        // valid.
        Invalidate();
        return {};
    }
    const boost::intrusive_ptr<app::AssetSpecifier> specifier = asset->GetAssetSpecifier();
    return specifier ? specifier->GetPath() : zvcore::UTF16String();
}

bool AssetProxy::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    const auto* asset = dynamic_cast<const AssetProxy*>(other.get());
    if (!asset)
        return false;
    // Equality is identity of the assets the two getters yield now, so two proxies whose assets
    // are both gone compare equal.
    const boost::intrusive_ptr<app::Asset> theirs = asset->assetGetter_();
    return assetGetter_() == theirs;
}

} // namespace hsc::dom
