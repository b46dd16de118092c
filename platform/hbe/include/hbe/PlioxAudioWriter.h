#pragma once
// The writer of an exporting media handler: it checks and describes export settings (the file's
// format and the handler's private settings) and turns them into what the audio file writer
// takes. Wave writes WAV, Aiff AIFF, LSF FLAC or Ogg Vorbis (by the settings' file type), Mp3 MP3
// and MF M4A.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFileWriter.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/PlioxHost.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class PlioxAudioFileSettings;

namespace PlioxPlugin {

/// Bit of ExtendedExportSettingsInfo::flags2: the format carries an XMP packet (WAV and AIFF).
constexpr uint32_t kExportFlag2_CarriesXmp = 0x10;

/// What a writer says of a set of export settings.
struct ExtendedExportSettingsInfo {
    bool valid = false;
    /// The handler has options of its own (a bit rate, a quality, large files).
    bool formatOptionsAvailable = false;
    bool lossy = false;
    /// The file's size in bytes: exact for WAV and AIFF (the header alone for no frames), an
    /// estimate for the others.
    int64_t estimatedSize = 0;
    zvcore::UTF16String formatSummary;
    /// The file's media type, for the XMP packet's format.
    std::string xmpFormatText;
    /// Handed to the export operation unchanged.
    uint32_t flags1 = 0;
    uint32_t flags2 = 0;
    /// The extensions a file of the settings may take.
    std::vector<zvcore::UTF16String> restrictedExtensions;
    /// Why the settings are not valid, and warnings.
    ExtendedErrorInfo errorInfo;
};

} // namespace PlioxPlugin

class PlioxAudioWriter : public zvcore::utility::RefCountedObject {
public:
    /// The writer of the handler; `handler` must be one that exports (PlioxHost::NewFile checks).
    explicit PlioxAudioWriter(const PlioxHandlerID& handler);
    ~PlioxAudioWriter() override;

    const PlioxHandlerID& GetHandlerID() const { return handler_; }

    /// The file type the settings are written as: by their handler's file type when it is this
    /// writer's handler (LSF's FLAC or OGG), else by this writer's; FLAC for LSF without a type.
    AudioFileType GetFileType(const PlioxAudioFileSettings& settings) const;

    /// Fills `info` for the settings. False only when the settings belong to another handler.
    bool GetExtendedExportSettingsInfo(const PlioxAudioFileSettings& settings,
                                       PlioxPlugin::ExtendedExportSettingsInfo& info) const;

    /// Fix modes of IsSupportedFormat.
    enum FixMode : int {
        kFixMode_None = 0,        ///< only checks
        kFixMode_Nearest = 1,     ///< the nearest format the file type holds
        kFixMode_AfterDialog = 2, ///< the same, for settings the user chose in the dialog
    };
    /// True when the file type holds the settings' format as it is (`fixed` a copy), or, with a fix
    /// mode, when a nearest format exists (`fixed` holds it: float FLAC becomes 24-bit, an MP3 or
    /// M4A rate the nearest the type names, a bit rate the nearest in range). False, with the
    /// reason in `reason` when given, when nothing near can be written (an MP3 of more than two
    /// channels, an M4A of more than eight).
    bool IsSupportedFormat(const PlioxAudioFileSettings& settings, int fixMode,
                           boost::intrusive_ptr<PlioxAudioFileSettings>& fixed,
                           zvcore::UTF16String* reason = nullptr) const;

    /// The handler's options dialog. There is no user interface here: the answer is "accepted,
    /// unchanged" (`accepted` a copy of the settings, `stillUnchanged` left true) unless a test
    /// installed a responder, which then answers.
    bool RunExportSettingsDialog(void* parentWindow, bool flag, const PlioxAudioFileSettings& settings,
                                 boost::intrusive_ptr<PlioxAudioFileSettings>& accepted, bool& stillUnchanged) const;
    using DialogResponder = std::function<bool(const PlioxAudioFileSettings& settings,
                                               boost::intrusive_ptr<PlioxAudioFileSettings>& accepted,
                                               bool& stillUnchanged)>;
    /// For a test: answers every dialog until an empty responder is set.
    static void SetDialogResponder(DialogResponder responder);

    /// What the audio file writer takes for the settings: the type, the sample type of the format,
    /// and the bit rate, quality or large-file support of the private settings.
    AudioFileWriteSettings GetWriteSettings(const PlioxAudioFileSettings& settings) const;

private:
    PlioxHandlerID handler_;
};

} // namespace hbe
