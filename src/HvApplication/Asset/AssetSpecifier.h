#pragma once
// Names a file to be opened as assets or documents: its path, the media-import handler that reads
// it (and as which of its file types), and that handler's own settings for the file.

#include <boost/intrusive_ptr.hpp>

#include "hbe/PlioxHost.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

class AssetSpecifier : public zvcore::utility::RefCountedObject {
public:
    /// No path, no handler (all zero, empty file type), no private settings.
    AssetSpecifier() = default;
    explicit AssetSpecifier(const zvcore::UTF16String& path) : path_(path) {}
    AssetSpecifier(const zvcore::UTF16String& path, const hbe::PlioxHandlerID& handlerID,
                   const zvcore::UTF16String& privateSettings)
        : path_(path), handlerID_(handlerID), privateSettings_(privateSettings)
    {
    }
    /// `handler` becomes the handler's identifier; the file-type identifier stays empty.
    AssetSpecifier(const zvcore::UTF16String& path, const zvcore::utility::Guid& handler,
                   const zvcore::UTF16String& privateSettings)
        : path_(path), handlerID_(handler), privateSettings_(privateSettings)
    {
    }

    /// The full path; empty for an asset without a file.
    const zvcore::UTF16String& GetPath() const { return path_; }
    void SetPath(const zvcore::UTF16String& path) { path_ = path; }
    bool HasPath() const { return !path_.empty(); }

    const hbe::PlioxHandlerID& GetPlioxHandlerID() const { return handlerID_; }
    void SetPlioxHandlerID(const hbe::PlioxHandlerID& handlerID) { handlerID_ = handlerID; }

    /// The handler's serialized settings for this file.
    const zvcore::UTF16String& GetPrivateSettings() const { return privateSettings_; }
    void SetPrivateSettings(const zvcore::UTF16String& settings) { privateSettings_ = settings; }

    /// A new specifier with the same path, handler and private settings.
    boost::intrusive_ptr<AssetSpecifier> Clone() const { return new AssetSpecifier(*this); }

private:
    zvcore::UTF16String path_;
    hbe::PlioxHandlerID handlerID_;
    zvcore::UTF16String privateSettings_;
};

} // namespace app
