/*
 * Reads the adjustment mode, clip type and user preset that are stored as properties on clips, and
 * finds the clips of a session that match them. The per-clip readers start from a default and rely
 * on a failed read leaving it in place, so callers get an unknown or unset value instead of an
 * error. The session-wide queries run those readers as a filter over the clips the document
 * reports. One lookup goes the other way, from a clip to the open session that holds it.
 */
#include "Tonewise/MixTypeUtils.h"

#include <set>
#include <vector>

#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Tonewise/ClipProperties.h"
#include "hbe/Clip.h"
#include "hbe/ClipContainer.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/Track.h"

namespace app::Tonewise::MixTypeUtils {

namespace {

using ClipPtr = boost::intrusive_ptr<hbe::Clip>;

// A null document gives an empty list, so the Has queries answer false without a check of their
// own. The set orders clips by pointer, so the order of the result carries no meaning.
template <typename Keep>
std::vector<ClipPtr> Collect(const boost::intrusive_ptr<MultitrackDocument>& document, Keep keep)
{
    std::vector<ClipPtr> kept;
    if (!document)
        return kept;
    std::set<ClipPtr> clips;
    document->GetAllClipsInDocument(true, clips);
    for (const ClipPtr& clip : clips)
        if (keep(clip))
            kept.push_back(clip);
    return kept;
}

} // namespace

std::string GetAdjustmentsMode(const boost::intrusive_ptr<hbe::Clip>& clip)
{
    std::string mode = tonewise::kAdjustmentsModeUnknown;
    GetClipProperty(clip, tonewise::kAdjustmentsModeKey, mode);
    return mode;
}

tonewise::ClipType GetClipType(const boost::intrusive_ptr<hbe::Clip>& clip)
{
    int type = tonewise::kClipType_NotSet;
    GetClipProperty(clip, tonewise::kClipTypeKey, type);
    return tonewise::ClipType(type);
}

zvcore::UTF16String GetClipTypeDisplayName(tonewise::ClipType type)
{
    // A type without a name key gives an empty string.
    const char* key = tonewise::GetClipTypeNameKey(type);
    return key ? GetLocString(key) : zvcore::UTF16String();
}

zvcore::utility::Guid GetUserPresetGuid(const boost::intrusive_ptr<hbe::Clip>& clip)
{
    zvcore::utility::Guid guid;
    std::string text;
    if (GetClipProperty(clip, tonewise::kClipPresetGuidKey, text))
        zvcore::utility::Guid::StringToGUID(text, guid);
    return guid;
}

bool SetUserPresetGuid(const boost::intrusive_ptr<hbe::Clip>& clip, const zvcore::utility::Guid& guid)
{
    return SetClipProperty(clip, tonewise::kClipPresetGuidKey, guid.AsStdString());
}

bool HasClipsOfType(tonewise::ClipType type, const boost::intrusive_ptr<MultitrackDocument>& document)
{
    return !Collect(document, [type](const ClipPtr& clip) { return GetClipType(clip) == type; }).empty();
}

bool HasClipsWithAdjustmentMode(const std::string& mode, const boost::intrusive_ptr<MultitrackDocument>& document)
{
    return !Collect(document, [&mode](const ClipPtr& clip) { return GetAdjustmentsMode(clip) == mode; }).empty();
}

void SelectAllClipsOfType(tonewise::ClipType type, const boost::intrusive_ptr<MultitrackDocument>& document)
{
    if (!document || !document->GetClipSelectionManager())
        return;
    // Runs even when no clip matches, and then passes an empty list.
    document->GetClipSelectionManager()->ReplaceSelection(
        Collect(document, [type](const ClipPtr& clip) { return GetClipType(clip) == type; }), true);
}

boost::intrusive_ptr<MultitrackDocument> FindSessionHoldingClip(const ClipPtr& clip)
{
    // A null link anywhere between clip and sequence ends in a null result.
    hbe::ClipContainer* container = clip ? clip->GetContainer() : nullptr;
    hbe::Track* track = container ? container->GetContainerTrack() : nullptr;
    const hbe::MultitrackSequence* sequence = track ? track->GetSequence() : nullptr;
    if (!sequence)
        return nullptr;
    DocumentManager& manager = DocumentManager::Get();
    // Sessions are matched by the identity of their sequence object; documents of other kinds fail
    // the cast and are passed over.
    for (auto document = manager.DocumentBegin(); document != manager.DocumentEnd(); ++document)
        if (auto* session = dynamic_cast<MultitrackDocument*>(document->get());
            session && session->GetMultitrackSequence().get() == sequence)
            return session;
    return nullptr;
}

} // namespace app::Tonewise::MixTypeUtils
