#pragma once
// The steps the controller's setters and its operation build share: each brings the destination
// settings up to date with one part of the controller's fields.

#include <boost/intrusive_ptr.hpp>

#include "Export/ExportController.h"
#include "hbe/AsyncOperation.h"
#include "hbe/ExportAudioOperation.h"

namespace app::exportsteps {

/// The settings take the source format, and the range's length at the source's rate.
void ApplySourceFormatToSettings(const ExportController::Settings& s, hbe::PlioxAudioFileSettings& settings);
/// The settings take the metadata resources the file carries (none without metadata, or for a
/// handler that cannot carry the asset's own), and the metadata's size estimate is updated.
void UpdateMetadataForSettings(ExportController::Settings& s, hbe::PlioxAudioFileSettings& settings);
/// A copy of the settings becomes the destination, fixed by the writer when it refuses them;
/// the writer's answer is kept. False when nothing it can write was found.
bool ApplyDestinationSettings(ExportController::Settings& s,
                              const boost::intrusive_ptr<hbe::PlioxAudioFileSettings>& settings, bool afterDialog);

/// The private settings remembered for the handler (the export section when `exporting`); false
/// when none were.
bool LookUpRememberedPrivateSettings(const hbe::PlioxHandlerID& handler, bool exporting,
                                     zvcore::UTF16String& serialized);
void RememberPrivateSettings(const hbe::PlioxHandlerID& handler, bool exporting, const zvcore::UTF16String& serialized);

/// The native handler of that number, with no file type.
hbe::PlioxHandlerID NativeHandler(int nativePlugin);
/// Whether the handler is that native one, whichever of its file types it names.
bool IsNative(const hbe::PlioxHandlerID& handler, int nativePlugin);

} // namespace app::exportsteps
