#include "Asset/AssetFactory.h"

#include <map>
#include <mutex>

namespace app {

struct AssetFactory::Impl {
    mutable std::mutex mutex;
    // Keys are upper-cased extensions with their dot; the empty key is the fall-back.
    std::map<zvcore::UTF16String, AssetFactoryFunction> functions;
};

AssetFactory::AssetFactory() : impl_(std::make_unique<Impl>()) {}
AssetFactory::~AssetFactory() = default;

AssetFactory& AssetFactory::Get()
{
    static AssetFactory factory;
    return factory;
}

void AssetFactory::RegisterFactoryFunction(const zvcore::UTF16String& extension, AssetFactoryFunction function)
{
    std::lock_guard lock(impl_->mutex);
    impl_->functions.emplace(zvcore::utility::UpperCase(extension), std::move(function));
}

AssetFactoryFunction AssetFactory::FindFactoryFunction(const zvcore::UTF16String& extension) const
{
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->functions.find(zvcore::utility::UpperCase(extension));
    if (it == impl_->functions.end())
        it = impl_->functions.find(zvcore::UTF16String());
    return it == impl_->functions.end() ? AssetFactoryFunction() : it->second;
}

} // namespace app
