#include "Asset/AssetFactory.h"

#include <map>
#include <mutex>

namespace app {

struct AssetFactory::Impl {
    mutable std::mutex mutex;
    // Functions are held by pointer and only ever copied, never moved: moving a boost::function
    // makes the compiler complete every argument type, and some are only declared here.
    struct Entry {
        std::unique_ptr<const AssetFactoryFunction> function;
    };
    // Keys are upper-cased extensions with their dot; the empty key is the fall-back.
    std::map<zvcore::UTF16String, Entry> functions;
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
    impl_->functions.emplace(zvcore::utility::UpperCase(extension), Impl::Entry{std::unique_ptr<const AssetFactoryFunction>(new AssetFactoryFunction(function))});
}

AssetFactoryFunction AssetFactory::FindFactoryFunction(const zvcore::UTF16String& extension) const
{
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->functions.find(zvcore::utility::UpperCase(extension));
    if (it == impl_->functions.end())
        it = impl_->functions.find(zvcore::UTF16String());
    if (it == impl_->functions.end())
        return AssetFactoryFunction();
    return *it->second.function.get();
}

} // namespace app
