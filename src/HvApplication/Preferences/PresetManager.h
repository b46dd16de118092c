#pragma once
// The effect preset store: for every effect, by its unique identifier, the named presets, the
// settings applied last and the name of the preset chosen last. One property list, read from
// "EffectPresets.xml" in the preferences folder at start-up and written back at shut-down.
//
// Callers edit what they get back in place: the preset lists and preset data handed out are views
// into the store, valid until the store is read again (InitializeFromFile with replace set). Main
// thread only, except for Get and the three preset names.

#include <memory>

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>

#include "zvcore/UTF16String.h"

namespace zvcore::filesupport {
class File;
}
namespace zvaudiofilterhost {
class PresetData;
class PresetList;
} // namespace zvaudiofilterhost

namespace app {

class PresetManager : private boost::noncopyable {
public:
    /// The process's store, made empty on first use (thread-safe).
    static PresetManager& Get();

    /// Start-up: reads the presets file into the store and registers the console command.
    void Initialize(bool firstTime);
    /// Reads `file`: with `replace` the store becomes the file's content, otherwise the file's
    /// presets are merged in (with `onlyExisting`, only for effects the store has presets for).
    /// A store of another version is emptied. With `firstTime`, stored preset names are localised.
    /// Then sections of effects whose identifiers changed move to their new identifiers. Emits the
    /// presets-changed signal once; always true.
    ///
    /// A file that exists but cannot be read, or is of another version, is kept: the store is not
    /// written over it until something in the store changes, and then the file is first renamed
    /// beside the new one ("EffectPresets.unreadable.xml").
    bool InitializeFromFile(const zvcore::filesupport::File& file, bool replace, bool firstTime, bool onlyExisting);
    /// Writes the store to the presets file; a failure to write is ignored.
    void SerializeToDisk();
    /// "EffectPresets.xml" in the preferences folder.
    zvcore::filesupport::File GetPresetsXMLFile() const;

    /// The effect's presets, created empty when missing; null for an empty identifier.
    boost::intrusive_ptr<zvaudiofilterhost::PresetList> GetPresetsForID(const zvcore::UTF16String& effectID);
    /// True when the store holds a preset list for the effect. Creates nothing.
    bool HasPresetsBeenInitializedForID(const zvcore::UTF16String& effectID) const;
    /// Once per effect: its factory presets and a default preset.
    void InitializePresetsForID(const zvcore::UTF16String& effectID);
    /// The settings applied last, created empty when missing; null for an empty identifier.
    boost::intrusive_ptr<zvaudiofilterhost::PresetData> GetLastSettingsForID(const zvcore::UTF16String& effectID);
    /// The preset chosen last; GetDefaultPresetName() when none was stored.
    zvcore::UTF16String GetLastPresetNameForID(const zvcore::UTF16String& effectID);
    void SetLastPresetNameForID(const zvcore::UTF16String& effectID, const zvcore::UTF16String& presetName);

    /// Called on the main thread at the end of every InitializeFromFile.
    boost::signals2::connection ConnectPresetsChangedSlot(const boost::signals2::slot<void()>& slot);

    /// Localised once, on first use: "(Custom)", "(Default)" and "Default" (the default preset's
    /// name in effects from other makers).
    static const zvcore::UTF16String& GetCustomPresetName();
    static const zvcore::UTF16String& GetDefaultPresetName();
    static const zvcore::UTF16String& GetDefaultPresetNameFor3rdPartyEffects();

private:
    PresetManager();
    ~PresetManager();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
