#pragma once
// Exporting a session for the video editor: its clip tracks, its buses or its master in chosen
// layouts written into a folder by the per-track exporter, described by the session export
// operation the caller gives, and, when asked, opened in the editor once everything has finished.
// Peak files are not saved while the export runs; the preference is put back however it ends
// (also when the helper goes away mid-export). Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

class MultitrackDocument;
namespace session {
struct SessionInfo;
}

class ExportToCinevoHelper : public zvcore::utility::RefCountedObject {
public:
    enum ExportType : int32_t { kExportType_ClipTracks = 0, kExportType_Buses = 1, kExportType_Master = 2 };

    explicit ExportToCinevoHelper(const boost::intrusive_ptr<MultitrackDocument>& document);
    ExportToCinevoHelper(const ExportToCinevoHelper& other);
    ~ExportToCinevoHelper() override;

    void SetExportSettings(ExportType type);
    /// The master layouts, in this order: 1 for mono, 2 for stereo, 6 for 5.1.
    void SetMasterExportSettings(bool mono, bool stereo, bool surround);
    void SetSampleRate(int32_t rate);
    void SetOpenInCinevo(bool open);
    void SetMultitrackExportOperation(const boost::intrusive_ptr<hbe::AsyncOperation>& operation);
    /// Prepares `record` and writes the files into `folder`; nothing for a null record.
    void BeginExport(const boost::intrusive_ptr<session::SessionInfo>& record, const zvcore::UTF16String& folder,
                     const zvcore::UTF16String& launchPath);

    const std::vector<int32_t>& GetLayouts() const { return layouts_; }
    bool IsExporting() const { return exporting_; }
    /// Why the editor could not be started after the last export; empty when it was, or was not
    /// asked for.
    const std::string& GetLaunchError() const { return launchError_; }

private:
    static void OnMixdownComplete(const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                                  const boost::intrusive_ptr<ExportToCinevoHelper>& helper);
    void AllDoneWithExport(bool success);
    void RestorePeakFilePreference();

    boost::intrusive_ptr<MultitrackDocument> document_;
    ExportType exportType_ = kExportType_ClipTracks;
    int32_t sampleRate_ = 0;
    bool openInCinevo_ = false;
    boost::intrusive_ptr<hbe::AsyncOperation> sessionExport_;
    std::vector<int32_t> layouts_;
    bool savedPeakFilePreference_ = true;
    zvcore::UTF16String launchPath_;
    bool exporting_ = false;
    std::string launchError_;
};

} // namespace app
