/*
 * Runs the edit lines that set a frequency band, edit the spectrum, repair, reverse, normalize, or
 * change the sample rate or type of a wave document. RunFormatEdit gives the line to RunVerbOf
 * with the table kVerbs, whose entries call the matching Edit method with the words of the line,
 * the verb being words[0]. A method checks the form first, then the values, and only then acts.
 * Changes to the audio go through Posted as a callable, while the band is set directly on the
 * document and stays there for later lines.
 */
#include "FormatEdits.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Preferences/CSTPrefHelper.h"
#include "CommandRunner.h"
#include "EditSupport.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ConvertSampleTypeParameters.h"

namespace hvhost {

namespace {

class Edit : public EditLine {
public:
    using EditLine::EditLine;

    bool Band(const std::vector<std::string>& words)
    {
        if (words.size() == 2 && words[1] == "off") {
            document_.EnableFrequencySelection(false);
            Refinish();
            return true;
        }
        double low = 0, high = 0;
        if (words.size() != 3 || !ParseNumber(words[1], low) || !ParseNumber(words[2], high))
            return Usage("band LOW HIGH or band off");
        // Half the sample rate is the highest frequency the samples can hold: 24000 Hz for a file
        // at 48000 Hz.
        const double nyquist = 0.5 * Sequence().GetSampleRate();
        // Both ends of the range are allowed, but an empty band, with low equal to high, is
        // refused.
        if (low < 0 || high > nyquist || low >= high)
            return Fail("the band must lie from 0 to " + std::to_string(int64_t(nyquist)) + " Hz, low below high");
        document_.EnableFrequencySelection(true);
        // The document takes the band as fractions of that limit. At 48000 Hz, "band 1200 12000"
        // is passed as 0.05 and 0.5.
        document_.SetFrequencySelection(float(low / nyquist), float(high / nyquist), false);
        Refinish();
        out_ << u"Band: " << zvcore::UTF8to16(words[1]) << u" to " << zvcore::UTF8to16(words[2]) << u" Hz"
             << zvcore::endl;
        return true;
    }

    bool SpecEdit(const std::vector<std::string>& words)
    {
        if (words.size() < 2 || words.size() > 3 || (words[1] != "remove" && words[1] != "keep") ||
            (words.size() == 3 && words[2] != "log"))
            return Usage("spectral-edit remove|keep [log]");
        // The flag is true for "remove" and false for "keep"; the usage check has already ruled
        // out other words.
        const bool invert = words[1] == "remove";
        const bool logMode = words.size() == 3;
        return Posted("the spectral edit", [&] { document_.SpecEdit(invert, logMode); });
    }

    bool Repair(const std::vector<std::string>& words)
    {
        // Stays 0 when the word is left out, so a bare "repair" passes 0 ms.
        int64_t ms = 0;
        if (words.size() > 2 || (words.size() == 2 && !ParseInteger(words[1], ms)))
            return Usage("repair [MS]");
        if (ms < 0 || ms > 1000)
            return Fail("the reference audio is 0 to 1000 ms");
        return Posted("the repair", [&] { document_.Repair(int(ms)); });
    }

    bool Reverse(const std::vector<std::string>& words)
    {
        if (words.size() != 1)
            return Usage("reverse");
        return Posted("the reverse", [&] { document_.Reverse(); });
    }

    bool Normalize(const std::vector<std::string>& words)
    {
        double percent = 0;
        if (words.size() != 2 || !ParseNumber(words[1], percent))
            return Usage("normalize PERCENT");
        // There is no upper limit, so values above 100 pass. The number goes on as a percentage:
        // 50 means half and is not turned into 0.5.
        if (percent <= 0)
            return Fail("the level is a percentage above 0");
        return Posted("the normalize", [&] { document_.Normalize(true, percent, false, 0.0, true); });
    }

    bool Rate(const std::vector<std::string>& words, bool convert)
    {
        int64_t rate = 0;
        if (words.size() != 2 || !ParseInteger(words[1], rate))
            return Usage(words[0] + " RATE");
        // Parsed as 64 bits, so the upper bound is what keeps the int conversions below from
        // changing the value.
        if (rate <= 0 || rate > INT32_MAX)
            return Fail("the rate is a number of hertz above 0");
        // Applies to both verbs, so neither posts an edit that would leave the rate as it is.
        if (rate == Sequence().GetSampleRate())
            return Fail("the file is at " + words[1] + " Hz already");
        if (!convert)
            return Posted("the new rate", [&] { document_.ReinterpretSampleRate(int(rate)); });
        // Only the target rate is set; the other fields keep their defaults. The lambda captures
        // this local by reference, so it must have run by the time Posted returns.
        hbe::ConvertSampleTypeParameters parameters;
        parameters.targetSampleRate = int(rate);
        return Posted("the conversion", [&] { document_.ConvertSampleType(parameters); });
    }

    bool Type(const std::vector<std::string>& words)
    {
        static const std::pair<const char*, int32_t> kDepths[] = {{"16", 16}, {"24", 24}, {"float", 32}};
        int32_t depth = 0;
        // A missing or unknown word leaves depth at 0, which the usage check below rejects.
        // "float" maps to 32 bits.
        for (const auto& [name, bits] : kDepths)
            if (words.size() >= 2 && words[1] == name)
                depth = bits;
        if (depth == 0 || words.size() > 3 || (words.size() == 3 && words[2] != "dither"))
            return Usage("convert-type 16|24|float [dither]");
        hbe::ConvertSampleTypeParameters parameters;
        parameters.targetBitDepth = depth;
        // Asked while only the target depth is set, so adding "dither" cannot make a file of the
        // same type pass as needing conversion.
        if (!parameters.DoesSequenceNeedConversion(document_.GetWaveAsset()->GetAudioSourceSequence(false)))
            return Fail("the file holds that sample type already");
        // Dithered only when asked, with the preferences' dither; never for float.
        parameters.dither = words.size() == 3 && depth < 32;
        // The helper fills the six dither settings in place; without dither they keep their
        // defaults.
        if (parameters.dither)
            app::CSTPrefHelper::GetDefaultDitherParams(parameters.ditherPDF, parameters.ditherShaping,
                                                       parameters.crossover, parameters.strength,
                                                       parameters.adaptiveMode, parameters.dynamicAmount);
        return Posted("the conversion", [&] { document_.ConvertSampleType(parameters); });
    }

private:
    // Dereferences without a check, so the document must have a wave asset with a sequence before
    // a method uses this.
    hbe::AudioSourceSequence& Sequence() const { return *document_.GetWaveAsset()->GetAudioSourceSequence(false); }

    /// The selection finished again, so the sequence takes the frequency selection with it.
    void Refinish() { document_.FinalizeSelection(false, true); }
};

// Both rate verbs share one method, and the flag picks between converting and reinterpreting. Its
// usage text prints words[0], so it names the verb that was typed.
const EditVerb<Edit> kVerbs[] = {
    {"band", [](Edit& edit, const Words& words) { return edit.Band(words); }},
    {"spectral-edit", [](Edit& edit, const Words& words) { return edit.SpecEdit(words); }},
    {"repair", [](Edit& edit, const Words& words) { return edit.Repair(words); }},
    {"reverse", [](Edit& edit, const Words& words) { return edit.Reverse(words); }},
    {"normalize", [](Edit& edit, const Words& words) { return edit.Normalize(words); }},
    {"convert-rate", [](Edit& edit, const Words& words) { return edit.Rate(words, true); }},
    {"reinterpret-rate", [](Edit& edit, const Words& words) { return edit.Rate(words, false); }},
    {"convert-type", [](Edit& edit, const Words& words) { return edit.Type(words); }},
};

} // namespace

// The result of RunVerbOf is passed on unchanged, including an empty optional.
std::optional<bool> RunFormatEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out)
{
    return RunVerbOf(kVerbs, AudioNeed::Sequence, document, line, out);
}

} // namespace hvhost
