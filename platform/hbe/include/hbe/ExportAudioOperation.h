#pragma once
// Saving audio to a file: what an export tells the document and the asset once it has ended.
//
// The kinds write the file in Process and record there what they did (whether the file is
// complete, where it is, with which settings and XMP packet); the finished handlers read it on the
// main thread. This base writes nothing itself.

#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"

namespace hbe {

class PlioxAudioFileSettings;
class XmpMetadata;

class ExportAudioOperation : public AsyncOperation {
public:
    ~ExportAudioOperation() override;

    /// True once the file was written completely; a cancelled or failed export never is.
    bool DidSaveComplete() const;
    /// What the export was for. 2: the document's own audio saved as a file that the asset stands
    /// for from then on; other values leave the asset alone.
    int GetExportType() const;
    /// The path of the file written.
    zvcore::UTF16String GetFileName() const;
    /// The import settings of the file written (format, length, the handler that reads it); false,
    /// with `settings` null, when the kind gave none.
    bool GetSettings(boost::intrusive_ptr<PlioxAudioFileSettings>& settings) const;
    /// Whether the file is a new media file (its format and settings replace the source's), rather
    /// than the source's own file type written again.
    bool IsNewMediaFile() const;
    /// The file's format as the user reads it.
    zvcore::UTF16String GetFormatDescription() const;
    /// The XMP packet written into the file; false, with `xmp` null, when none was.
    bool GetXmpMetadata(boost::intrusive_ptr<XmpMetadata>& xmp) const;

protected:
    ExportAudioOperation(const zvcore::UTF16String& progressDescription, const zvcore::UTF16String& generalDescription);

    // Set by the kinds, on any thread (usually in Process).
    void SetSaveComplete(bool complete);
    void SetExportType(int type);
    void SetFileName(const zvcore::UTF16String& path);
    void SetSettings(const boost::intrusive_ptr<PlioxAudioFileSettings>& settings);
    void SetNewMediaFile(bool isNew);
    void SetFormatDescription(const zvcore::UTF16String& description);
    void SetXmpMetadata(const boost::intrusive_ptr<XmpMetadata>& xmp);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
