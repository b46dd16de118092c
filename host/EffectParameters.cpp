/*
 * Looks up effects and their parameters by the words a user types, lists them, and reads a
 * parameter's value from text. AllEffects gathers the descriptors, and both the lookup and the
 * listing walk its result in the same order. A caller setting a parameter goes from FindEffect to
 * FindParameter to ParameterValue, which checks the value against the range in the descriptor. The
 * pointers handed out refer to descriptors and parameters held elsewhere, so callers must not
 * delete them.
 */
#include "EffectParameters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "EditSupport.h"
#include "zvaudiofilterhost/AudioFilterDescriptorManager.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"

namespace hvhost {

namespace {

using zvaudiofilterhost::AudioFilterDescriptor;
using zvaudiofilterhost::AudioFilterParameter;

// Lowers byte by byte. The cast matters because tolower is undefined for negative values, which a
// plain char of a UTF-8 sequence can be.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Keeps six significant digits, so 0.1234567 prints as 0.123457 and 1000000 as 1e+06. Use it for
// messages and listings, not for values to be computed with.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string RangeOf(const AudioFilterParameter& parameter)
{
    return Number(parameter.minimum) + " to " + Number(parameter.maximum) +
           (parameter.unit.empty() ? std::string() : " " + parameter.unit);
}

} // namespace

const char kParameterValueHelp[] = "a value with its unit (-6dB, 12ms, 50%) in the parameter's own unit";

std::vector<const AudioFilterDescriptor*> AllEffects()
{
    const auto& manager = zvaudiofilterhost::AudioFilterDescriptorManager::GetInstance();
    std::vector<const AudioFilterDescriptor*> effects;
    for (auto it = manager.InfoBegin(); it != manager.InfoEnd(); ++it)
        effects.push_back(&*it);
    // A registered identifier without a descriptor is left out, since there would be no name or
    // parameters to show for it.
    for (const zvcore::UTF16String& id : zvaudiofilterhost::AudioFilterFactory::GetInstance().GetRegisteredIDs())
        if (const AudioFilterDescriptor* effect = manager.GetComponentDescriptorForID(id))
            effects.push_back(effect);
    return effects;
}

const AudioFilterDescriptor* FindEffect(const std::string& word)
{
    const std::string wanted = Lower(word);
    // The first match in the order of AllEffects wins, whether by identifier, name or former
    // identifier. An earlier effect's name thus hides a later effect's identical identifier.
    for (const AudioFilterDescriptor* effect : AllEffects()) {
        bool named = Lower(zvcore::UTF16to8(effect->GetUniqueID())) == wanted ||
                     Lower(zvcore::UTF16to8(effect->GetName())) == wanted;
        for (const zvcore::UTF16String& former : effect->GetFormerIDs())
            named = named || Lower(zvcore::UTF16to8(former)) == wanted;
        if (named)
            return effect;
    }
    return nullptr;
}

void PrintEffects(zvcore::UTF16OutputStream& out)
{
    for (const AudioFilterDescriptor* effect : AllEffects()) {
        out << effect->GetUniqueID() << u" \"" << effect->GetName() << u"\"" << zvcore::endl;
        for (const AudioFilterParameter& parameter : effect->GetParameters()) {
            // Slots an effect keeps for later have no range.
            if (parameter.minimum == parameter.maximum && parameter.name.rfind("Reserved", 0) == 0)
                continue;
            out << u"  " << zvcore::UTF8to16(parameter.name) << u" " << zvcore::UTF8to16(RangeOf(parameter))
                << u" (default " << zvcore::UTF8to16(Number(parameter.defaultValue))
                << (parameter.logarithmic ? u", logarithmic)" : u")") << zvcore::endl;
        }
    }
}

const AudioFilterParameter* FindParameter(const AudioFilterDescriptor& effect, const std::string& name)
{
    const std::string wanted = Lower(name);
    for (const AudioFilterParameter& parameter : effect.GetParameters())
        if (Lower(parameter.name) == wanted)
            return &parameter;
    return nullptr;
}

// Writes plain only on success and why only on failure, so a caller may keep its own default in
// plain.
bool ParameterValue(const AudioFilterParameter& parameter, const std::string& word, bool bareNormalised, double& plain,
                    std::string& why)
{
    double value = 0.0;
    std::string unit;
    if (!ParseNumberWithUnit(word, value, unit)) {
        why = "\"" + word + "\" is no value of " + parameter.name + " (" + RangeOf(parameter) + ")";
        return false;
    }
    if (unit.empty() && bareNormalised) {
        // Written as a negated "inside" test so that a NaN, which fails every comparison, is
        // refused too. The range test below has the same form.
        if (!(value >= 0.0 && value <= 1.0)) {
            why = "a bare value of " + parameter.name + " is normalised, 0 to 1, not " + word +
                  " (with its unit: " + RangeOf(parameter) + ")";
            return false;
        }
        const double low = parameter.minimum, high = parameter.maximum;
        // A logarithmic range needs both ends above zero for the ratio, and falls back to linear
        // otherwise. For 20 to 20000, a bare 0.5 gives 20 * 1000^0.5, about 632, where the linear
        // form gives 10010.
        plain = parameter.logarithmic && low > 0.0 && high > 0.0 ? low * std::pow(high / low, value)
                                                                  : low + value * (high - low);
        return true;
    }
    // A unit on a parameter that has none is an error. Otherwise ConvertUnit brings value into the
    // parameter's unit, so the range test must come after it: 0.012s becomes 12 for a parameter in
    // ms.
    if (!unit.empty() && (parameter.unit.empty() || !ConvertUnit(value, unit, parameter.unit))) {
        why = parameter.name + (parameter.unit.empty() ? std::string(" takes a plain number")
                                                       : " takes " + parameter.unit) +
              ", not " + unit;
        return false;
    }
    // A little slack for the rounding of a converted unit.
    const double slack = 1e-9 * std::max(1.0, std::fabs(parameter.maximum - parameter.minimum));
    if (!(value >= parameter.minimum - slack && value <= parameter.maximum + slack)) {
        why = parameter.name + " lies from " + RangeOf(parameter) + ", not " + word;
        return false;
    }
    // Takes back what the slack let through, so the result never leaves the range: with a maximum
    // of 1000 the slack is about 0.000001, and 1000.0000005 becomes 1000.
    plain = std::clamp(value, parameter.minimum, parameter.maximum);
    return true;
}

} // namespace hvhost
