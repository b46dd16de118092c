// The built-in components of tracks and clips: fader, mute, output and clip gain.

#include "hbe/AudioFaderComp.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioMuteComp.h"
#include "hbe/AudioOutputComp.h"

namespace hbe {

namespace {

using Scale = AudioParamNormalizer::Scale;

// Shared by the fader and the clip gain, so a change here alters both. The place in the list is
// the index a parameter is set by: Volume is 0 and Pan is 1.
std::vector<AudioParam::Description> VolumeAndPan()
{
    return {{u"Volume", 0.0f, 4.0f, 1.0f, Scale::Linear}, {u"Pan", -100.0f, 100.0f, 0.0f, Scale::Linear}};
}

} // namespace

// ---- fader

AudioFaderComp::AudioFaderComp() { SetParameters(VolumeAndPan()); }

boost::intrusive_ptr<AudioFaderComp> AudioFaderComp::Create() { return new AudioFaderComp; }

boost::intrusive_ptr<AudioFaderComp> AudioFaderComp::Clone() const
{
    boost::intrusive_ptr<AudioFaderComp> copy = Create();
    // The constructor has already set up the parameter table, so the settings land on a component
    // of the same shape. The copy is a separate object with its own reference count.
    copy->CopySettingsFrom(*this);
    return copy;
}

const zvcore::UTF16String& AudioFaderComp::GetIdentifier() const
{
    // Built once, on the first call, and kept until the program exits, so the returned reference
    // outlives the component.
    static const zvcore::UTF16String identifier(kIdentifier);
    return identifier;
}
const zvcore::UTF16String& AudioFaderComp::GetDisplayName() const
{
    static const zvcore::UTF16String name(u"Volume");
    return name;
}

// ---- mute

AudioMuteComp::AudioMuteComp() { SetParameters({{u"Mute", 0.0f, 1.0f, 0.0f, std::nullopt}}); }

boost::intrusive_ptr<AudioMuteComp> AudioMuteComp::Create() { return new AudioMuteComp; }

boost::intrusive_ptr<AudioMuteComp> AudioMuteComp::Clone() const
{
    boost::intrusive_ptr<AudioMuteComp> copy = Create();
    copy->CopySettingsFrom(*this);
    return copy;
}

bool AudioMuteComp::SetParam(int index, float value)
{
    // The state is read before the base class stores the value, since afterwards the old one is
    // gone.
    const bool was = IsMuted();
    if (!AudioComponent::SetParam(index, value))
        return false;
    // The handler runs inside this call, after the new value is stored, and only when the mute
    // state flips. Setting 1 on a component that is already muted returns true without calling it.
    if (IsMuted() != was && handler_)
        handler_(IsMuted());
    return true;
}

const zvcore::UTF16String& AudioMuteComp::GetIdentifier() const
{
    static const zvcore::UTF16String identifier(kIdentifier);
    return identifier;
}
const zvcore::UTF16String& AudioMuteComp::GetDisplayName() const
{
    static const zvcore::UTF16String name(u"Mute");
    return name;
}

// ---- output

boost::intrusive_ptr<AudioOutputComp> AudioOutputComp::Create(const AudioFormat& format)
{
    return new AudioOutputComp(format);
}

boost::intrusive_ptr<AudioOutputComp> AudioOutputComp::Clone() const
{
    // The format is a constructor argument here, so the copy is made with it from the start.
    boost::intrusive_ptr<AudioOutputComp> copy = Create(format_);
    copy->CopySettingsFrom(*this);
    // This flag is a plain member next to the parameters and is carried over by its own line. A
    // new member of this kind needs a line here too.
    copy->sumToMono_ = sumToMono_;
    return copy;
}

const zvcore::UTF16String& AudioOutputComp::GetIdentifier() const
{
    static const zvcore::UTF16String identifier(kIdentifier);
    return identifier;
}
const zvcore::UTF16String& AudioOutputComp::GetDisplayName() const
{
    static const zvcore::UTF16String name(u"Output");
    return name;
}

// ---- clip gain

AudioGainComp::AudioGainComp() { SetParameters(VolumeAndPan()); }

boost::intrusive_ptr<AudioGainComp> AudioGainComp::Create() { return new AudioGainComp; }

boost::intrusive_ptr<AudioGainComp> AudioGainComp::Clone() const
{
    boost::intrusive_ptr<AudioGainComp> copy = Create();
    copy->CopySettingsFrom(*this);
    return copy;
}

const zvcore::UTF16String& AudioGainComp::GetIdentifier() const
{
    static const zvcore::UTF16String identifier(kIdentifier);
    return identifier;
}
const zvcore::UTF16String& AudioGainComp::GetDisplayName() const
{
    // The parameters match the fader's; the identifier and this name are what tell the two apart.
    static const zvcore::UTF16String name(u"Clip Volume");
    return name;
}

} // namespace hbe
