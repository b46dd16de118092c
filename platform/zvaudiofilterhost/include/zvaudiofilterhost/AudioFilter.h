#pragma once
// An effect instance: its descriptor and the current value of each parameter.

#include <map>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "zvaudiofilterhost/AudioFilterDescriptor.h"
#include "zvaudiofilterhost/PresetList.h"

namespace zvaudiofilterhost {

class AudioFilter : public zvcore::utility::RefCountedObject {
public:
    /// Every parameter at its default.
    explicit AudioFilter(const AudioFilterDescriptor& descriptor);

    const AudioFilterDescriptor& GetDescriptor() const { return descriptor_; }

    /// False for an unknown parameter; the value is clamped to the parameter's range.
    bool SetParameter(const std::string& name, double value);
    /// False, leaving `value` alone, for an unknown parameter.
    bool GetParameter(const std::string& name, double& value) const;

    /// Appends the effect's factory presets to `list`, each under its localisation key, with every
    /// parameter as a "double". A name the list has already is left as it is.
    void GetFactoryDefaultPresets(PresetList& list) const;
    /// Writes the current value of every parameter into the preset ("double" values); other
    /// entries of the preset stay.
    void SaveSettings(PresetData& preset) const;
    /// Takes every parameter the preset holds as a "double"; the others stay.
    void LoadSettings(const PresetData& preset);

private:
    const AudioFilterDescriptor& descriptor_;
    std::map<std::string, double> values_;
};

namespace utility {
/// A new instance of the effect with the current or a former identifier `id`; null when the host
/// knows no such effect.
boost::intrusive_ptr<AudioFilter> CreateAudioFilter(const zvcore::UTF16String& id);
} // namespace utility

} // namespace zvaudiofilterhost
