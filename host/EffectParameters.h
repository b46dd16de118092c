#pragma once
// The effects as the host's verbs name them: the `effects` listing (identifier, name, and each
// parameter's range and unit), an effect found by its identifier or its name, and a parameter's
// value read off a word, with its unit ("-6dB", "12ms") in the parameter's own unit, or bare.

#include <string>
#include <vector>

#include "zvaudiofilterhost/AudioFilterDescriptor.h"
#include "zvcore/UTF16Streams.h"

namespace hvhost {

/// Every effect the host can make: the built-in ones, then those other libraries registered.
std::vector<const zvaudiofilterhost::AudioFilterDescriptor*> AllEffects();

/// The effect a word names: its identifier (current or former) or its name, without regard to
/// case; null for none.
const zvaudiofilterhost::AudioFilterDescriptor* FindEffect(const std::string& word);

/// Prints one line per effect, `ID "NAME"`, each followed by one line per parameter,
/// `  NAME MIN to MAX [UNIT] (default D[, logarithmic])`.
void PrintEffects(zvcore::UTF16OutputStream& out);

/// The parameter of the effect that `name` names (as `effects` prints it, without regard to
/// case); null for none.
const zvaudiofilterhost::AudioFilterParameter* FindParameter(const zvaudiofilterhost::AudioFilterDescriptor& effect,
                                                             const std::string& name);

/// The plain value (in the parameter's unit) a word gives the parameter. A value with a unit is
/// in that unit, which must be the parameter's (s for ms and kHz for Hz are converted); a bare
/// number is a normalised 0 to 1 value over the range when `bareNormalised`, else a plain value.
/// The value must lie in the range. False, with `why`, for anything else.
bool ParameterValue(const zvaudiofilterhost::AudioFilterParameter& parameter, const std::string& word,
                    bool bareNormalised, double& plain, std::string& why);

/// The words a bare number and a value with its unit mean, for the help text.
extern const char kParameterValueHelp[];

} // namespace hvhost
