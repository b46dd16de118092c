#pragma once
// Where audio made by the back end lives: one folder per run of the program in the application's
// temporary folder ("Run-..." beside the other runs' folders), made when the first file is needed
// and locked while the run lives, so that another run never takes it for a left-over. Decoded,
// rendered, recorded and edited audio is written there as temporary files (VirtualAudioFile), so
// memory stays bounded and a crashed run's audio is still there for crash recovery.
//
// Shut-down (Terminate) removes the run's own folder and every earlier run's folder that no
// running program holds and that is not protected (crash recovery protects the folders its
// records name, so their audio stays until it is recovered or discarded).
//
// Thread-safe.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace hbe::afs {

class VirtualAudioFile;

class AudioFileSystem {
public:
    /// A new, empty temporary file of 32-bit float samples at the rate (0 for audio without a rate
    /// of its own, such as blocks made in memory) with the layout, deleted with its last
    /// reference. Null, with the reason, when the run's folder or the file cannot be made.
    static boost::intrusive_ptr<VirtualAudioFile> AudioFileCreateNormal(
        int32_t sampleRate, const zvmediatypes::AudioChannelLayout& layout, zvcore::UTF16String* errorText = nullptr);

    /// The run's folder (made now if needed), ending in a separator; empty when it cannot be made.
    static zvcore::UTF16String GetRunFolder();

    /// Folders kept at shut-down whatever their lock says: crash recovery names them here.
    static void AddProtectedRunFolder(const zvcore::UTF16String& folder);
    static void RemoveProtectedRunFolder(const zvcore::UTF16String& folder);
    static bool IsProtectedRunFolder(const zvcore::UTF16String& folder);

    /// Removes the run's folder (unless protected) and releases its lock, then every earlier run's
    /// folder nobody holds and nobody protects. Files still referenced afterwards can no longer be
    /// read; a later file makes a new run folder. Returns how many folders were removed.
    static int Terminate();
};

} // namespace hbe::afs
