#include "hbe/AudioHvCompRack.h"

#include <atomic>

#include "zvaudiofilterhost/PresetData.h"

namespace hbe {

namespace {

// The layout of the settings; a rack that holds effects will write a later version.
constexpr int32_t kSettingsVersion = 1;

std::atomic<bool> gFavoriteEditMode{false};

} // namespace

boost::intrusive_ptr<AudioHvCompRack> AudioHvCompRack::Create(const zvcore::UTF16String& name)
{
    return new AudioHvCompRack(name);
}

AudioHvCompRack::~AudioHvCompRack() = default;

boost::intrusive_ptr<AudioHvCompRack> AudioHvCompRack::Clone() const
{
    boost::intrusive_ptr<AudioHvCompRack> copy(new AudioHvCompRack(name_));
    copy->host_ = host_;
    copy->bypass_ = bypass_;
    copy->selectionOnly_ = selectionOnly_;
    return copy;
}

void AudioHvCompRack::SaveSettings(zvaudiofilterhost::PresetData& preset) const
{
    zvcore::proplist::PropList& list = preset.GetData();
    list.SetValue("RackVersion", kSettingsVersion);
    list.SetValue("Name", name_);
    list.SetValue("Bypass", bypass_);
    list.SetValue("ProcessSelectionOnly", selectionOnly_);
    list.NewSubList("Slots");
}

bool AudioHvCompRack::LoadSettings(const zvaudiofilterhost::PresetData& preset)
{
    const zvcore::proplist::PropList& list = preset.GetData();
    int32_t version = 0;
    bool bypass = false, selectionOnly = true;
    if (!list.GetValue("RackVersion", version) || version != kSettingsVersion)
        return false;
    const zvcore::proplist::PropList* slots = list.GetSubList("Slots");
    if (list.HasProperty("Slots") && (!slots || !slots->IsEmpty()))
        return false;
    if (list.HasProperty("Bypass") && !list.GetValue("Bypass", bypass))
        return false;
    if (list.HasProperty("ProcessSelectionOnly") && !list.GetValue("ProcessSelectionOnly", selectionOnly))
        return false;
    bypass_ = bypass;
    selectionOnly_ = selectionOnly;
    return true;
}

bool AudioHvCompRack::GetIsFavoriteEditMode() { return gFavoriteEditMode.load(); }
void AudioHvCompRack::SetIsFavoriteEditMode(bool on) { gFavoriteEditMode.store(on); }

} // namespace hbe
