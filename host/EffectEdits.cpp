/*
 * Turns one line of text into an effect, rack, fade or gain edit on a waveform document.
 * RunEffectEdit hands the line to RunVerbOf with the verb table, whose lambdas call the matching
 * method of Edit. Each method checks its words before it touches the document, and those that
 * render pass Posted a label and a callback that starts the rendering. The rack takes two steps:
 * rack-add only fills a slot and reports it, and a later rack-apply renders what the slots hold.
 */
#include "EffectEdits.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Asset/WaveAsset.h"
#include "CommandRunner.h"
#include "EditSupport.h"
#include "EffectParameters.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/FadeParams.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"

namespace hvhost {

namespace {

using FilterPtr = boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>;

// In each method words[0] is the verb itself, so arguments start at words[1] and the word counts
// include the verb: "gain -3" is two words.
class Edit : public EditLine {
public:
    using EditLine::EditLine;

    /// The effect `id` (its identifier or its name) with the NAME=VALUE settings of `words` from
    /// `first` on, each a plain value or one with its unit; null after saying why.
    FilterPtr MakeEffect(const std::string& id, const std::vector<std::string>& words, size_t first)
    {
        // The descriptor may be null while the factory still knows the identifier, so the word is
        // then passed on as typed. Settings of such an effect skip the lookup and range check
        // below and go to the effect by the name as written.
        const zvaudiofilterhost::AudioFilterDescriptor* descriptor = FindEffect(id);
        FilterPtr effect = zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(
            descriptor ? descriptor->GetUniqueID() : zvcore::UTF8to16(id));
        if (!effect) {
            Fail("no effect \"" + id + "\" (effects lists them)");
            return nullptr;
        }
        for (size_t i = first; i < words.size(); ++i) {
            const size_t equals = words[i].find('=');
            double value = 0;
            // "=5" is refused for its missing name, while "x=" passes here and leaves its empty
            // value to the number parsers. Only the first equals sign splits the word.
            if (equals == std::string::npos || equals == 0) {
                Fail("\"" + words[i] + "\" is not NAME=VALUE");
                return nullptr;
            }
            const std::string name = words[i].substr(0, equals);
            const std::string text = words[i].substr(equals + 1);
            // With a descriptor the name matches in any case, and the value may carry a unit but
            // must lie in the range. The effect is then given the descriptor's own spelling of the
            // name, not the typed one.
            if (const auto* parameter = descriptor ? FindParameter(*descriptor, name) : nullptr) {
                std::string why;
                if (!ParameterValue(*parameter, text, false, value, why)) {
                    Fail(why);
                    return nullptr;
                }
                if (effect->SetParameter(parameter->name, value))
                    continue;
            }
            // Reached when the descriptor lists no such parameter or the effect refused it above.
            // There is no parameter to convert a unit for here, so the text must be a plain
            // number.
            if (!ParseNumber(text, value)) {
                Fail("\"" + words[i] + "\" is not NAME=VALUE");
                return nullptr;
            }
            // The effect's own parameters come before the range words, so an effect with a
            // parameter called "duration" gets that one set.
            if (effect->SetParameter(name, value))
                continue;
            // The range an offline effect works over when there is no selection.
            if (effect->IsOfflineProcess() && name == "duration")
                effect->SetCurrentDuration(value);
            else if (effect->IsOfflineProcess() && name == "left")
                effect->SetSelectionLeft(value);
            else {
                Fail(id + " has no parameter \"" + name + "\"");
                return nullptr;
            }
        }
        return effect;
    }

    bool Effect(const std::vector<std::string>& words)
    {
        if (words.size() < 2)
            return Usage("effect ID [NAME=VALUE...]");
        // A failed MakeEffect has already said why, so the null effect just ends the verb with
        // false and nothing is posted.
        const FilterPtr effect = MakeEffect(words[1], words, 2);
        return effect && Posted(words[1], [&] { document_.ApplyAudioComponent(effect); });
    }

    bool RackAdd(const std::vector<std::string>& words)
    {
        int64_t slot = 0;
        if (words.size() < 3 || !ParseInteger(words[1], slot))
            return Usage("rack-add SLOT ID [NAME=VALUE...]");
        // Tested on the signed 64-bit value, before the cast to unsigned further down, where -1
        // would turn into a huge slot number.
        if (slot < 0 || slot >= int64_t(hbe::AudioHvCompRack::kSlotCount))
            return Fail("the rack's slots are 0 to " + std::to_string(hbe::AudioHvCompRack::kSlotCount - 1));
        const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = document_.GetWaveAsset()->GetEffectsRack();
        if (!rack)
            return Fail("the document has no effects rack");
        const FilterPtr effect = MakeEffect(words[2], words, 3);
        // The effect is complete, with all its settings accepted, before the rack is touched, so a
        // bad setting leaves the slot as it was.
        if (!effect)
            return false;
        if (!rack->SetSlotInfo(unsigned(slot), {hbe::AudioHvComp::Create(effect)}))
            return Fail("slot " + words[1] + " does not take " + words[2]);
        out_ << u"Slot " << zvcore::UTF8to16(words[1]) << u": " << effect->GetDisplayName() << zvcore::endl;
        return true;
    }

    bool RackApply(const std::vector<std::string>& words)
    {
        if (words.size() != 1)
            return Usage("rack-apply");
        return Posted("the effects rack", [&] { document_.ApplyEffectsRack(); });
    }

    bool Fade(const std::vector<std::string>& words)
    {
        hbe::FadeParams fade;
        // The end is a time, or "+LENGTH" after the start.
        const bool length = words.size() == 4 && words[3].size() > 1 && words[3][0] == '+';
        // The count is tested first, because the tests after it index up to words[3]. A lone "+"
        // does not count as a length and goes to Time whole.
        if (words.size() != 4 || (words[1] != "in" && words[1] != "out") || !Time(words[2], fade.beginOffset) ||
            !Time(length ? words[3].substr(1) : words[3], fade.endOffset))
            return Usage("fade in|out START END|+LENGTH");
        // Both values are read by now, so a length becomes an end: "fade in 1000 +500" reads 1000
        // and 500 and ends at 1500.
        if (length)
            fade.endOffset += fade.beginOffset;
        // Checked after the length is added, so that "+LENGTH" cannot run past the end of the file
        // either.
        if (fade.beginOffset < 0 || fade.endOffset > document_.GetWaveAsset()->GetDuration())
            return Fail("the fade is not inside the file");
        fade.fadeIn = words[1] == "in";
        const boost::intrusive_ptr<hbe::AudioSourceSequence> main = document_.GetWaveAsset()->GetAudioSourceSequence(false);
        // ApplyAudioFade takes no arguments, so the fade has to be placed on the source sequence
        // before it is called.
        main->SetFadeParams(fade);
        return Posted("the fade", [&] { document_.ApplyAudioFade(); });
    }

    bool Gain(const std::vector<std::string>& words)
    {
        double decibels = 0;
        if (words.size() != 2 || !ParseNumber(words[1], decibels))
            return Usage("gain DB");
        // The live gain is set inside the callback, right before ApplyGain, which takes no value
        // of its own. A usage error therefore leaves the live gain unchanged.
        return Posted("the gain", [&] {
            document_.SetLiveGain(decibels);
            document_.ApplyGain();
        });
    }
};

// The verb words and the methods they run. A new verb needs a row here besides its method, or
// RunVerbOf cannot find it.
const EditVerb<Edit> kVerbs[] = {
    {"effect", [](Edit& edit, const Words& words) { return edit.Effect(words); }},
    {"rack-add", [](Edit& edit, const Words& words) { return edit.RackAdd(words); }},
    {"rack-apply", [](Edit& edit, const Words& words) { return edit.RackApply(words); }},
    {"fade", [](Edit& edit, const Words& words) { return edit.Fade(words); }},
    {"gain", [](Edit& edit, const Words& words) { return edit.Gain(words); }},
};

} // namespace

std::optional<bool> RunEffectEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out)
{
    return RunVerbOf(kVerbs, AudioNeed::Sequence, document, line, out);
}

} // namespace hvhost
