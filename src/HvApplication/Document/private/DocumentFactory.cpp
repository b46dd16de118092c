#include "Document/DocumentFactory.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "Document/Document.h"
#include "Localization/LocString.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/PlioxHost.h"
#include "zvcore/filesupport/File.h"

namespace app {

struct DocumentFactory::Impl {
    mutable std::mutex mutex;
    // Functions are held by pointer and only ever copied, never moved: moving a boost::function
    // makes the compiler complete every argument type, and some are only declared here.
    struct Entry {
        std::unique_ptr<const DocumentFactoryFunction> function;
    };
    // Keys are upper-cased extensions with their dot; the empty key is the fall-back.
    std::map<zvcore::UTF16String, Entry> functions;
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
    impl_->functions.emplace(zvcore::utility::UpperCase(extension), Impl::Entry{std::unique_ptr<const DocumentFactoryFunction>(new DocumentFactoryFunction(function))});
}

DocumentFactoryFunction DocumentFactory::FindFactoryFunction(const zvcore::UTF16String& extension) const
{
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->functions.find(zvcore::utility::UpperCase(extension));
    if (it == impl_->functions.end())
        it = impl_->functions.find(zvcore::UTF16String());
    if (it == impl_->functions.end())
        return DocumentFactoryFunction();
    return *it->second.function.get();
}

bool DocumentFactory::HasOwnFactoryFunction(const zvcore::UTF16String& extension) const
{
    if (extension.empty())
        return false;
    std::lock_guard lock(impl_->mutex);
    return impl_->functions.count(zvcore::utility::UpperCase(extension)) != 0;
}

namespace {

/// A handler the specifier was made with that is installed now: the media-import factory reads
/// the file with it, whatever its extension.
bool NamesInstalledHandler(const AssetSpecifier& specifier)
{
    const zvcore::utility::Guid& handler = specifier.GetPlioxHandlerID().handlerID;
    if (handler == zvcore::utility::Guid())
        return false;
    std::vector<hbe::PlioxInfo> installed;
    hbe::PlioxHost::Instance().GetPlugInInfo(installed);
    return std::any_of(installed.begin(), installed.end(), [&](const hbe::PlioxInfo& info) { return info.ID == handler; });
}

} // namespace

void DocumentFactory::CreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                                     std::vector<boost::intrusive_ptr<Document>>& documents, hbe::ExtendedErrorInfo& error,
                                     std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>* fileErrors,
                                     AssetCreationParams params) const
{
    documents.clear();
    if (!specifier)
        return;
    const zvcore::UTF16String key = NamesInstalledHandler(*specifier)
                                        ? zvcore::UTF16String()
                                        : zvcore::filesupport::File(specifier->GetPath()).GetExtension(true);
    // Called without the lock: a factory may well open other files through the registry.
    const DocumentFactoryFunction function = FindFactoryFunction(key);
    if (function.empty())
        return;
    try {
        function(specifier->Clone(), documents, error, fileErrors, params);
    } catch (const std::bad_alloc&) {
        error.SetErrorText(GetLocString("$$$/app/DocumentFactory/OutOfMemoryError=Not enough memory to open file"));
    }
}

} // namespace app
