#include "Asset/AssetFactory.h"

#include <map>
#include <mutex>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "zvcore/filesupport/File.h"

namespace app {

struct AssetFactory::Impl {
    mutable std::mutex mutex;
    // Functions are held by pointer and only ever copied, never moved: moving a boost::function
    // makes the compiler complete every argument type, and some are only declared here.
    struct Entry {
        std::shared_ptr<const AssetFactoryFunction> function;
    };
    // Keys are upper-cased extensions with their dot; the empty key is the fall-back.
    std::map<zvcore::UTF16String, Entry> functions;

    std::map<zvcore::UTF16String, Entry> Snapshot() const
    {
        std::lock_guard lock(mutex);
        return functions;
    }
};

AssetFactory::AssetFactory() : impl_(std::make_unique<Impl>()) {}
AssetFactory::~AssetFactory() = default;

// A registered function never changes, so copies may share it.
AssetFactory::AssetFactory(const AssetFactory& other) : impl_(std::make_unique<Impl>())
{
    impl_->functions = other.impl_->Snapshot();
}

AssetFactory::AssetFactory(AssetFactory&& other) noexcept : impl_(std::make_unique<Impl>())
{
    std::lock_guard lock(other.impl_->mutex);
    impl_->functions.swap(other.impl_->functions);
}

AssetFactory& AssetFactory::operator=(const AssetFactory& other)
{
    if (this != &other) {
        auto functions = other.impl_->Snapshot();
        std::lock_guard lock(impl_->mutex);
        impl_->functions.swap(functions);
    }
    return *this;
}

AssetFactory& AssetFactory::operator=(AssetFactory&& other) noexcept
{
    if (this != &other) {
        std::map<zvcore::UTF16String, Impl::Entry> functions;
        {
            std::lock_guard lock(other.impl_->mutex);
            functions.swap(other.impl_->functions);
        }
        std::lock_guard lock(impl_->mutex);
        impl_->functions.swap(functions);
    }
    return *this;
}

AssetFactory& AssetFactory::Get()
{
    static AssetFactory factory;
    return factory;
}

void AssetFactory::RegisterFactoryFunction(const zvcore::UTF16String& extension, AssetFactoryFunction function)
{
    std::lock_guard lock(impl_->mutex);
    impl_->functions.emplace(zvcore::utility::UpperCase(extension),
                             Impl::Entry{std::make_shared<const AssetFactoryFunction>(function)});
}

AssetFactoryFunction AssetFactory::FindFactoryFunction(const zvcore::UTF16String& extension) const
{
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->functions.find(zvcore::utility::UpperCase(extension));
    if (it == impl_->functions.end())
        it = impl_->functions.find(zvcore::UTF16String());
    if (it == impl_->functions.end())
        return AssetFactoryFunction();
    return *it->second.function;
}

void AssetFactory::CreateAsset(boost::intrusive_ptr<AssetSpecifier> specifier, const AssetCreationParams& params,
                               std::vector<boost::intrusive_ptr<Asset>>& assets, hbe::ExtendedErrorInfo& error) const
{
    assets.clear();
    // A factory is always handed a file to work on.
    if (!specifier)
        return;
    const zvcore::UTF16String extension = zvcore::filesupport::File(specifier->GetPath()).GetExtension(true);
    // Called without the lock: a factory may well look at the registry itself.
    const AssetFactoryFunction function = FindFactoryFunction(extension);
    if (!function.empty())
        function(specifier, params, assets, error);
}

} // namespace app
