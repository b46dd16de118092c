#pragma once
// The media-import (PLIOX) host: the handlers through which media files are opened.
//
// The back end brings its own handlers, the natives, each under a fixed identifier: Wave, Aiff,
// Mp3, Mp2 and LSF (the sound-file library's other formats) read through the sound-file reader;
// MF (MP4 family, ADTS) and ImportBridge (QuickTime, AVI, Matroska, WebM, MPEG) through the
// container reader. Dolby and QuickTime have identifiers and no file types: they open nothing.
// No plug-in modules are loaded; the cached plug-in list handed to Initialize describes modules
// this host does not have, so it lists only its natives (and handlers set by tests).
//
// Thread-safe: media-browser workers open files while the main thread does.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/signals2/signal.hpp>

#include "hbe/AudioFormat.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"

namespace hbe {

enum class AudioFileType;
class PlioxFileWrapper;
class PlioxImportHandler;

/// One file type a handler reads (or writes).
struct PlioxFileTypeInfo {
    zvcore::UTF16String FormatID;
    zvcore::UTF16String Title;
    zvcore::UTF16String OverrideUI;
    /// Lower-case, without the dot.
    std::vector<zvcore::UTF16String> Extensions;

    friend bool operator==(const PlioxFileTypeInfo&, const PlioxFileTypeInfo&) = default;
};

/// One installed import handler.
struct PlioxInfo {
    zvcore::utility::Guid ID;
    zvcore::UTF16String ModuleName;
    zvcore::UTF16String Description;
    zvcore::UTF16String LastModified;
    /// The file types it imports, then those it exports.
    std::vector<PlioxFileTypeInfo> Inputs;
    std::vector<PlioxFileTypeInfo> Outputs;

    friend bool operator==(const PlioxInfo&, const PlioxInfo&) = default;
};

/// Which handler reads a file and as which of its file types (its FormatID; may be empty).
struct PlioxHandlerID {
    PlioxHandlerID() = default;
    PlioxHandlerID(const zvcore::utility::Guid& id, const zvcore::UTF16String& fileType = {})
        : handlerID(id), fileTypeID(fileType)
    {
    }
    zvcore::utility::Guid handlerID;
    zvcore::UTF16String fileTypeID;

    friend bool operator==(const PlioxHandlerID&, const PlioxHandlerID&) = default;
};

/// What an open is asked to do and what it says back.
struct PlioxReaderOpenOptions {
    /// The user is waiting and may be asked (for instance which audio stream to take).
    bool interactive = false;
    /// Set by the handler when the user cancelled the open.
    bool cancelled = false;
    /// The private settings of the file's specifier (PlioxPrivateSettings' text).
    zvcore::UTF16String privateSettings;
};

/// Error records of failed opens: flag bit 0 marks a handler that tried a file whose extension
/// it does not declare; the code -1 says the handler does not recognise the file at all (any
/// other code is a real failure: the file is its kind but damaged, unreadable or unsupported).
constexpr uint32_t kPlioxErrorFlag_TypeNotDeclared = 1u << 0;
constexpr int32_t kPlioxError_NotRecognized = -1;
constexpr int32_t kPlioxError_CannotOpen = 2;
constexpr int32_t kPlioxError_Damaged = 3;
constexpr int32_t kPlioxError_NotAvailable = 4;

class PlioxHost {
public:
    /// Native handler numbers; their identifiers never change (files and settings keep them).
    enum NativePlugin : int {
        kNativePlugin_Wave = 0,
        kNativePlugin_Aiff = 1,
        kNativePlugin_Mp3 = 2,
        kNativePlugin_Dolby = 3,
        kNativePlugin_LSF = 4,
        kNativePlugin_ImportBridge = 5,
        kNativePlugin_MF = 6,
        kNativePlugin_Mp2 = 7,
        kNativePlugin_QuickTime = 8,
    };
    /// "0ee3b7a0-5c4e-4c52-9f27-61a0c1a1e001" .. "...e009", in the order of the numbers.
    static zvcore::utility::Guid GetNativeHandlerID(int nativePlugin);
    /// The handler that writes XMP into files of the media-import handler's kind: the WAV
    /// writer for the native Wave handler; nil for kinds whose XMP cannot be written here.
    static zvcore::utility::Guid GetXmpHandlerIdForPlugin(const PlioxHandlerID& handler);

    /// Receives the localised name of the step under way while handlers load.
    using ProgressCallback = boost::function<void(const zvcore::UTF16String&)>;
    /// Handed to handlers that ask the application something (an 8-bit request); true when handled.
    using HostCallback = boost::function<bool(const std::string&)>;

    static PlioxHost& Instance();

    /// Starts the host. `plugins` is the plug-in information cache's list; it describes modules
    /// this host does not load, so it is not listed. Keeps copies of both callbacks until
    /// Terminate. Returns true when the host is up.
    bool Initialize(const std::vector<PlioxInfo>* plugins, ProgressCallback progress, HostCallback hostCallback);
    /// Drops the handlers' state and the callbacks. Harmless when the host is not up.
    void Terminate();
    bool IsInitialized() const;

    /// Fills `plugins` (cleared first) with the installed handlers: the natives in the order of
    /// their numbers, then handlers set by tests under new identifiers. Empty while the host is
    /// down.
    void GetPlugInInfo(std::vector<PlioxInfo>& plugins) const;
    /// The same list, shared and never changed: a new list is made when the handlers change, so
    /// two calls give the same pointer while they did not.
    std::shared_ptr<const std::vector<PlioxInfo>> GetPlugInInfoList() const;

    /// Fired on the thread that runs Initialize when the host "loaded" its handlers, so that the
    /// plug-in information cache is written: this host loads no modules, so once at the end of an
    /// Initialize given no cached list (null or empty). Never under the host's lock.
    using PlioxPluginLoaded = boost::signals2::signal<void(const zvcore::utility::Guid&)>;
    PlioxPluginLoaded& GetPlioxPluginLoadedSignal();

    /// Opens the file (UTF-16 path) with the handler. True with the wrapper holding the reader,
    /// the settings and any warnings; false with the wrapper's error record saying why (an
    /// unknown handler, the host down, the file not of the handler's kind, damaged...). A handler
    /// may set `options.cancelled` when the user cancelled.
    bool OpenFileWithOptions(const zvcore::UTF16String& path, const zvcore::utility::Guid& handler,
                             PlioxFileWrapper& wrapper, PlioxReaderOpenOptions& options) const;

    /// Whether files read by the handler can be saved back by it (what WriteAudioFile writes:
    /// WAV, AIFF, FLAC, Ogg Vorbis, MP3 and M4A).
    bool CanExport(const PlioxHandlerID& handler) const;
    /// Whether the handler's file type holds audio of the format unchanged (rate, channels, sample
    /// type); a lossy type never does.
    bool CanExportWithoutChangingFormat(const PlioxHandlerID& handler, const AudioFormat& format) const;
    /// The file type WriteAudioFile writes for files of the handler; false for a handler that
    /// cannot export.
    bool GetExportFileType(const PlioxHandlerID& handler, AudioFileType& type) const;
    /// Why files read by the handler cannot be saved back in their own format, for a user; empty
    /// when they can (CanExport).
    zvcore::UTF16String GetExportRefusal(const PlioxHandlerID& handler) const;

    /// Makes a new file of the handler to write: true with the wrapper holding the handler's writer
    /// (GetAudioWriter); false, with the wrapper's error record saying why, for a handler that
    /// writes nothing (only Wave, Aiff, LSF, Mp3 and MF write) or while the host is down.
    bool NewFile(const PlioxHandlerID& handler, PlioxFileWrapper& wrapper) const;
    /// The extensions (lower-case, without the dot) a file written by the handler may take: those
    /// of its file type when it names one of its outputs, else those of all its outputs. The
    /// private settings do not change them. Empty for a handler that writes nothing.
    std::vector<zvcore::UTF16String> GetAllowedExportExtensions(const PlioxHandlerID& handler,
                                                                const zvcore::UTF16String& privateSettings) const;

    // --- test hooks
    /// Opens files under `id` with `handler` (over a native of that identifier too) until removed.
    void SetTestHandler(const zvcore::utility::Guid& id, std::shared_ptr<PlioxImportHandler> handler);
    void RemoveTestHandler(const zvcore::utility::Guid& id);
    /// Hears every open asked of the host (the path and the handler), before the handler runs, on
    /// the thread that asks; an empty listener stops it.
    using OpenListener = std::function<void(const zvcore::UTF16String& path, const zvcore::utility::Guid& handler)>;
    void SetOpenListener(OpenListener listener);

    PlioxHost(const PlioxHost&) = delete;
    PlioxHost& operator=(const PlioxHost&) = delete;

private:
    PlioxHost();
    ~PlioxHost();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
