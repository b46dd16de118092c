#pragma once
// The registry of asset factory functions, one per file extension, filled at start-up.

#include <memory>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

#include "zvcore/UTF16String.h"

namespace hbe {
class ExtendedErrorInfo;
}

namespace app {

class Asset;
class AssetSpecifier;
class AssetCreationParams;

/// Creates the assets of one file into `assets`, recording failures in `error`.
using AssetFactoryFunction = boost::function<void(boost::intrusive_ptr<AssetSpecifier> specifier,
                                                  const AssetCreationParams& params,
                                                  std::vector<boost::intrusive_ptr<Asset>>& assets,
                                                  hbe::ExtendedErrorInfo& error)>;

class AssetFactory : private boost::noncopyable {
public:
    static AssetFactory& Get();

    /// Registers `function` under the upper-cased extension (the empty extension registers the
    /// fall-back). The first registration of an extension stays; later ones are dropped.
    void RegisterFactoryFunction(const zvcore::UTF16String& extension, AssetFactoryFunction function);

    /// The function registered for `extension` (any case), else the fall-back, else an empty function.
    AssetFactoryFunction FindFactoryFunction(const zvcore::UTF16String& extension) const;

private:
    AssetFactory();
    ~AssetFactory();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
