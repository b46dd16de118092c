/*
 * Keeps effect presets in one property list, the store, with a section per effect identifier for
 * its presets, recent settings and last preset name. InitializeFromFile loads it, checks the
 * version, moves sections from old identifiers to current ones and signals presetsChanged. The
 * per-effect methods work on the store in memory, and SerializeToDisk writes it out. A presets
 * file rejected on load is left alone until the store changes, and is then moved aside before the
 * write. For a new effect, InitializePresetsForID must come before GetPresetsForID, whose empty
 * list would already count as initialised.
 */
#include "Preferences/PresetManager.h"

#include <exception>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "Constants/ModuleConstants.h"
#include "Constants/PropertyListKeys.h"
#include "Diagnostics/ConsoleCommand.h"
#include "Localization/LocString.h"
#include "hbe/LegacyEffects.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterDescriptorManager.h"
#include "zvaudiofilterhost/PresetList.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"
#include "zvcore/utility/DebugStream.h"

namespace app {

using zvaudiofilterhost::PresetData;
using zvaudiofilterhost::PresetList;
using zvcore::UTF16String;
using zvcore::proplist::PropList;

namespace {

// A store must carry exactly this version to be kept. Raising the number makes InitializeFromFile
// reject presets files written with the earlier one.
constexpr float kPresetsVersion = 1.05f;
// Where a presets file that could not be read goes when a new one replaces it.
constexpr char16_t kUnreadableTitle[] = u"EffectPresets.unreadable";
constexpr int kMaxUnreadableCopies = 100;

const zvcore::debug::TraceChannel& PresetsTrace()
{
    static const zvcore::debug::TraceChannel channel("app::PresetManager", 1);
    return channel;
}

// Adds presets under their own names. When AppendPreset yields nothing the target is left as it
// is, so nothing there is overwritten. The names are gathered into a set first, so the loop does
// not depend on the list it reads from.
void CopyPresets(const PresetList& from, PresetList& to)
{
    std::set<UTF16String> names;
    from.GetPresetNames(names);
    for (const UTF16String& name : names) {
        boost::intrusive_ptr<PresetData> preset = from.GetPreset(name);
        if (boost::intrusive_ptr<PresetData> added = to.AppendPreset(name))
            added->SetDataFromExistingPreset(*preset);
    }
}

// Presets that meet under one identifier: the target's stay as they are; one of the source's with a
// name the target has already is kept under the first free "name (n)" unless its data is the same.
void MergePresetsKeepingBoth(const PresetList& from, PresetList& to)
{
    std::set<UTF16String> names;
    from.GetPresetNames(names);
    for (const UTF16String& name : names) {
        boost::intrusive_ptr<PresetData> preset = from.GetPreset(name);
        boost::intrusive_ptr<PresetData> existing = to.GetPreset(name);
        // Equal data under an equal name is a true duplicate, and copying it would only add a
        // second "name (2)" entry.
        if (existing && existing->GetData() == preset->GetData())
            continue;
        boost::intrusive_ptr<PresetData> added = to.AppendPreset(name);
        // If "Warm" is taken with other data, "Warm (2)" is tried, then "Warm (3)", up to "Warm
        // (999)". The bound ends the search, and a preset that found no name by then is not
        // copied.
        for (int n = 2; !added && n < 1000; ++n)
            added = to.AppendPreset(name + u" (" + zvcore::UTF8to16(std::to_string(n)) + u")");
        if (added)
            added->SetDataFromExistingPreset(*preset);
    }
}

HV_DECLARE_CONSOLE_COMMAND(FormatFactoryPresets)

} // namespace

struct PresetManager::Impl {
    // transient
    boost::signals2::signal<void()> presetsChanged;
    // saved
    PropList store;

    // A replacing read found a file it could not take: until the store changes, it is not written.
    bool keepUnreadFile = false;
    zvcore::filesupport::File unreadFile;
    // The store as it stood after the load that rejected the file. SerializeToDisk compares
    // against it to tell a later change from the untouched result of that load.
    PropList storeAsRead;

    PropList* ComponentSection(const std::string& name, PropList* parent);
    PropList* ExistingPresets(const std::string& name);
    const PropList* ExistingPresets(const std::string& name) const;
    boost::intrusive_ptr<PresetList> Presets(const std::string& name, PropList* parent);
    void AppendPropList(PropList* source, bool onlyExisting);
    void DoFirstTimeInitialization(PresetManager& manager);
    void ConvertLegacyID(const UTF16String& legacyID);
    void UpdateChangedAudioFilterIDs();
    void MoveSection(const std::string& from, const std::string& to);
};

// Finds or creates the section, so even a caller that just wants to read leaves an empty section
// behind for a new name. An empty name or a null parent gives null and creates nothing.
PropList* PresetManager::Impl::ComponentSection(const std::string& name, PropList* parent)
{
    if (name.empty() || !parent)
        return nullptr;
    if (PropList* section = parent->GetSubList(name))
        return section;
    return parent->NewSubList(name);
}

// Looks without creating, unlike Presets, so it can answer whether an effect has a preset list at
// all.
PropList* PresetManager::Impl::ExistingPresets(const std::string& name)
{
    PropList* section = store.GetSubList(name);
    return section ? section->GetSubList(kPresetsKey_Presets) : nullptr;
}

const PropList* PresetManager::Impl::ExistingPresets(const std::string& name) const
{
    const PropList* section = store.GetSubList(name);
    return section ? section->GetSubList(kPresetsKey_Presets) : nullptr;
}

// Creates the section and its preset list when they are absent. For the store, this means that one
// call makes ExistingPresets succeed for that name from then on.
boost::intrusive_ptr<PresetList> PresetManager::Impl::Presets(const std::string& name, PropList* parent)
{
    PropList* section = ComponentSection(name, parent);
    if (!section)
        return nullptr;
    PropList* presets = section->GetSubList(kPresetsKey_Presets);
    if (!presets)
        presets = section->NewSubList(kPresetsKey_Presets);
    return new PresetList(*presets);
}

// Merges presets alone; recent settings and last preset names in the source are not taken over.
// With onlyExisting set, a section is skipped unless the store already has a preset list for it.
// The source is not const because Presets may add an empty list to one of its sections.
void PresetManager::Impl::AppendPropList(PropList* source, bool onlyExisting)
{
    if (!source)
        return;
    std::vector<std::string> names;
    source->GetPropertyNames(names);
    for (const std::string& name : names) {
        if (name == kPresetsKey_Version || !source->GetSubList(name))
            continue;
        boost::intrusive_ptr<PresetList> from = Presets(name, source);
        if (PropList* existing = ExistingPresets(name)) {
            PresetList to(*existing);
            CopyPresets(*from, to);
        } else if (!onlyExisting) {
            CopyPresets(*from, *Presets(name, &store));
        }
    }
}

// Drops the remembered settings and preset names, then replaces preset names by their localised
// text, treating the stored name as the localisation key. It ends by saving, so InitializeFromFile
// has to set up the protection of an unread file before calling it.
void PresetManager::Impl::DoFirstTimeInitialization(PresetManager& manager)
{
    std::vector<std::string> names;
    store.GetPropertyNames(names);
    for (const std::string& name : names) {
        PropList* section = store.GetSubList(name);
        if (name == kPresetsKey_Version || !section)
            continue;
        section->RemoveValue(kPresetsKey_RecentSettings);
        section->RemoveValue(kPresetsKey_RecentPresetName);
        PropList* presets = section->GetSubList(kPresetsKey_Presets);
        if (!presets)
            continue;
        PresetList list(*presets);
        std::set<UTF16String> presetNames;
        list.GetPresetNames(presetNames);
        for (const UTF16String& presetName : presetNames) {
            // A name with a NUL in it cannot be a localisation key.
            if (presetName.find(u'\0') != UTF16String::npos)
                continue;
            boost::intrusive_ptr<PresetData> preset = list.GetPreset(presetName);
            const UTF16String localised = GetLocString(zvcore::UTF16to8(presetName).c_str());
            // The old entry goes away only after a new one exists and has its data. If the append
            // is refused, for instance because the name is taken, the preset stays under its old
            // name.
            if (boost::intrusive_ptr<PresetData> renamed = list.AppendPreset(localised)) {
                renamed->SetDataFromExistingPreset(*preset);
                list.RemovePreset(presetName);
            }
        }
    }
    manager.SerializeToDisk();
}

// The section under `from` goes to `to`. When `to` has a section already, the two are merged: its
// own presets, last settings and last preset name stay, and `from` adds what `to` lacks.
void PresetManager::Impl::MoveSection(const std::string& from, const std::string& to)
{
    PropList* old = store.GetSubList(from);
    if (!old || from == to)
        return;
    // The copy has to be made before RemoveValue, because old points into the store and is not
    // valid after the removal.
    PropList moved = *old;
    store.RemoveValue(from);
    PropList* target = store.GetSubList(to);
    if (!target) {
        *store.NewSubList(to) = std::move(moved);
        return;
    }
    if (PropList* oldPresets = moved.GetSubList(kPresetsKey_Presets)) {
        PresetList fromList(*oldPresets);
        // Presets creates the target's list if its section had none, so the old presets have
        // somewhere to go.
        MergePresetsKeepingBoth(fromList, *Presets(to, &store));
    }
    const PropList* oldSettings = moved.GetSubList(kPresetsKey_RecentSettings);
    if (oldSettings && !target->GetSubList(kPresetsKey_RecentSettings))
        *target->NewSubList(kPresetsKey_RecentSettings) = *oldSettings;
    UTF16String oldName;
    UTF16String newName;
    // The last preset name moves over only when the target has none, independently of whether the
    // recent settings were taken.
    if (moved.GetValue(kPresetsKey_RecentPresetName, oldName) && !target->GetValue(kPresetsKey_RecentPresetName, newName))
        target->SetValue(kPresetsKey_RecentPresetName, oldName);
}

void PresetManager::Impl::ConvertLegacyID(const UTF16String& legacyID)
{
    const UTF16String currentID = hbe::effects::GetMappedLegacyFilterID(legacyID);
    if (currentID.empty() || currentID == legacyID)
        return;
    const std::string oldName = zvcore::UTF16to8(legacyID);
    if (!store.GetSubList(oldName))
        return;
    // The data is converted while it still sits under the legacy identifier. After MoveSection it
    // may be mixed with presets already in the current format, and the two could no longer be told
    // apart.
    if (PropList* presets = ExistingPresets(oldName)) {
        std::vector<std::string> presetNames;
        presets->GetPropertyNames(presetNames);
        for (const std::string& presetName : presetNames)
            if (PropList* data = presets->GetSubList(presetName))
                hbe::effects::ConvertPresetDataForMappedLegacy(legacyID, *data);
    }
    MoveSection(oldName, zvcore::UTF16to8(currentID));
}

// Renames sections whose identifier the descriptor manager now maps to another one. The names are
// collected beforehand because MoveSection removes and adds sections during the loop. Testing
// GetSubList leaves plain values such as the version alone.
void PresetManager::Impl::UpdateChangedAudioFilterIDs()
{
    const auto& descriptors = zvaudiofilterhost::AudioFilterDescriptorManager::GetInstance();
    std::vector<std::string> names;
    store.GetPropertyNames(names);
    for (const std::string& name : names) {
        const UTF16String currentID = descriptors.GetCurrentID(zvcore::UTF8to16(name));
        if (currentID.empty())
            continue;
        const std::string newName = zvcore::UTF16to8(currentID);
        if (newName != name && store.GetSubList(name))
            MoveSection(name, newName);
    }
}

PresetManager::PresetManager() : impl_(std::make_unique<Impl>()) {}
PresetManager::~PresetManager() = default;

PresetManager& PresetManager::Get()
{
    static PresetManager manager;
    return manager;
}

// The text is localised on the first call and kept for the life of the process, so the returned
// reference stays valid; the same holds for the two default names below.
const UTF16String& PresetManager::GetCustomPresetName()
{
    static const UTF16String name = GetLocString("$$$/app/PresetManager/CustomPresetName=(Custom)");
    return name;
}

const UTF16String& PresetManager::GetDefaultPresetName()
{
    static const UTF16String name = GetLocString("$$$/AudioComponents/DefaultPresetName=(Default)");
    return name;
}

const UTF16String& PresetManager::GetDefaultPresetNameFor3rdPartyEffects()
{
    static const UTF16String name = GetLocString("$$$/app/PresetManager/DefaultPresetName3rdParty=Default");
    return name;
}

void PresetManager::Initialize(bool firstTime)
{
    InitializeFromFile(GetPresetsXMLFile(), true, firstTime, false);
    zvcore::console::CommandRegistry::RegisterCommand(zvcore::UTF8to16(kPresetsCommand_FormatFactoryPresets),
                                                      zvcore::UTF8to16(kPresetsCommandHelp_FormatFactoryPresets),
                                                      &FormatFactoryPresets::Create);
}

// With replace the store is emptied and read anew; otherwise the file's presets are added to it.
// An append loads into a separate list first, so a failing read leaves the store without half of a
// file. The result is true even when the file could not be read; the failure goes to the trace.
bool PresetManager::InitializeFromFile(const zvcore::filesupport::File& file, bool replace, bool firstTime,
                                       bool onlyExisting)
{
    Impl& d = *impl_;
    if (replace) {
        d.store.Clear();
        d.keepUnreadFile = false;
    }
    bool unread = false;
    if (file.Exists()) {
        try {
            if (replace) {
                zvcore::proplist::utils::LoadPropList(file.FullPath(), d.store, false);
            } else {
                PropList loaded;
                zvcore::proplist::utils::LoadPropList(file.FullPath(), loaded, false);
                d.AppendPropList(&loaded, onlyExisting);
            }
        } catch (const std::exception& e) {
            unread = true;
            PresetsTrace()(std::string("presets file not read: ") + e.what());
        }
    }

    float version = 0.0f;
    // This tests the store, not an appended file, whose version AppendPropList skips. An append
    // thus needs a store that a replacing load has already given its version, or the added presets
    // are cleared again here.
    if (!d.store.GetValue(kPresetsKey_Version, version) || version != kPresetsVersion) {
        // An existing file with version 1.0 counts as unread and gets protected. A missing file
        // also leaves version at 0.0 and the store reset, but there is nothing to protect, so
        // later saves go ahead.
        unread = unread || (replace && file.Exists());
        d.store.Clear();
        d.store.SetValue(kPresetsKey_Version, kPresetsVersion);
    }
    // Must come before DoFirstTimeInitialization, which saves: the store still equals this
    // snapshot after a version mismatch, so that save returns without touching the file. The
    // snapshot is taken again below, once the identifiers have been updated.
    if (replace && unread) {
        d.keepUnreadFile = true;
        d.unreadFile = file;
        d.storeAsRead = d.store;
    }

    if (firstTime)
        d.DoFirstTimeInitialization(*this);
    for (const UTF16String* legacyID :
         {&hbe::effects::kVST2AnalogDelayComponentID, &hbe::effects::kVST2ChorusFlangerComponentID,
          &hbe::effects::kVST2ConvolutionReverbComponentID, &hbe::effects::kVST2DeEsserComponentID,
          &hbe::effects::kVST2DeHummerComponentID, &hbe::effects::kVST2GuitarSuiteComponentID,
          &hbe::effects::kVST2MultiBandCompressorComponentID, &hbe::effects::kVST2PhaserComponentID,
          &hbe::effects::kVST2SimpleMasteringComponentID, &hbe::effects::kVST2SingleBandCompressorComponentID,
          &hbe::effects::kVST2SurroundReverbComponentID, &hbe::effects::kVST2TubeModeledCompressorComponentID,
          &hbe::effects::kVST2VocalEnhancerComponentID, &hbe::effects::kVST2DistortionComponentID})
        d.ConvertLegacyID(*legacyID);
    // Runs after the legacy conversions, so sections just moved to a mapped identifier are also
    // checked for a newer one.
    d.UpdateChangedAudioFilterIDs();
    // The repairs of a load are no change of the user's.
    if (replace && unread)
        d.storeAsRead = d.store;

    // The one place that emits this signal, after the store has reached its final state; edits
    // through the per-effect methods do not trigger it.
    d.presetsChanged();
    return true;
}

// Writes the store unless it is guarding an unread file and has not changed since that load. File
// exceptions end in the trace, so a caller gets no sign that the save failed.
void PresetManager::SerializeToDisk()
{
    Impl& d = *impl_;
    const zvcore::filesupport::File target = GetPresetsXMLFile();
    try {
        if (d.keepUnreadFile) {
            if (d.store == d.storeAsRead)
                return;
            // Moving aside is needed only when the save would land on the unread file itself and
            // that file is still there.
            if (target == d.unreadFile && target.Exists()) {
                zvcore::filesupport::File aside;
                // The first free name wins: "EffectPresets.unreadable.xml", then
                // "EffectPresets.unreadable-2.xml", up to "-100". Earlier copies are therefore not
                // replaced.
                for (int n = 1; n <= kMaxUnreadableCopies && aside.IsEmpty(); ++n) {
                    UTF16String name = kUnreadableTitle;
                    if (n > 1)
                        name += u"-" + zvcore::UTF8to16(std::to_string(n));
                    zvcore::filesupport::File candidate(target.Parent(), name + u".xml", false);
                    if (!candidate.Exists())
                        aside = candidate;
                }
                // With no free name the unread file stays where it is and nothing is written.
                if (aside.IsEmpty())
                    return;
                target.MoveTo(aside, false);
            }
            // Cleared only after the move. If MoveTo throws a file_exception, the flag stays set,
            // the save below is skipped and a later call tries again.
            d.keepUnreadFile = false;
        }
        zvcore::proplist::utils::SavePropListIfChanged(target, d.store);
    } catch (const zvcore::filesupport::file_exception& e) {
        PresetsTrace()(std::string("presets file not written: ") + e.what());
    }
}

zvcore::filesupport::File PresetManager::GetPresetsXMLFile() const
{
    return zvcore::filesupport::File(zvcore::filesupport::Dir::PrefDir(), kEffectPresetsFileName, false);
}

// Creates the section and list on first use; an empty identifier gives null.
boost::intrusive_ptr<PresetList> PresetManager::GetPresetsForID(const UTF16String& effectID)
{
    return impl_->Presets(zvcore::UTF16to8(effectID), &impl_->store);
}

bool PresetManager::HasPresetsBeenInitializedForID(const UTF16String& effectID) const
{
    return !effectID.empty() && impl_->ExistingPresets(zvcore::UTF16to8(effectID)) != nullptr;
}

// Fills an effect's list once: GetPresetsForID creates it, and from then on the check above
// returns early, even if no filter could be created. Factory presets come first, because whether a
// default preset must be added depends on what they contain.
void PresetManager::InitializePresetsForID(const UTF16String& effectID)
{
    if (effectID.empty() || HasPresetsBeenInitializedForID(effectID))
        return;
    boost::intrusive_ptr<PresetList> list = GetPresetsForID(effectID);
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter =
        zvaudiofilterhost::utility::CreateAudioFilter(effectID);
    if (filter)
        filter->GetFactoryDefaultPresets(*list);

    const UTF16String& defaultName = GetDefaultPresetName();
    const UTF16String& thirdPartyName = GetDefaultPresetNameFor3rdPartyEffects();
    if (list->HasPreset(defaultName))
        return;
    boost::intrusive_ptr<PresetData> preset = list->AppendPreset(defaultName);
    if (!preset)
        return;
    // The "Default" preset of an effect from another maker continues under the system's name.
    boost::intrusive_ptr<PresetData> thirdParty =
        thirdPartyName != defaultName ? list->GetPreset(thirdPartyName) : nullptr;
    // A preset named "Default" is renamed by copying its data and removing the old entry.
    // Otherwise the current settings of the newly created filter become the default; without a
    // filter the preset stays as it was appended.
    if (thirdParty) {
        preset->SetDataFromExistingPreset(*thirdParty);
        list->RemovePreset(thirdPartyName);
    } else if (filter) {
        filter->SaveSettings(*preset);
    }
}

// Null only for an empty identifier; a new effect gets an empty settings list, which is not the
// same as having recent settings.
boost::intrusive_ptr<PresetData> PresetManager::GetLastSettingsForID(const UTF16String& effectID)
{
    PropList* section = impl_->ComponentSection(zvcore::UTF16to8(effectID), &impl_->store);
    if (!section)
        return nullptr;
    PropList* settings = section->GetSubList(kPresetsKey_RecentSettings);
    if (!settings)
        settings = section->NewSubList(kPresetsKey_RecentSettings);
    return new PresetData(*settings);
}

// Falls back to the localised default name when no name is stored or the identifier is empty.
UTF16String PresetManager::GetLastPresetNameForID(const UTF16String& effectID)
{
    PropList* section = impl_->ComponentSection(zvcore::UTF16to8(effectID), &impl_->store);
    UTF16String name;
    if (section && section->GetValue(kPresetsKey_RecentPresetName, name))
        return name;
    return GetDefaultPresetName();
}

// Changes memory only, so SerializeToDisk has to follow for the name to last. An empty identifier
// is ignored.
void PresetManager::SetLastPresetNameForID(const UTF16String& effectID, const UTF16String& presetName)
{
    if (PropList* section = impl_->ComponentSection(zvcore::UTF16to8(effectID), &impl_->store))
        section->SetValue(kPresetsKey_RecentPresetName, presetName);
}

boost::signals2::connection PresetManager::ConnectPresetsChangedSlot(const boost::signals2::slot<void()>& slot)
{
    return impl_->presetsChanged.connect(slot);
}

namespace {

void FormatFactoryPresets::Execute(const UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    const size_t first = arguments.find_first_not_of(u" \t\r\n");
    if (first == UTF16String::npos) {
        out << kPresetsCommand_FormatFactoryPresets << " <effect id>" << zvcore::endl;
        return;
    }
    // Trims the ends but keeps inner blanks, so effect names of several words work. For "  Hard
    // Limiter  " first is 2 and the last character is at 13, giving a length of 13 - 2 + 1 = 12.
    const UTF16String argument = arguments.substr(first, arguments.find_last_not_of(u" \t\r\n") - first + 1);
    PresetManager& manager = PresetManager::Get();
    UTF16String effectID = argument;
    // The argument is tried as an identifier first, then as a display name, where the first
    // matching descriptor wins.
    if (!manager.HasPresetsBeenInitializedForID(effectID)) {
        const auto& descriptors = zvaudiofilterhost::AudioFilterDescriptorManager::GetInstance();
        for (auto it = descriptors.InfoBegin(); it != descriptors.InfoEnd(); ++it) {
            if (it->GetName() == argument) {
                effectID = it->GetUniqueID();
                break;
            }
        }
    }
    // Checked again because the effect may be unknown or have no preset list yet; asking
    // GetPresetsForID directly would create one. The listing goes to the debug stream, not to the
    // console output.
    if (manager.HasPresetsBeenInitializedForID(effectID))
        zvaudiofilterhost::FormatFactoryPresetList(*manager.GetPresetsForID(effectID),
                                                   zvcore::utility::streams::Debug());
}

} // namespace

} // namespace app
