#pragma once
// Where audio made by the back end lives: one folder per run of the program in the application's
// temporary folder ("Run-..." beside the other runs' folders), made when the first file is needed
// and locked while the run lives, so that another run never takes it for a left-over. Decoded,
// rendered, recorded and edited audio is written there as temporary files (VirtualAudioFile), so
// memory stays bounded and a crashed run's audio is still there for crash recovery.
//
// Start-up (RemoveEarlierRuns) and shut-down (Terminate, which also removes the run's own folder)
// remove every earlier run's folder that no running program holds, that is not protected and
// that no crash-recovery record names: the
// records in the recovery folders made known here (AddRecoveryFolder; every recovery file writer
// makes its folder known) keep the audio they refer to until it is recovered or discarded.
//
// Crash recovery rebuilds temporary files from their serialized form and adopts them: they are
// deleted when released, like the files this run makes. Only files of the application's run
// folders are ever adopted, and never one of a run that is still running.
//
// Thread-safe.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace zvcore::proplist {
class PropList;
}

namespace hbe::afs {

class VirtualAudioFile;

class AudioFileSystem {
public:
    /// A new, empty temporary file of 32-bit float samples at the rate (0 for audio without a rate
    /// of its own, such as blocks made in memory) with the layout, deleted with its last
    /// reference. Null, with the reason, when the run's folder or the file cannot be made.
    static boost::intrusive_ptr<VirtualAudioFile> AudioFileCreateNormal(
        int32_t sampleRate, const zvmediatypes::AudioChannelLayout& layout, zvcore::UTF16String* errorText = nullptr);

    /// A file from VirtualAudioFile::SerializeOut: a media file read in place, opened again and
    /// refused when it is not the very file it was, unchanged; or a temporary file of a run
    /// folder, adopted (deleted when released) at the serialized length, which the file must still
    /// hold (UpdateLengthToMaxAvailable then takes what was written after). Within one run the file
    /// objects over one temporary file share it. Null, with the reason, for a damaged list, a file
    /// that is gone, changed or replaced, and a temporary file outside the application's run
    /// folders or of a run still running.
    static boost::intrusive_ptr<VirtualAudioFile> AudioFileCreateFromSerialized(
        const zvcore::proplist::PropList& list, zvcore::UTF16String* errorText = nullptr);

    /// The run's folder (made now if needed), ending in a separator; empty when it cannot be made.
    static zvcore::UTF16String GetRunFolder();
    /// The run folder (without separator) of the application's temporary folder that the path lies
    /// in; empty for a path elsewhere. Looks at the path only.
    static zvcore::UTF16String GetRunFolderOf(const zvcore::UTF16String& path);

    /// Folders kept at shut-down whatever their lock says: crash recovery names them here.
    static void AddProtectedRunFolder(const zvcore::UTF16String& folder);
    static void RemoveProtectedRunFolder(const zvcore::UTF16String& folder);
    static bool IsProtectedRunFolder(const zvcore::UTF16String& folder);
    /// A folder of crash-recovery files: shut-down keeps every run folder a record there names.
    static void AddRecoveryFolder(const zvcore::UTF16String& folder);

    /// Removes the run's folder (unless protected or named by a recovery record) and releases its
    /// lock, then every earlier run's folder nobody holds, protects or names. Files still referenced afterwards can no longer be
    /// read; a later file makes a new run folder. Returns how many folders were removed.
    static int Terminate();
    /// The start-up sweep: removes every earlier run's folder nobody holds, protects or names (what
    /// killed runs left), saying in the trace how much each freed; this run's folder stays.
    /// Returns how many folders were removed.
    static int RemoveEarlierRuns();
};

} // namespace hbe::afs
