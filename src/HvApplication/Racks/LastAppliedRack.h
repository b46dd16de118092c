#pragma once
// The record of the rack last applied to a file, kept in the effect preset store: the preset of
// the rack's last-applied name among the store's presets for racks. A waveform document writes it
// each time it has applied its own rack; the batch step that replays a rack reads and writes the
// same record. Main thread.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/proplist/PropList.h"

namespace hbe {
class AudioHvCompRack;
}

namespace app {

/// `settings` (in the rack's own layout) become the record: the preset is replaced when it
/// exists, added otherwise. Nothing happens when the store gives no list.
void SaveLastAppliedRackSettings(const zvcore::proplist::PropList& settings);
/// The rack's settings (its SaveSettings) become the record. Nothing happens for a null rack.
void SaveLastAppliedRack(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack);

} // namespace app
