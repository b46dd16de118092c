#pragma once
// What copying clips to the multitrack clipboard and pasting them share: the clipboard slot.

#include <map>

#include <boost/intrusive_ptr.hpp>

#include "Asset/ClipSelectionClipboardInfo.h"

namespace hbe {
class Clip;
}

namespace app {
namespace clipboard {

using ClipCloneMap = std::map<boost::intrusive_ptr<hbe::Clip>, boost::intrusive_ptr<hbe::Clip>>;
using Slot = ClipboardTemplate<ClipSelectionClipboardInfo>;

/// The program's multitrack clipboard slot; null when there is none or it holds another kind.
Slot* GetClipSelectionClipboard();

} // namespace clipboard
} // namespace app
