/*
 * Edits and lists effects racks for both multitrack sessions and waveform documents. Rack verbs
 * come from one table whose entries turn words into an undoable action; RunRackVerb posts that
 * action and checks that the history moved, and the callers print the rack afterwards. A session
 * works on the rack the shared context currently shows, a waveform document on the rack of its own
 * asset. Adding effects, listing racks and setting track automation go straight to the session or
 * track instead of through the table.
 */
#include "RackEdits.h"

#include <algorithm>
#include <iterator>

#include "EffectParameters.h"
#include "SessionEditSupport.h"

#include "Asset/WaveAsset.h"
#include "CommandRunner.h"
#include "Document/Document.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Racks/EffectsRackContext.h"
#include "Racks/EffectsRackEditor.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "zvaudiofilterhost/AudioFilterDescriptorManager.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvundo/Action.h"

namespace hvhost {

namespace {

using app::EffectsRackContext;
using RackPtr = boost::intrusive_ptr<hbe::AudioHvCompRack>;
using ActionPtr = boost::intrusive_ptr<zvundo::Action>;

/// The rack the context shows of `document`; null when it shows another document's or none.
RackPtr ShownRackOf(const boost::intrusive_ptr<app::Document>& document)
{
    // The context is shared by all documents, so its rack is taken only when its document is the
    // one asked for. Otherwise an edit could land in another document's rack.
    const EffectsRackContext& context = EffectsRackContext::GetInstance();
    return context.GetDocument() == document ? context.GetRack() : nullptr;
}

zvcore::UTF16String RackLabel(const RackPtr& rack)
{
    return rack ? u"rack \"" + rack->GetName() + u"\"" : zvcore::UTF16String(u"rack none");
}

/// `  [WHERE ]rack "NAME" on|off: SLOT "EFFECT" [off], ...[; latency N]`: N the samples what the
/// rack renders lags at the document's rate, which the mix and the effect renders make up for.
void PrintRack(const RackPtr& rack, int sampleRate, zvcore::UTF16OutputStream& out, const std::string& where = {})
{
    // The rack must not be null here, although RackLabel copes with one. The space after the place
    // is added only when there is a place.
    out << u"  " << zvcore::UTF8to16(where.empty() ? where : where + " ") << RackLabel(rack) << (rack->GetBypass() ? u" off:" : u" on:");
    // Tells whether an effect was printed yet: it picks a space or a comma as separator, and
    // "empty" when no slot held one. Slots keep their own numbers, so effects in 0 and 3 print as
    // 0 and 3.
    bool any = false;
    for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount; ++slot) {
        const auto effect = rack->GetSlotEffect(slot);
        if (!effect)
            continue;
        out << (any ? u", " : u" ") << slot << u" \"" << effect->GetDisplayName() << u"\""
            << (rack->IsSlotPowered(slot) ? u"" : u" off");
        any = true;
    }
    out << (any ? u"" : u" empty");
    if (const int64_t latency = rack->GetLatency(sampleRate); latency > 0)
        out << u"; latency " << static_cast<long long>(latency);
    out << zvcore::endl;
}

bool ParseSlot(const std::string& word, unsigned& slot)
{
    // Range-checked as a signed 64-bit number before narrowing, so "-1" is refused instead of
    // turning into a huge slot number. Slots count from 0 to kSlotCount - 1.
    int64_t value = 0;
    if (!ParseInteger(word, value) || value < 0 || value >= int64_t(hbe::AudioHvCompRack::kSlotCount))
        return false;
    slot = unsigned(value);
    return true;
}

bool ParseSwitch(const std::string& word, bool& on)
{
    // The output is written even for a bad word, where it becomes false just as for "off". Only
    // the return value tells the two apart.
    on = word == "on";
    return on || word == "off";
}

/// One rack verb: its form, and the action it makes of the words (null for nothing to do, with
/// `why` set; a usage failure when `why` is empty).
struct RackVerb {
    const char* name;
    const char* form;
    // Must leave why empty when the words are wrong in form, because RunRackVerb turns an empty
    // reason into the usage text.
    ActionPtr (*make)(const app::EffectsRackEditor& editor, const RackPtr& rack, const Words& words, std::string& why);
};

const RackVerb kRackVerbs[] = {
    {"rack-remove", "rack-remove SLOT",
     [](const app::EffectsRackEditor& editor, const RackPtr&, const Words& words, std::string& why) -> ActionPtr {
         unsigned slot = 0;
         // Null with no reason set: wrong word count or a slot out of range counts as a usage
         // failure, unlike the empty slot below.
         if (words.size() != 2 || !ParseSlot(words[1], slot))
             return nullptr;
         const ActionPtr action = editor.CreateRemoveAudioComponentAction(slot);
         if (!action)
             why = "slot " + words[1] + " holds no effect";
         return action;
     }},
    {"rack-move", "rack-move FROM TO",
     [](const app::EffectsRackEditor& editor, const RackPtr&, const Words& words, std::string& why) -> ActionPtr {
         unsigned from = 0, to = 0;
         if (words.size() != 3 || !ParseSlot(words[1], from) || !ParseSlot(words[2], to))
             return nullptr;
         const ActionPtr action = editor.CreateMoveRackEffectAction(from, int(to), true);
         if (!action)
             why = "slot " + words[1] + " holds no effect";
         return action;
     }},
    {"rack-power", "rack-power on|off",
     [](const app::EffectsRackEditor& editor, const RackPtr&, const Words& words, std::string&) -> ActionPtr {
         bool on = false;
         // The power verbs set no reason, so a null action from them is reported as the verb's
         // form.
         return words.size() == 2 && ParseSwitch(words[1], on) ? editor.CreateSetRackPowerAction(on) : nullptr;
     }},
    {"slot-power", "slot-power SLOT on|off",
     [](const app::EffectsRackEditor& editor, const RackPtr&, const Words& words, std::string&) -> ActionPtr {
         unsigned slot = 0;
         bool on = false;
         return words.size() == 3 && ParseSlot(words[1], slot) && ParseSwitch(words[2], on)
                    ? editor.CreateSetSlotPowerAction(slot, on)
                    : nullptr;
     }},
};

const RackVerb* RackVerbNamed(const std::string& name)
{
    for (const RackVerb& verb : kRackVerbs)
        if (name == verb.name)
            return &verb;
    return nullptr;
}

/// Makes the verb's action on `rack` and posts it on `document` through the context. Empty on
/// success, else why it failed (the verb's form for a usage failure).
std::string RunRackVerb(const RackVerb& verb, const boost::intrusive_ptr<app::Document>& document, const RackPtr& rack,
                        const Words& words)
{
    std::string why;
    // The editor is a temporary that lives only for this call; the action is what remains and gets
    // posted.
    const ActionPtr action = verb.make(app::EffectsRackEditor(rack), rack, words, why);
    if (!action)
        return why.empty() ? std::string("expected ") + verb.form : why;
    const boost::intrusive_ptr<app::MultiUndoer> undoer = document->GetUndoer();
    const int serial = undoer ? undoer->GetCurSerialNumber() : 0;
    // Three things count as no change: the post is refused, the document has no undoer, or the
    // serial number is the one read before the post. The last catches a post that reports success
    // without leaving a history entry.
    if (!EffectsRackContext::PostEffectAction(document, action) || !undoer || undoer->GetCurSerialNumber() == serial)
        return words[0] + " changed nothing";
    // Settles before returning, so the rack the callers print reflects the finished edit.
    Settle();
    return {};
}

} // namespace

bool RackMode(SessionEdit& edit, const Words& words)
{
    // Without a second word the mode is only reported; with one it must be "clip" or "track"
    // exactly.
    if (words.size() > 2 || (words.size() == 2 && words[1] != "clip" && words[1] != "track"))
        return edit.Usage();
    EffectsRackContext& context = EffectsRackContext::GetInstance();
    if (words.size() == 2)
        context.SetMultitrackMode(words[1] == "clip" ? EffectsRackContext::kMultitrackMode_Clip
                                                     : EffectsRackContext::kMultitrackMode_Track);
    // Read back from the context after the change, so the line shows the mode in force and not the
    // word given.
    const bool clip = context.GetMultitrackMode() == EffectsRackContext::kMultitrackMode_Clip;
    edit.Out() << u"  rack mode " << (clip ? u"clip" : u"track") << u", " << RackLabel(ShownRackOf(edit.Session()))
               << zvcore::endl;
    return true;
}

bool RackEditOfSession(SessionEdit& edit, const Words& words)
{
    const RackVerb* verb = RackVerbNamed(words[0]);
    const RackPtr rack = ShownRackOf(edit.Session());
    // Both lookups come first, but an unknown verb is reported ahead of a missing rack.
    if (!verb)
        return edit.Usage();
    if (!rack)
        return edit.Fail("no effects rack is shown (select one track, or a clip in clip mode)");
    const std::string why = RunRackVerb(*verb, edit.Session(), rack, words);
    // Usage of the session edit prints its own form, so the form text carried in the reason is not
    // used here.
    if (!why.empty())
        return why.rfind("expected ", 0) == 0 ? edit.Usage() : edit.Fail(why);
    PrintRack(rack, edit.Session()->GetAudioSampleRate(), edit.Out());
    return true;
}

bool ListRacks(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    const SessionEdit::SessionPtr& session = edit.Session();
    int row = 0;
    for (const SessionEdit::TrackPtr& track : edit.Rows()) {
        // Counts rows of every kind, including those that are not audio tracks and print nothing,
        // so the number printed is the row's position. Clips are counted the same way: if only the
        // second clip of row 3 has a rack, it prints as "3:2".
        ++row;
        if (const auto audio = boost::dynamic_pointer_cast<hbe::AudioTrack>(track)) {
            PrintRack(session->GetEffectsRackForTrack(audio), session->GetAudioSampleRate(), edit.Out(), std::to_string(row));
        }
        int index = 0;
        for (const SessionEdit::ClipPtr& clip : SessionEdit::ClipsOf(track)) {
            ++index;
            const auto audio = boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(clip);
            // Only the clips that have a rack: the others would get an empty one made.
            if (!audio || !audio->GetAudioHvCompRack())
                continue;
            PrintRack(session->GetEffectsRackForClip(audio), session->GetAudioSampleRate(), edit.Out(), std::to_string(row) + ":" + std::to_string(index));
        }
    }
    return true;
}

bool AddEffect(SessionEdit& edit, const Words& words)
{
    if (words.size() < 2)
        return edit.Usage();
    const zvaudiofilterhost::AudioFilterDescriptor* effect = FindEffect(words[1]);
    // The effect must be known twice: by the name typed, and by its unique ID to the descriptor
    // manager, since the ID is what the session is given to add.
    if (!effect || !zvaudiofilterhost::AudioFilterDescriptorManager::GetInstance().FindDescriptor(effect->GetUniqueID()))
        return edit.Fail("no effect \"" + words[1] + "\" a rack takes (effects lists them)");
    const zvcore::UTF16String id = effect->GetUniqueID();
    // The settings, each checked before anything changes.
    std::vector<std::pair<std::string, double>> settings;
    for (size_t i = 2; i < words.size(); ++i) {
        // The first "=" splits the word, so "A=3" looks up "A" and reads "3", and a further "="
        // stays in the value. A word without one is refused like an unknown name.
        const size_t equals = words[i].find('=');
        const auto* parameter =
            equals == std::string::npos ? nullptr : FindParameter(*effect, words[i].substr(0, equals));
        if (!parameter)
            return edit.UsageFail("\"" + words[i] + "\" is not NAME=VALUE of a parameter of " +
                                  zvcore::UTF16to8(effect->GetName()) + " (effects lists them)");
        double value = 0.0;
        std::string why;
        if (!ParameterValue(*parameter, words[i].substr(equals + 1), true, value, why))
            return edit.UsageFail(why);
        // The parameter's own name is kept, not the text typed. Order is kept too, so when a
        // parameter is given twice the later value is set last and wins.
        settings.emplace_back(parameter->name, value);
    }
    const SessionEdit::SessionPtr& session = edit.Session();
    // Counted before the effect is added, to serve as the total in the closing line. Zero is
    // refused here, before an edit is started.
    const size_t racks = session->GetAllEffectsRacksForCurrentMode().size();
    if (racks == 0)
        return edit.Fail("no rack is addressed: select tracks, or clips in clip mode");
    std::vector<boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>> added;
    // The settings go to every filter the session handed back, so two settings on three filters
    // make six calls. They are applied inside the callback, as part of the edit that Posted
    // watches.
    if (!edit.Posted("add-effect", [&] {
            session->AddEffectToNextFreeSlot(id, added);
            // The slots hold these very effects, undone and redone alike: their settings stay.
            for (const auto& filter : added)
                for (const auto& [name, value] : settings)
                    filter->SetParameter(name, value);
        }))
        return false;
    // The two numbers may differ: the first counts filters really added, the second the racks
    // addressed.
    edit.Out() << u"  added to " << static_cast<unsigned long long>(added.size()) << u" of "
               << static_cast<unsigned long long>(racks) << u" racks" << zvcore::endl;
    return true;
}

bool Automation(SessionEdit& edit, const Words& words)
{
    // The back end's own numbering of the modes.
    static const std::pair<const char*, hbe::AutomationMode> kModes[] = {
        {"off", hbe::kAutomationMode_Off},     {"read", hbe::kAutomationMode_Read},
        {"write", hbe::kAutomationMode_Write}, {"latch", hbe::kAutomationMode_Latch},
        {"touch", hbe::kAutomationMode_Touch},
    };
    if (words.size() != 3)
        return edit.Usage();
    // The match is exact and case-sensitive. It is checked before the row is looked up, so a bad
    // mode is reported even when the row is wrong too.
    const auto mode = std::find_if(std::begin(kModes), std::end(kModes),
                                   [&](const auto& m) { return words[2] == m.first; });
    if (mode == std::end(kModes))
        return edit.Usage();
    const SessionEdit::TrackPtr row = edit.TrackOfRow(words[1]);
    if (!row)
        return false;
    // A row can exist without being an audio track; the cast gives null for it and the mode is
    // refused.
    const auto track = boost::dynamic_pointer_cast<hbe::AudioTrack>(row);
    if (!track)
        return edit.Fail("row " + words[1] + " has no automation");
    // Set directly on the track, with no undo action made here, unlike the rack verbs.
    track->SetAutomationMode(mode->second);
    edit.Out() << u"  " << zvcore::UTF8to16(words[1]) << u" automation " << zvcore::UTF8to16(mode->first) << zvcore::endl;
    return true;
}

std::optional<bool> RunRackEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out)
{
    const Words words = SplitWords(line);
    const RackVerb* verb = words.empty() ? nullptr : RackVerbNamed(words[0]);
    // Empty for a blank line or a foreign verb, and without output, so the caller can offer the
    // line to another handler.
    if (!verb)
        return std::nullopt;
    EditLine edit(document, line, out);
    const boost::intrusive_ptr<app::WaveAsset> asset = document.GetWaveAsset();
    // Taken from the asset, so the edit does not depend on which document or rack the context is
    // showing.
    const RackPtr rack = asset ? asset->GetEffectsRack() : nullptr;
    bool ok = false;
    if (!rack)
        ok = edit.Fail("the document has no effects rack");
    else if (const std::string why = RunRackVerb(*verb, &document, rack, words); !why.empty())
        ok = why.rfind("expected ", 0) == 0 ? edit.Usage(verb->form) : edit.Fail(why);
    else {
        PrintRack(rack, document.GetAudioSampleRate(), out);
        ok = true;
    }
    out.Flush();
    return ok;
}

} // namespace hvhost
