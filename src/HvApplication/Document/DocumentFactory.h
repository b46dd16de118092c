#pragma once
// The registry of document factory functions, one per file extension, filled at start-up, and the
// dispatcher that turns a file into documents through one of them. It knows no document kind
// itself: the kinds' areas come later and are reached through their registered functions.

#include <memory>
#include <utility>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

#include "zvcore/UTF16String.h"

namespace zvcore::filesupport {
class File;
}
namespace hbe {
class ExtendedErrorInfo;
}

namespace app {

class AssetSpecifier;
class AssetCreationParams;
class Document;

/// Creates the documents of one file: fills `documents`, records failures and warnings in `error`,
/// may append other files it had to open to `*fileErrors` (when not null) and honours `params`.
using DocumentFactoryFunction = boost::function<void(
    boost::intrusive_ptr<AssetSpecifier> specifier, std::vector<boost::intrusive_ptr<Document>>& documents,
    hbe::ExtendedErrorInfo& error, std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>* fileErrors,
    const AssetCreationParams& params)>;

class DocumentFactory : private boost::noncopyable {
public:
    static DocumentFactory& Get();

    /// Registers `function` under the upper-cased extension (with its leading dot; the empty
    /// extension registers the fall-back). The first registration of an extension stays; later
    /// ones are dropped.
    void RegisterFactoryFunction(const zvcore::UTF16String& extension, DocumentFactoryFunction function);

    /// The function registered for `extension` (any case), else the fall-back, else an empty function.
    DocumentFactoryFunction FindFactoryFunction(const zvcore::UTF16String& extension) const;
    /// Whether a function is registered for `extension` itself (any case), the fall-back aside.
    bool HasOwnFactoryFunction(const zvcore::UTF16String& extension) const;

    /// Empties `documents`, then hands a copy of the specifier to the fall-back when the specifier
    /// names an installed media-import handler, otherwise to the function of its path's extension
    /// (the fall-back when there is none). With nothing registered, nothing happens. Running out of
    /// memory in the function is reported in `error` ("Not enough memory to open file"), keeping the
    /// documents it made; any other exception passes. The documents are not added to the manager.
    void CreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier, std::vector<boost::intrusive_ptr<Document>>& documents,
                        hbe::ExtendedErrorInfo& error,
                        std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>* fileErrors,
                        AssetCreationParams params) const;

private:
    DocumentFactory();
    ~DocumentFactory();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
