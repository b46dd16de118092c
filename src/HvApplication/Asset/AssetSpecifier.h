#pragma once
// Names a file to be opened as assets or documents.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

class AssetSpecifier : public zvcore::utility::RefCountedObject {
public:
    AssetSpecifier() = default;
    explicit AssetSpecifier(const zvcore::UTF16String& path) : path_(path) {}

    const zvcore::UTF16String& GetPath() const { return path_; }
    void SetPath(const zvcore::UTF16String& path) { path_ = path; }
    bool HasPath() const { return !path_.empty(); }

    /// A new specifier naming the same file.
    boost::intrusive_ptr<AssetSpecifier> Clone() const { return new AssetSpecifier(*this); }

private:
    zvcore::UTF16String path_;
};

} // namespace app
