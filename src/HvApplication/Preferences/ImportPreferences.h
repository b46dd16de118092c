#pragma once
// Migration of an earlier version's preferences into the current settings, on the host's request.
//
// The old file is a settings file whose root section carries its schema version. Recognised:
//   32  the current schema: loaded as it is, a versioned default temporary folder remapped;
//   31  taken over whole, temporary folder remapped, audio-device preferences converted;
//   30  as 31, but a failed remap fails the import;
//   19  taken over whole, temporary folder remapped, the audio-device keys copied into the
//       machine-specific settings, then the audio-device preferences converted;
//   6   nothing taken over whole: a fixed list of old keys is mapped into the "Root.Prefs" sections.
// Any other version, and a file that cannot be read whole, imports nothing. A successful import ends
// with the application settings file committed. The importer writes into the process's
// ApplicationSettings, which must be initialised (and the XML library loaded) before `Import`.
// Runs on the caller's thread; the importer itself is the sender of the changes it makes.

#include <cstdint>
#include <memory>

#include <boost/noncopyable.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/File.h"
#include "zvmediatypes/utility/TimecodeFormat.h"

namespace zvcore {
class UTF16OutputStream;
}

namespace app {

class Serializer;

class ImportPreferences : private boost::noncopyable {
public:
    /// The schema of the oldest files that can be imported.
    static constexpr uint32_t kDromtackAndFrialSchemaVersion = 6;

    /// `machineFile` is the old machine-specific settings file; it is read only for schemas 32, 31
    /// and 30, and only when it exists and reads whole.
    ImportPreferences(const zvcore::filesupport::File& source, const zvcore::filesupport::File& machineFile);
    explicit ImportPreferences(const zvcore::filesupport::File& source);
    virtual ~ImportPreferences();

    /// Each value written is reported there, one line ending in CR LF; null (the default) reports
    /// nothing. The stream is not owned and must outlive the importer's use of it.
    void SetLogStream(zvcore::UTF16OutputStream* stream) { mLogStream = stream; }

    /// Detects the old file's schema, loads and converts it, commits the application settings.
    /// True when the import was carried out; false (nothing committed) otherwise.
    bool Import();
    /// The schema version of the file read; 0 before a successful read.
    uint32_t GetImportedSchemaVersion() const { return mImportedSchemaVersion; }

    /// Adds the old file's VST plug-in folders to the VST plug-in technology. A separate step for
    /// the host after `Import`; false (after a failed check) while `Import` has tried
    /// no read.
    bool ImportVSTSettings();

private:
    bool ConvertFromMarlockePrefs();
    bool ConvertFromEmberlyPrefs();
    bool ConvertAudioDevicePrefs();
    bool UpdateDefaultPrimaryTempPath();

    // The oldest schema, key by key.
    bool ImportDromtackAndFrialPrefs();
    bool ImportToSection_RootPrefsTime();
    bool ImportToSection_RootPrefsAppearance();
    bool ImportToSection_RootPrefsPlaybackAutoScroll();
    bool ImportToSection_RootPrefsData();
    bool ImportToSection_RootPrefsEditor();
    bool ImportToSection_RootPrefsLevelMeterSettings();
    bool ImportToSection_RootPrefsTransport();
    bool ImportToSection_RootPrefsMedia();
    bool ImportToSection_RootPrefsMediaTempDirs();
    bool ImportToSection_RootPrefsMultitrack();
    bool ImportToSection_RootPrefsView();
    bool ImportToSection_RootPrefsSpectralFrontEnd();
    bool ImportToSection_RootPrefsSpectralAttributes();
    bool ImportToSection_RootPrefsDisplayMarkers();
    bool ImportToSection_RootPrefsHUD();
    bool ImportToSection_RootPrefsSnapping();

    /// Loads the old machine-specific file into the machine-specific settings when it exists and
    /// reads whole.
    void LoadMachineFile();
    /// False, after a failed check, while `Import` has tried no read.
    bool CheckImported(const char* function) const;

    zvcore::filesupport::File mSourceFile;
    zvcore::filesupport::File mMachineFile;
    // The parsed old file, kept so every step can read old values; null until `Import` tries a
    // read (a file that does not read whole leaves it empty).
    std::unique_ptr<Serializer> mSerializer;
    uint32_t mImportedSchemaVersion = 0;
    zvcore::UTF16OutputStream* mLogStream = nullptr;
};

/// The time display format of an old time-display mode; -1, after a failed check, for a mode
/// that has none.
zvmediatypes::utility::TimecodeFormat Mode2TimecodeFormat(int mode);

} // namespace app
