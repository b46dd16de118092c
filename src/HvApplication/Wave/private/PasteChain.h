#pragma once
// What paste and mix paste share on the way from copied audio to the document: markers and
// playlist items cloned so the document never holds the clipboard's own, the conversion chain's
// steps (a sample-rate conversion, then a channel mapping) whose reactions hand one audio
// selection along in a data holder, and the arithmetic of moving lengths and markers to the
// document's rate.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/Marker.h"
#include "hbe/PlayListItem.h"
#include "zvcore/UTF16String.h"

namespace hbe {
class AsyncOperation;
}

namespace app {

class MultiOperationDataManager;
class WaveAsset;

/// Clones every marker into `markersOut` and re-creates on the clones the items whose marker was
/// among them (same loop count), in order; items of markers not given are dropped.
void CloneMarkersAndPlayListItems(const hbe::MarkerList& markers, const hbe::PlayListItemList& items,
                                  hbe::MarkerList& markersOut, hbe::PlayListItemList& itemsOut);

/// Starts and lengths scaled by toRate / fromRate, truncated; nothing when the rates are equal or
/// either is 0.
void RescaleMarkers(hbe::MarkerList& markers, int32_t fromRate, int32_t toRate);

/// `length` at `fromRate` counted at `toRate`, truncated; unchanged when the rates are equal or
/// either is not above 0.
int64_t ConvertLengthToRate(int64_t length, int32_t fromRate, int32_t toRate);

/// The rate of the first (lowest) entry; 0 for an empty selection.
int32_t GetFirstEntrySampleRate(const hbe::AudioSelection& audio);

/// The conversion of `audio` to the asset's rate, keeping its channel layout, as the preferences
/// ask it resampled; its sequence is given when it starts.
boost::intrusive_ptr<hbe::AsyncOperation> CreateSampleRateConversion(const WaveAsset& asset,
                                                                     const hbe::AudioSelection& audio,
                                                                     const zvcore::UTF16String& progress,
                                                                     const zvcore::UTF16String& description);

/// Connects a conversion or mapping step to the holder in group 50: on start it renders from the
/// holder's audio, on a completed finish its output replaces the holder's audio.
void ConnectChainStep(const boost::intrusive_ptr<hbe::AsyncOperation>& step,
                      const boost::intrusive_ptr<MultiOperationDataManager>& holder);

/// "IncludeMarkersInCutCopy" of the data preferences (true when absent), read on every call.
bool AreMarkersIncludedInCutCopy();

} // namespace app
