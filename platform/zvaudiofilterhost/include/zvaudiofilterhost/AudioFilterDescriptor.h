#pragma once
// What the host knows of an effect without creating it: its identifiers, name, parameters and
// factory presets.

#include <string>
#include <utility>
#include <vector>

#include "zvcore/UTF16String.h"

namespace zvaudiofilterhost {

/// What a parameter's values stand for, beyond their range.
enum AudioFilterParameterKind {
    /// A number in its range (a level, a time, a ratio, a count, a choice).
    kParameterKind_Number = 0,
    /// A switch: 0 off, 1 on.
    kParameterKind_Switch = 1,
};

struct AudioFilterParameter {
    std::string name;
    double minimum = 0.0;
    double maximum = 1.0;
    double defaultValue = 0.0;
    /// Shown and automated on a logarithmic scale (a frequency, a ratio); needs a positive range.
    bool logarithmic = false;
    /// The unit of its values as shown: "dB", "ms", "s", "Hz", "%", "semitones", "cents"; empty
    /// for a plain number (a ratio, a count, a switch, a choice).
    std::string unit = {};
    /// The title a user sees; empty: the name.
    std::string label = {};
    AudioFilterParameterKind kind = kParameterKind_Number;
    /// Shown among the effect's controls (false: a setting kept for its presets only).
    bool exposed = true;
    /// Whether keyframes may drive it (false: a setting that only takes a value).
    bool automatable = true;
};

/// A factory preset: its name (a localisation key, UTF-8) and the parameters it sets; the others
/// keep their defaults.
struct FactoryPreset {
    std::string name;
    std::vector<std::pair<std::string, double>> values;
};

class AudioFilterDescriptor {
public:
    AudioFilterDescriptor(zvcore::UTF16String uniqueID, zvcore::UTF16String name,
                          std::vector<zvcore::UTF16String> formerIDs, std::vector<AudioFilterParameter> parameters,
                          std::vector<FactoryPreset> factoryPresets);

    /// The identifier the effect has now.
    const zvcore::UTF16String& GetUniqueID() const { return uniqueID_; }
    /// The display name.
    const zvcore::UTF16String& GetName() const { return name_; }
    /// Identifiers earlier versions gave the same effect.
    const std::vector<zvcore::UTF16String>& GetFormerIDs() const { return formerIDs_; }
    const std::vector<AudioFilterParameter>& GetParameters() const { return parameters_; }
    const std::vector<FactoryPreset>& GetFactoryPresets() const { return factoryPresets_; }

private:
    zvcore::UTF16String uniqueID_;
    zvcore::UTF16String name_;
    std::vector<zvcore::UTF16String> formerIDs_;
    std::vector<AudioFilterParameter> parameters_;
    std::vector<FactoryPreset> factoryPresets_;
};

} // namespace zvaudiofilterhost
