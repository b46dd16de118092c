#pragma once
// The registry of asset factory functions, one per file extension, filled at start-up. The
// media-import asset factory is registered under the empty extension, the fall-back that serves
// every file no other factory claims.

#include <memory>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "Asset/AssetCreationParams.h"
#include "zvcore/UTF16String.h"

namespace hbe {
class ExtendedErrorInfo;
}

namespace app {

class Asset;
class AssetSpecifier;

/// Creates the assets of one file into `assets`, recording failures in `error`.
using AssetFactoryFunction = boost::function<void(boost::intrusive_ptr<AssetSpecifier> specifier,
                                                  const AssetCreationParams& params,
                                                  std::vector<boost::intrusive_ptr<Asset>>& assets,
                                                  hbe::ExtendedErrorInfo& error)>;

class AssetFactory {
public:
    static AssetFactory& Get();

    /// Copies hold the registrations of their source; a moved-from registry is empty.
    AssetFactory(const AssetFactory& other);
    AssetFactory(AssetFactory&& other) noexcept;
    AssetFactory& operator=(const AssetFactory& other);
    AssetFactory& operator=(AssetFactory&& other) noexcept;
    ~AssetFactory();

    /// Registers `function` under the upper-cased extension (the empty extension registers the
    /// fall-back). The first registration of an extension stays; later ones are dropped.
    void RegisterFactoryFunction(const zvcore::UTF16String& extension, AssetFactoryFunction function);

    /// The function registered for `extension` (any case), else the fall-back, else an empty function.
    AssetFactoryFunction FindFactoryFunction(const zvcore::UTF16String& extension) const;

    /// Clears `assets`, then hands the specifier to the function registered for the upper-cased
    /// extension of its path, else to the fall-back. With neither (or a null specifier) `assets`
    /// stays empty and `error` is left as it was.
    void CreateAsset(boost::intrusive_ptr<AssetSpecifier> specifier, const AssetCreationParams& params,
                     std::vector<boost::intrusive_ptr<Asset>>& assets, hbe::ExtendedErrorInfo& error) const;

private:
    AssetFactory();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
