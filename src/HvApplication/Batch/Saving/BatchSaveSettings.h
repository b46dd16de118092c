#pragma once
// How a batch run saves its documents: where (a chosen folder or the source file's own folder),
// under which name (prefix, title and postfix, or a file-name template), in which file type (an
// export handler with its private settings per destination format), with which sample-type
// conversion, whether existing files are overwritten, whether a copy is saved and metadata carried
// over, and what becomes of a saved document. A value object: owners hold and copy it by value.
// It loads itself from, and saves itself to, one preference section (the chosen folder lives in
// the non-exportable settings file, the conversion in the effect preset store under
// "BatchProcessCst" followed by the section). Main thread only.

#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Batch/Actions/ConvertSampleTypeBatchAction.h"
#include "hbe/AudioFormat.h"
#include "hbe/PlioxHost.h"
#include "zvcore/UTF16String.h"

namespace app {

class BatchSaveSettings {
public:
    /// Serialized private settings of the export handler, per destination format.
    using PluginSettingsMap = std::map<hbe::AudioFormat, zvcore::UTF16String, hbe::AudioFormatSimpleCompare>;

    BatchSaveSettings();
    BatchSaveSettings(const BatchSaveSettings& other);
    /// The conversion is cloned, never shared.
    BatchSaveSettings& operator=(const BatchSaveSettings& other);
    virtual ~BatchSaveSettings();

    /// The program-wide settings of batch exports.
    static BatchSaveSettings& GetSettingsForBatchExport();
    /// The program-wide settings for copies of a session's associated files.
    static BatchSaveSettings& GetSettingsForSaveCopiesOfAssociatedFiles();

    bool IsUsingFilenameTemplate() const { return useFilenameTemplate_; }
    const zvcore::UTF16String& GetFilenameTemplate() const { return filenameTemplate_; }
    const zvcore::UTF16String& GetFilenamePrefix() const { return filenamePrefix_; }
    const zvcore::UTF16String& GetFilenamePostfix() const { return filenamePostfix_; }
    const zvcore::UTF16String& GetLocation() const { return location_; }
    bool GetUseSameFolderAsSourceFile() const { return useSameFolderAsSourceFile_; }
    bool GetOverwriteExistingFiles() const { return overwriteExistingFiles_; }
    const hbe::PlioxHandlerID& GetPluginFilterID() const { return pluginFilterID_; }
    const PluginSettingsMap& GetPluginSettingsMap() const { return pluginSettingsMap_; }
    /// Never empty: a default conversion is put in place when none is held.
    const ConvertSampleTypeBatchAction& GetConversionSettings() const;
    bool GetClearDocumentsWhenDone() const { return clearDocumentsWhenDone_; }
    bool GetCloseDocumentsWhenDone() const { return closeDocumentsWhenDone_; }
    bool GetIncludeMetadata() const { return includeMetadata_; }
    bool GetIsSavingACopy() const { return isSavingACopy_; }

    void UseFilenameTemplate(bool use) { useFilenameTemplate_ = use; }
    void SetFilenameTemplate(const zvcore::UTF16String& filenameTemplate) { filenameTemplate_ = filenameTemplate; }
    void SetFileNameOptions(const zvcore::UTF16String& prefix, const zvcore::UTF16String& postfix);
    /// Blanks and tabs at both ends are removed.
    void SetLocation(const zvcore::UTF16String& location);
    void SetLocationOptions(bool useSameFolderAsSourceFile, bool overwriteExistingFiles);
    void SetPluginFilterID(const hbe::PlioxHandlerID& id) { pluginFilterID_ = id; }
    void SetPluginSettingsMap(const PluginSettingsMap& map);
    /// Keeps a clone of `conversion`: later changes to it are not seen here.
    void SetConversionSettings(const ConvertSampleTypeBatchAction& conversion);
    void SetDoneActionSettings(bool clear, bool close);
    void SetIncludeMetadata(bool include) { includeMetadata_ = include; }
    void SetIsSavingACopy(bool copy) { isSavingACopy_ = copy; }

    /// Reads the fields from `section`, once per object (a copy of a loaded object does not read
    /// again); a key that is absent leaves its field. A stored export handler that is no longer
    /// installed, or half stored, gives the native wave handler. The plug-in settings entries read
    /// are at most as many as the section holds keys, whatever count it stores; an entry with a
    /// missing half or a format that does not read back is skipped.
    void LoadPrefs(const zvcore::UTF16String& section);
    /// Writes every field to `section`; listeners of the section hear of it once, at the end.
    void SavePrefs(const zvcore::UTF16String& section);
    /// "LastBatchLocation" of `section` in the non-exportable settings file; the user's documents
    /// folder when it is absent.
    static zvcore::UTF16String GetLastBatchLocation(const zvcore::UTF16String& section);
    static void SetLastBatchLocation(const zvcore::UTF16String& section, const zvcore::UTF16String& location,
                                     void* sender);
    /// Every file type of every installed handler as a handler identifier, in the host's order:
    /// the types they read (`inputs`) or those they write.
    static void GetPlioxFilterIDs(std::vector<hbe::PlioxHandlerID>& ids, bool inputs);

private:
    // saved
    bool prefsLoaded_ = false;
    bool useFilenameTemplate_ = false;
    zvcore::UTF16String filenameTemplate_;
    zvcore::UTF16String filenamePrefix_;
    zvcore::UTF16String filenamePostfix_;
    zvcore::UTF16String location_;
    bool useSameFolderAsSourceFile_ = false;
    bool overwriteExistingFiles_ = false;
    hbe::PlioxHandlerID pluginFilterID_;
    PluginSettingsMap pluginSettingsMap_;
    mutable boost::intrusive_ptr<ConvertSampleTypeBatchAction> conversionSettings_;
    bool clearDocumentsWhenDone_ = false;
    bool closeDocumentsWhenDone_ = false;
    bool includeMetadata_ = true;
    bool isSavingACopy_ = false;
};

} // namespace app
