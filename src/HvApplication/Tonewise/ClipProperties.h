#pragma once
// The panel's values in a clip: nested under tonewise::kBasicAdjustmentsProperty of the clip's
// property list. Writes tell the list's listeners once the value is in (a PropertyListSignalSuspender
// over the key silences them); the back end's setters raise nothing by themselves.

#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include <boost/intrusive_ptr.hpp>

#include "hbe/Clip.h"
#include "hbe/PropertyList.h"
#include "tonewise/TonewiseConstants.h"

namespace app::Tonewise {

namespace detail {

/// Text as a session file gives it back: its JSON form keeps text as UTF-16 text, whatever type
/// stored it. (A number reads back as any numeric type that holds it, through the list itself.)
template <typename T>
bool GetReadBackClipProperty(const hbe::PropertyList& list, const std::string& path, T& value)
{
    if constexpr (std::is_same_v<T, std::string>) {
        zvcore::UTF16String text;
        if (!list.GetNestedProperty(tonewise::kBasicAdjustmentsProperty, path, text))
            return false;
        value = zvcore::UTF16to8(text);
        return true;
    } else {
        return false;
    }
}

/// Tells the recorders of this thread that the clip took a write.
void NoteClipWritten(const boost::intrusive_ptr<hbe::Clip>& clip);

} // namespace detail

/// Collects, while it lives, the clips whose panel values this thread writes (each once, in the
/// order first written); recorders nest, and each collects. What runs an action without a history
/// learns from it which sessions changed.
class ClipWriteRecorder {
public:
    ClipWriteRecorder();
    ~ClipWriteRecorder();
    ClipWriteRecorder(const ClipWriteRecorder&) = delete;
    ClipWriteRecorder& operator=(const ClipWriteRecorder&) = delete;

    const std::set<boost::intrusive_ptr<hbe::Clip>>& GetClips() const { return clips_; }

private:
    friend void detail::NoteClipWritten(const boost::intrusive_ptr<hbe::Clip>& clip);

    ClipWriteRecorder* outer_;
    std::set<boost::intrusive_ptr<hbe::Clip>> clips_; // a set: a panel write touches each clip many times
};

/// False, leaving `value` alone, for a null clip or nothing at the path that reads as a T (a
/// value of a session file reads back as the type that stored it).
template <typename T>
bool GetClipProperty(const boost::intrusive_ptr<hbe::Clip>& clip, const std::string& path, T& value)
{
    if (!clip)
        return false;
    const boost::intrusive_ptr<hbe::PropertyList> list = clip->GetPropertyList();
    return list->GetNestedProperty(tonewise::kBasicAdjustmentsProperty, path, value) ||
           detail::GetReadBackClipProperty(*list, path, value);
}

/// Stores the value and notifies the change of `path`; false (nothing stored or told) when the
/// back end refuses or the clip is null.
template <typename T>
bool SetClipProperty(const boost::intrusive_ptr<hbe::Clip>& clip, const std::string& path, const T& value)
{
    if (!clip)
        return false;
    const boost::intrusive_ptr<hbe::PropertyList> list = clip->GetPropertyList();
    if (!list->SetNestedProperty(tonewise::kBasicAdjustmentsProperty, path, value))
        return false;
    detail::NoteClipWritten(clip);
    list->NotifyPropertyChanged(false, tonewise::kBasicAdjustmentsProperty, {path});
    return true;
}

/// Removes the value and notifies; false when nothing was there.
bool RemoveClipProperty(const boost::intrusive_ptr<hbe::Clip>& clip, const std::string& path);

} // namespace app::Tonewise
