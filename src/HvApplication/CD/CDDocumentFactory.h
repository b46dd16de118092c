#pragma once
// Opens CD layout files (".hvcd") as documents: reads the layout, opens the source files it names
// (found again next to the layout when they moved), rebuilds every track from its source's
// current file or marker, and tells which files were not found and how many tracks could not be
// built. A file that is no layout is tried as a media file. Main thread.

#include <cstdint>
#include <map>

#include "Document/DocumentFactory.h"
#include "zvcore/filesupport/File.h"

namespace app {

class CDDocument;

namespace cdlayout {
struct CDLayoutInfo;
}

class CDDocumentFactory {
public:
    using FileErrors = std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>;

    /// The document factory function of CD layout files, registered under ".hvcd".
    static void CreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                               std::vector<boost::intrusive_ptr<Document>>& documents, hbe::ExtendedErrorInfo& error,
                               FileErrors* fileErrors, const AssetCreationParams& params);

    /// The layout document; null, with "General Session Error" in `error`, for a file that is no
    /// layout.
    boost::intrusive_ptr<CDDocument> DoCreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                                                      hbe::ExtendedErrorInfo& error, FileErrors* fileErrors);

private:
    /// Opens the layout's files and enters their documents by file number; the number of files
    /// not found.
    uint32_t ImportAssets(const cdlayout::CDLayoutInfo& info, const zvcore::filesupport::File& layoutFile,
                          std::map<uint32_t, boost::intrusive_ptr<Document>>& documents, FileErrors* fileErrors);
    zvcore::UTF16String GetAssetFolderPathCallback();
    bool ImportXMLProgressCallback(int done, int total, const char16_t* description);

    zvcore::filesupport::File layoutFile_;
};

} // namespace app
