#pragma once
// The browser's leaf node for one file. A supported media file is opened through the media-import
// layer in browsing mode, once by the run of the directory that lists it and again on every
// RefreshColumnData, and the node keeps the texts of its detail columns: duration, media type,
// sample rate, channels, bit depth, audio and video source format, path. It also answers whether
// the direct-file player can preview the file and whether the match-volume panel may take it.
//
// Gathering runs on a worker (or the caller of RefreshColumnData) while the getters run on the
// main thread; the column data and the playability have a lock each.

#include <memory>

#include "Browse/BaseBrowseProvider.h"

namespace zvcore::filesupport {
class File;
}

namespace app {

class FileBrowseProvider : public BaseBrowseProvider {
public:
    /// Named after the file, specified by its full path; `supported` says whether its extension is
    /// a supported media extension (only supported files gather media data in a run).
    FileBrowseProvider(const zvcore::filesupport::File& file, bool supported);
    ~FileBrowseProvider() override;

    Ptr Clone() const override;
    bool Exists() const override;
    zvcore::UTF16String GetResolvedDirAliasPath() const override;
    /// The specifier, as a file, with the icon "Document_Sm".
    bool UseFilesystemForIcon(zvcore::UTF16String& path, FilesystemItemType& type,
                              std::string& iconName) const override;
    /// False until the file was opened and found previewable.
    bool IsPlayable() const override;
    bool HasAudio() const override;
    bool HasVideo() const override;
    /// A file with audio, or a session or CD layout file (".hvsx", ".hvcd", in that case).
    bool IsAllowableInMatchVolumePanel() const override;
    /// 0 until media data was gathered.
    int GetSampleRate() const override;
    void GetSpecPartsDisplayNames(std::vector<zvcore::UTF16String>& parts) const override;
    bool IsSpecifierDecendent(zvcore::UTF16String path) const override;
    bool IsSpecifierAFilesystemPath() const override;
    void GetColumnDefinitions(std::vector<ColumnDefinition>& columns, zvcore::UTF16String& columnSetName) override;
    /// Columns other than name (0) and path (8) are empty until media data was gathered.
    zvcore::UTF16String GetDisplayTextAt(unsigned int column) override;
    /// A file node does not use the table's flags: false for every column.
    bool GetSortLeafVsNonLeafProvidersAt(unsigned int column) override;
    bool GetSortNumericsSmartlyAt(unsigned int column) override;
    bool GetUsePathEllipsisTruncation(unsigned int column) override;
    /// Gathers the media data again, supported file or not.
    void RefreshColumnData() override;

    /// For a shortcut file that leads to a directory: that directory's full path.
    void SetDirAliasTo(const zvcore::UTF16String& path);

protected:
    FileBrowseProvider();

    /// Gathers the media data of a supported file; the directory run calls it on its worker for
    /// each new file node.
    void ProcessInThread(bool restrictToSupportedMedia) override;
    /// The base copy, the supported flag and the media data; not the alias path.
    void CloneMembersTo(Ptr target) const override;
    /// Opens the file in browsing mode and fills the column data from its reader.
    void GatherMediaReaderData();

private:
    // The directory run gathers its new file nodes' media data on its own worker.
    friend class DirectoryBrowseProvider;

    struct Data;
    std::unique_ptr<Data> data_;
};

} // namespace app
