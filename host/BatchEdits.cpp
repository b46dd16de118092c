/*
 * Builds batch actions from command-line words and runs them, or stored favorites, on a document.
 * MakeBatchAction creates an action by its id, takes its settings as a property list, writes each
 * KEY=VALUE into that list as the type already stored there, and creates the returned action from
 * the result. The two verbs start the work, settle, and only then look at the error alert and at
 * the flag the start returned. Wrong words for an action end in a UsageError, while work that
 * fails gives a reason and false.
 */
#include "BatchEdits.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Batch/Actions/AudioComponentAction.h"
#include "Batch/Actions/BatchAction.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Batch/Favorites/Favorite.h"
#include "Batch/Favorites/FavoriteManager.h"
#include "Batch/Actions/NoiseReductionActions.h"
#include "CommandRunner.h"
#include "Document/DocumentManager.h"
#include "EditSupport.h"
#include "Wave/WaveDocument.h"
#include "hvc/components/DynamicNoiseRemovalCore.h"
#include "hvc/components/denoise/CDenoise.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvcore/proplist/PropList.h"

namespace hvhost {

namespace {

// The one sub-list of `list` that holds `key`; the list itself when none or several do.
zvcore::proplist::PropList* OnlySectionHolding(zvcore::proplist::PropList& list, const std::string& key)
{
    std::vector<std::string> names;
    list.GetPropertyNames(names);
    zvcore::proplist::PropList* found = nullptr;
    for (const std::string& name : names) {
        zvcore::proplist::PropList* section = list.GetSubList(name);
        if (section && section->GetPropertyType(key) != zvcore::proplist::kPropertyType_None) {
            // A second section with the key makes the plain name ambiguous. The caller comes here
            // only when the top list lacks the key, so handing that list back ends in its "has no
            // setting" error instead of a silent pick.
            if (found)
                return &list;
            found = section;
        }
    }
    return found ? found : &list;
}

using zvcore::proplist::PropList;

/// Splits at `separator`; an empty text gives no parts.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    // The rest behind the last separator is added even when it is empty: "a,,b" gives "a", "",
    // "b", and "a," gives "a" and "".
    parts.push_back(text.substr(start));
    return parts;
}

bool Parse(const std::string& text, bool& value)
{
    if (text == "true" || text == "1")
        value = true;
    else if (text == "false" || text == "0")
        value = false;
    else
        return false;
    return true;
}

// Takes the integer types, since the plain overloads win for the others. The whole text must be
// one decimal number that fits: "12x", "+5" and " 5" fail, as does "70000" for a 16-bit value or
// "-1" for an unsigned one.
template <typename Integer>
bool Parse(const std::string& text, Integer& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty();
}

// A stored setting may hold what no edit would make (a damaged favorite, a hand-edited file):
// "nan" and "inf" are taken as written, so that the action itself decides what it runs.
bool Parse(const std::string& text, double& value)
{
    if (text == "nan" || text == "inf" || text == "-inf") {
        value = text == "nan" ? std::numeric_limits<double>::quiet_NaN()
                              : (text == "inf" ? 1.0 : -1.0) * std::numeric_limits<double>::infinity();
        return true;
    }
    return ParseNumber(text, value);
}

bool Parse(const std::string& text, float& value)
{
    // Reads at double precision first, so that a number beyond the float range, such as 1e39, is
    // refused before the narrowing conversion.
    double number = 0;
    if (!ParseNumber(text, number) || number > std::numeric_limits<float>::max() || number < -std::numeric_limits<float>::max())
        return false;
    value = float(number);
    return true;
}

bool Parse(const std::string& text, std::string& value)
{
    value = text;
    return true;
}

bool Parse(const std::string& text, zvcore::UTF16String& value)
{
    value = zvcore::UTF8to16(text);
    return true;
}

template <typename T>
bool SetScalar(PropList& list, const std::string& key, const std::string& text)
{
    T value{};
    if (!Parse(text, value))
        return false;
    list.SetValue(key, value);
    return true;
}

// The list is written only after every part has parsed, so "1,2,x" for an integer array changes
// nothing. An empty text stores an empty array, and a string element cannot hold a comma because
// there is no escape for it.
template <typename T>
bool SetArray(PropList& list, const std::string& key, const std::string& text)
{
    std::vector<T> values;
    for (const std::string& part : Split(text, ',')) {
        T value{};
        if (!Parse(part, value))
            return false;
        values.push_back(value);
    }
    list.SetValue(key, values);
    return true;
}

/// Writes `text` under `key` as the type the key holds; false when it does not read as that type
/// (or the key holds no value that a word can give).
bool SetAsItsType(PropList& list, const std::string& key, const std::string& text)
{
    using namespace zvcore::proplist;
    // The type found in the list decides how the word is read, so an edit keeps the key's type:
    // "1" becomes true under a bool key, 1 under an integer key and the text "1" under a string
    // key.
    switch (list.GetPropertyType(key)) {
    case kPropertyType_UTF16String: return SetScalar<zvcore::UTF16String>(list, key, text);
    case kPropertyType_String: return SetScalar<std::string>(list, key, text);
    case kPropertyType_Bool: return SetScalar<bool>(list, key, text);
    case kPropertyType_Int32: return SetScalar<int32_t>(list, key, text);
    case kPropertyType_UInt32: return SetScalar<uint32_t>(list, key, text);
    case kPropertyType_Int64: return SetScalar<int64_t>(list, key, text);
    case kPropertyType_UInt64: return SetScalar<uint64_t>(list, key, text);
    case kPropertyType_Float: return SetScalar<float>(list, key, text);
    case kPropertyType_Double: return SetScalar<double>(list, key, text);
    case kPropertyType_UInt16: return SetScalar<uint16_t>(list, key, text);
    case kPropertyType_UTF16StringArray: return SetArray<zvcore::UTF16String>(list, key, text);
    case kPropertyType_StringArray: return SetArray<std::string>(list, key, text);
    case kPropertyType_BoolArray: return SetArray<bool>(list, key, text);
    case kPropertyType_UInt16Array: return SetArray<uint16_t>(list, key, text);
    case kPropertyType_Int32Array: return SetArray<int32_t>(list, key, text);
    case kPropertyType_UInt32Array: return SetArray<uint32_t>(list, key, text);
    case kPropertyType_Int64Array: return SetArray<int64_t>(list, key, text);
    case kPropertyType_UInt64Array: return SetArray<uint64_t>(list, key, text);
    case kPropertyType_FloatArray: return SetArray<float>(list, key, text);
    case kPropertyType_DoubleArray: return SetArray<double>(list, key, text);
    default: return false; // bytes and sub-lists are not given as words
    }
}

} // namespace

// Two actions are made here. The first only supplies the settings that the words are written into;
// the second is created from the edited list and returned. Settings are applied in the order
// given, so the later of two equal keys stands.
boost::intrusive_ptr<app::BatchAction> MakeBatchAction(const Words& step, const std::string& context)
{
    // Throws, so the code behind each call can rely on the tested condition not holding, for
    // instance on `made` not being null.
    auto usageFailure = [&context](const std::string& why) { throw UsageError(context + ": " + why); };
    if (step.empty())
        usageFailure("expected ID [KEY=VALUE...] [last=1] [print=1]");
    const zvcore::UTF16String id = zvcore::UTF8to16(step[0]);
    app::BatchActionManager& registry = app::BatchActionManager::Get();
    const boost::intrusive_ptr<app::BatchAction> made = registry.CreateAction(id);
    if (!made)
        usageFailure("no batch action \"" + step[0] + "\"");

    bool lastUsed = false, print = false;
    std::vector<std::pair<std::string, std::string>> settings;
    for (size_t i = 1; i < step.size(); ++i) {
        // Splits at the first equals sign, so a value may hold more of them: "a=b=c" is key "a"
        // with value "b=c". "a=" gives an empty value, while "=b" has no key and is refused.
        const size_t equals = step[i].find('=');
        if (equals == std::string::npos || equals == 0)
            usageFailure("\"" + step[i] + "\" is not KEY=VALUE");
        const std::string key = step[i].substr(0, equals), value = step[i].substr(equals + 1);
        // Only the exact values 0 and 1 make these two words switches. Anything else, such as
        // "last=2", is kept as a setting and must then name a key of the action.
        if (key == "last" && (value == "0" || value == "1"))
            lastUsed = value == "1";
        else if (key == "print" && (value == "0" || value == "1"))
            print = value == "1";
        else
            settings.emplace_back(key, value);
    }
    // An effect step needs its effect before its last-used settings or its own settings can
    // be named: "ID" comes first, and without stored settings the effect's defaults show.
    auto* effect = dynamic_cast<app::AudioComponentAction*>(made.get());
    if (effect)
        for (const auto& [key, value] : settings)
            if (key == "ID")
                effect->SetComponentID(zvcore::UTF8to16(value));
    const bool loadedLast = lastUsed && made->LoadSettingsFromPrefs(); // without any, the defaults stay
    // Skipped when last-used settings were loaded, so that the effect's defaults do not replace
    // them. If no filter can be created for the id, the action stays as it is, and the keys it can
    // take are those it already has.
    if (effect && !loadedLast && !effect->GetComponentID().empty())
        if (const auto filter = zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(
                app::GetMappedComponentID(effect->GetComponentID())))
            effect->InitializeFromAudioComponent(*filter);
    // The print the shared engine holds now (a capture's) is carried in the step, as a favorite
    // recorded from the effect carries it.
    if (print) {
        // Stays empty when neither engine hands over a print, and that emptiness is what the check
        // after the branches turns into the usage error.
        std::vector<std::uint8_t> bytes;
        if (auto* reduction = dynamic_cast<app::NoiseReductionAction*>(made.get())) {
            if (hvc::components::denoise::GetInstance().GetProfileSettings(bytes))
                reduction->SetNoiseProfileData(bytes.data(), bytes.size());
        } else if (auto* removal = dynamic_cast<app::DynamicNoiseRemovalAction*>(made.get())) {
            if (hvc::components::DynamicNoiseRemovalCore::GetInstance().GetProfileSettings(bytes))
                removal->SetNoiseProfileData(bytes.data(), bytes.size());
        } else {
            usageFailure("print=1 is for the NoiseReduction and DynamicNoiseRemoval steps");
        }
        if (bytes.empty())
            usageFailure("print=1 needs a noise print: none was captured");
    }

    // Saved only now, after the last-used settings, the effect's defaults and the print have gone
    // into the action. Saved earlier, the list would lack them, and the action created from it at
    // the end would lose them.
    PropList list;
    made->SaveSettingsAsPropList(list);
    for (const auto& [key, value] : settings) {
        // Each part but the last names a sub-list: "A.B.C=1" goes through A and B and writes C. A
        // missing sub-list gives null, which stops the walk and is reported below as an unknown
        // setting.
        const std::vector<std::string> path = Split(key, '.');
        PropList* target = &list;
        for (size_t i = 0; target && i + 1 < path.size(); ++i)
            target = target->GetSubList(path[i]);
        // A plain key not at the top may be the one setting of that name in a section (a
        // preset's custom data): no need to spell the section out.
        if (target == &list && path.size() == 1 &&
            list.GetPropertyType(path.back()) == zvcore::proplist::kPropertyType_None)
            target = OnlySectionHolding(list, path.back());
        // The key must already exist, so a misspelled name is reported and does not add an entry
        // to the list.
        if (!target || path.empty() || target->GetPropertyType(path.back()) == zvcore::proplist::kPropertyType_None)
            usageFailure(step[0] + " has no setting \"" + key + "\"");
        if (!SetAsItsType(*target, path.back(), value))
            usageFailure("\"" + value + "\" is no value of " + step[0] + "'s \"" + key + "\"");
    }
    return registry.CreateAction(id, list);
}

namespace {

// Runs one edit line. Wrong words for `action` throw, while a refusal or failed processing is
// returned through Fail.
class Edit : public EditLine {
public:
    using EditLine::EditLine;

    [[noreturn]] void UsageFailure(const std::string& why)
    {
        throw UsageError("Edit \"" + line_ + "\": " + why);
    }

    bool Action(const Words& words)
    {
        if (words.size() < 2)
            UsageFailure("expected action ID [KEY=VALUE...] [last=1] [print=1]");
        // Drops the verb itself, so that the action's ID becomes the first word of the step.
        const boost::intrusive_ptr<app::BatchAction> action =
            MakeBatchAction(Words(words.begin() + 1, words.end()), "Edit \"" + line_ + "\"");
        if (!action)
            return Fail(words[1] + " refused its settings");
        const boost::intrusive_ptr<app::WaveDocument> document(&document_);
        const bool applied = action->ExecuteOnDocument(document);
        // Must come before the alert and the selected channels are read, since the action may only
        // have started its work when the call returns.
        Settle();
        // What the action started and failed says why.
        if (document_.GetAlertType() == app::Document::kAlertType_Error && !document_.GetAlertMessage().empty()) {
            // The text is copied before the alert is cleared. Clearing keeps this error from being
            // taken for a failure of the next edit on the same document.
            const std::string why = zvcore::UTF16to8(document_.GetAlertMessage());
            document_.ClearAlert(false);
            return Fail(why);
        }
        // Checked after the alert, whose message says more than this general line does.
        if (!applied)
            return Fail(words[1] + " could not be applied to the document");
        PrintChannels(action->GetDisplayString());
        return true;
    }

    bool RunFavorite(const Words& words)
    {
        if (words.size() != 2)
            return Usage("favorite NAME");
        const boost::intrusive_ptr<app::Favorite> favorite =
            app::FavoriteManager::Get().FindFavorite(zvcore::UTF8to16(words[1]));
        if (!favorite)
            return Fail("no favorite \"" + words[1] + "\"");
        const bool ran = favorite->Run(boost::intrusive_ptr<app::WaveDocument>(&document_));
        // A chain runs step after step as each job ends: settling waits for the last one.
        Settle();
        // A chain that made a new file went on in it, and its failure shows there.
        const boost::intrusive_ptr<app::WaveDocument> active =
            boost::dynamic_pointer_cast<app::WaveDocument>(app::DocumentManager::Get().GetActiveDocument());
        // The favorite's own document may still be the active one; only a different active
        // waveform document counts as a new file.
        const bool madeFile = active && active.get() != &document_;
        // Looks at the given document first, then at the new one; without a new file the second
        // entry is null and is skipped. The first error found ends the verb.
        for (app::WaveDocument* shown : {&document_, madeFile ? active.get() : nullptr}) {
            if (shown && shown->GetAlertType() == app::Document::kAlertType_Error && !shown->GetAlertMessage().empty()) {
                const std::string why = zvcore::UTF16to8(shown->GetAlertMessage());
                shown->ClearAlert(false);
                return Fail(why);
            }
        }
        if (!ran)
            return Fail("favorite \"" + words[1] + "\" could not be applied to the document");
        PrintChannels(favorite->GetDisplayName());
        if (madeFile && active->GetWaveAsset())
            out_ << u"New document \"" << active->GetWaveAsset()->GetDisplayName(false) << u"\": "
                 << active->GetAudioSampleRate() << u" Hz, " << active->GetChannelCount() << u" channel, "
                 << static_cast<long long>(active->GetDuration()) << u" samples" << zvcore::endl;
        return true;
    }

private:
    /// The action's name and the channels now selected, from 1.
    void PrintChannels(const zvcore::UTF16String& name)
    {
        // Read after the run, so it shows the selection the action left. Indexes are printed from
        // 1: true, false, true comes out as "1 3 of 3".
        const std::vector<bool> selected = document_.GetSelectedChannels();
        out_ << u"Applied \"" << name << u"\", channels selected:";
        for (size_t i = 0; i < selected.size(); ++i)
            if (selected[i])
                out_ << u" " << zvcore::UTF8to16(std::to_string(i + 1));
        out_ << u" of " << zvcore::UTF8to16(std::to_string(selected.size())) << zvcore::endl;
    }
};

// Ties each verb's word to its method; a new verb needs a row here and a method on Edit.
const EditVerb<Edit> kVerbs[] = {
    {"action", [](Edit& edit, const Words& words) { return edit.Action(words); }},
    {"favorite", [](Edit& edit, const Words& words) { return edit.RunFavorite(words); }},
};

} // namespace

std::optional<bool> RunBatchEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out)
{
    return RunVerbOf(kVerbs, AudioNeed::None, document, line, out);
}

} // namespace hvhost
