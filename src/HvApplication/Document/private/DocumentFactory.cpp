#include "Document/DocumentFactory.h"

#include <map>
#include <mutex>

namespace app {

struct DocumentFactory::Impl {
    mutable std::mutex mutex;
    // Keys are upper-cased extensions with their dot; the empty key is the fall-back.
    std::map<zvcore::UTF16String, DocumentFactoryFunction> functions;
};

DocumentFactory::DocumentFactory() : impl_(std::make_unique<Impl>()) {}
DocumentFactory::~DocumentFactory() = default;

DocumentFactory& DocumentFactory::Get()
{
    static DocumentFactory factory;
    return factory;
}

void DocumentFactory::RegisterFactoryFunction(const zvcore::UTF16String& extension, DocumentFactoryFunction function)
{
    std::lock_guard lock(impl_->mutex);
    impl_->functions.emplace(zvcore::utility::UpperCase(extension), std::move(function));
}

DocumentFactoryFunction DocumentFactory::FindFactoryFunction(const zvcore::UTF16String& extension) const
{
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->functions.find(zvcore::utility::UpperCase(extension));
    if (it == impl_->functions.end())
        it = impl_->functions.find(zvcore::UTF16String());
    return it == impl_->functions.end() ? DocumentFactoryFunction() : it->second;
}

} // namespace app
