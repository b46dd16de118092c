#pragma once
// A clip's mix type, adjustments mode and user preset as the rest of the application reads and
// writes them, and the clips of a session by mix type or mode.

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "tonewise/ClipType.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"

namespace hbe {
class Clip;
}

namespace app {
class MultitrackDocument;
}

namespace app::Tonewise::MixTypeUtils {

/// The stored mode; tonewise::kAdjustmentsModeUnknown when none is stored.
std::string GetAdjustmentsMode(const boost::intrusive_ptr<hbe::Clip>& clip);
/// The stored integer; 0 when none is stored.
tonewise::ClipType GetClipType(const boost::intrusive_ptr<hbe::Clip>& clip);
/// The localised name of types 0 to 6; empty text for any other value.
zvcore::UTF16String GetClipTypeDisplayName(tonewise::ClipType type);
/// The stored GUID; the zero GUID when none is stored.
zvcore::utility::Guid GetUserPresetGuid(const boost::intrusive_ptr<hbe::Clip>& clip);
/// Whether the back end stored the value.
bool SetUserPresetGuid(const boost::intrusive_ptr<hbe::Clip>& clip, const zvcore::utility::Guid& guid);
/// False for an empty document pointer.
bool HasClipsOfType(tonewise::ClipType type, const boost::intrusive_ptr<MultitrackDocument>& document);
bool HasClipsWithAdjustmentMode(const std::string& mode, const boost::intrusive_ptr<MultitrackDocument>& document);
/// Selects every clip of the type (offline ones included), replacing the selection; clears it when
/// none has the type. Nothing for an empty document pointer or a document without clip selection.
void SelectAllClipsOfType(tonewise::ClipType type, const boost::intrusive_ptr<MultitrackDocument>& document);
/// The open session whose tracks hold the clip; null for none (a clip taken off its track, a
/// session closed). Its actions must go to this session, whichever document is active.
boost::intrusive_ptr<MultitrackDocument> FindSessionHoldingClip(const boost::intrusive_ptr<hbe::Clip>& clip);

} // namespace app::Tonewise::MixTypeUtils
