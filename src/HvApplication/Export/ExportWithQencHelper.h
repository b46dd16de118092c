#pragma once
// Handing a session to the encoder application, which encodes it later with a preset the user
// chose: every chosen track is rendered into a WAVE file of a fresh work folder, a session
// description placing them on tracks (with the session's video) is written there, and the
// description is queued at the encoder, all as one chain on the document. Nothing is encoded
// here. The caller learns the outcome through a completion function. Main thread.

#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "hmc/qencsupport/Preset.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/utility/Guid.h"

namespace hbe {
class AudioTrack;
}

namespace app {

class MultitrackDocument;

class ExportWithQencHelper {
public:
    using Completion = boost::function<void(bool)>;
    using TrackList = std::vector<boost::intrusive_ptr<hbe::AudioTrack>>;

    /// Checks the locations, then starts the chain: `tracks` in output channel order (a null entry
    /// is one silent mono channel), their files and the description in `workFolder`, the encoder
    /// to write `destination` with `preset`. False, with `error` saying why, when a location check
    /// fails or no session writer serves the encoder's project format; false, `error` untouched,
    /// when there is nothing to export. `completion` (may be empty) is called once when a started
    /// chain ends: true for success.
    static bool ExportWithQenc(const boost::intrusive_ptr<MultitrackDocument>& document, const TrackList& tracks,
                               const zvcore::filesupport::Dir& workFolder, const zvcore::filesupport::File& destination,
                               const boost::intrusive_ptr<hmc::qencsupport::Preset>& preset,
                               zvcore::UTF16String& error, const Completion& completion);

    /// The extension, without its dot, of the session format the export writes: the last one the
    /// handler's output formats give (each its first non-empty one); empty without one.
    static zvcore::UTF16String GetFileExtension();
    /// The native session handler when the debug entry "ExportWithQenc.ExportAsHvsx" is exactly
    /// "true", else the encoder's project handler.
    static zvcore::utility::Guid GetQencSessionHandlerID();
    /// In order: the work folder must not exist, is created, the destination must not exist, its
    /// folder is created and must be writable. The first that fails sets `error` and gives false;
    /// a work folder created here stays then.
    static bool CheckQencExportLocations(const zvcore::filesupport::Dir& workFolder,
                                         const zvcore::filesupport::File& destination, zvcore::UTF16String& error);
    /// The chain's end: a cancelled or failed chain (status 3 or 4, whatever its error record says)
    /// deletes the work folder; the completion, when set, hears whether it succeeded.
    static void OnQencExportFinished(const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                                     const zvcore::filesupport::Dir& workFolder, const Completion& completion);
};

} // namespace app
