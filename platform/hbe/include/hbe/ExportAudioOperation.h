#pragma once
// Saving audio to a file: the operation that streams a sequence into a file through an exporting
// handler's writer, and what an export tells the document and the asset once it has ended.
//
// Made with its writer and settings, the operation writes the file in Process: block by block
// from a copy of the sequence's block references taken when it is given the sequence (on the main
// thread), to the file to write (the target itself, or a name beside it while the target exists),
// flushed, then renamed over the target; a failure or a cancel deletes what was written and leaves
// the target as it was. A WAV file then gets the XMP packet. A sequence that reads the target in
// place keeps its open file, so it never reads what is written. Kinds made with the short
// constructor write in their own Process and record what they did; the finished handlers read it
// on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/ExportConstants.h"

namespace zvcore::filesupport {
class File;
class GroupCommit;
}

namespace hbe {

class AudioSourceSequence;
class ConvertSampleTypeRenderOperation;
class PlioxAudioFileSettings;
class PlioxAudioWriter;
class XmpMetadata;

class ExportAudioOperation : public AsyncOperation {
public:
    /// `sequence` may be null and given later (SetAudioSourceSequence) before the operation runs.
    /// `metadataOnlyFile`, when not empty, is a file holding the audio as it is: only its copy with
    /// the new packet is written. `fileToWrite` is where the audio goes before it takes the
    /// target's place (the target itself when they are the same). The two words are the writer's
    /// (ExtendedExportSettingsInfo flags1 and flags2: 0x10 of the second says the format carries
    /// XMP). With `savePeakFiles` a WAV or AIFF file written gets its peak file (pk::PeakFile, at
    /// its default place), so that opening it needs no scan. With
    /// `passRangeToOperation`, [rangeStart, rangeStart + rangeLength) of the sequence is written,
    /// otherwise all of it.
    ExportAudioOperation(const zvcore::UTF16String& progressDescription, const zvcore::UTF16String& generalDescription,
                         const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                         const zvcore::UTF16String& assetFilePath, const zvcore::filesupport::File& metadataOnlyFile,
                         const zvcore::filesupport::File& targetFile, const zvcore::filesupport::File& fileToWrite,
                         const boost::intrusive_ptr<PlioxAudioWriter>& writer,
                         const boost::intrusive_ptr<PlioxAudioFileSettings>& settings,
                         const boost::intrusive_ptr<XmpMetadata>& xmp, uint32_t flags1, uint32_t flags2,
                         bool savePeakFiles, ExportConstants::ExportType exportType, bool partialExport,
                         int64_t rangeStart, int64_t rangeLength, bool passRangeToOperation);
    ~ExportAudioOperation() override;

    /// Main thread, before the operation runs: the audio to write, its block references copied now.
    void SetAudioSourceSequence(const boost::intrusive_ptr<AudioSourceSequence>& sequence);
    /// Main thread, before the operation runs: when no sequence is given, the audio to write is
    /// what `conversion` made, taken as this operation starts on its own thread, so that a chain
    /// that converts and then writes needs no turn of the main thread between the two. The run
    /// fails when the conversion did not complete.
    void SetAudioSourceConversion(const boost::intrusive_ptr<ConvertSampleTypeRenderOperation>& conversion);
    void SetExecuteWithoutUndo(bool withoutUndo);
    bool GetExecuteWithoutUndo() const;
    /// Before the operation runs: a file written under another name in the target's folder is made
    /// durable and renamed over the target together with the other files of `group` (the run's
    /// other exports) instead of alone. The export still ends only once its file is durable.
    void SetGroupCommit(const std::shared_ptr<zvcore::filesupport::GroupCommit>& group);
    /// Before the operation runs: false for an interim file its caller deletes again (a stage of
    /// a conversion), written without any flush: a crash loses nothing finished. True by default.
    void SetDurable(bool durable);
    /// Before the operation runs: false writes a file without metadata, neither the packet nor
    /// what the file it was read from carried (its other chunks, its tags). True by default.
    void SetIncludeMetadata(bool include);
    /// Main thread, once made: the chunks the WAV file this export writes carries before its
    /// samples (its broadcast-wave chunk, the source's other chunks, its markers and its packet),
    /// for a writer that makes the same file in a pass of its own. Empty for another kind of file.
    std::vector<AudioFileWriteSettings::Chunk> GetWaveFileChunks() const;
    /// Where the peak file of the file written goes; empty when it gets none.
    std::string GetPeakFilePath() const;
    /// The warnings of the run, one a line; empty when there were none.
    zvcore::UTF16String GetWarningText() const;
    /// Once it ran: how many samples of the written audio lay past full scale and were clipped in
    /// the file (by its write, or by the conversion to fewer bits before it). Told apart from the
    /// warnings, which the document raises as an alert.
    int64_t GetClippedSampleCount() const;

    /// True once the file was written completely; a cancelled or failed export never is.
    bool DidSaveComplete() const;
    /// What the export was for. 2: the document's own audio saved as a file that the asset stands
    /// for from then on; other values leave the asset alone.
    int GetExportType() const;
    /// The path of the file written: the target, never the name written before the rename.
    zvcore::UTF16String GetFileName() const;
    /// What the writing form was given: the file whose audio is copied as it is (empty when the
    /// audio is written), and the name written before it takes the target's place.
    zvcore::UTF16String GetMetadataOnlyFileName() const;
    zvcore::UTF16String GetFileToWriteName() const;
    /// The import settings of the file written (format, length, the handler that reads it); false,
    /// with `settings` null, when the kind gave none.
    bool GetSettings(boost::intrusive_ptr<PlioxAudioFileSettings>& settings) const;
    /// Whether the file is a new media file (its format and settings replace the source's), rather
    /// than the source's own file type written again.
    bool IsNewMediaFile() const;
    /// The file's format as the user reads it.
    zvcore::UTF16String GetFormatDescription() const;
    /// The XMP packet written into the file; false, with `xmp` null, when none was.
    bool GetXmpMetadata(boost::intrusive_ptr<XmpMetadata>& xmp) const;

protected:
    /// For kinds that write in their own Process.
    ExportAudioOperation(const zvcore::UTF16String& progressDescription, const zvcore::UTF16String& generalDescription);

    /// Writes the file (see the class); kinds made with the short constructor override it.
    void Process() override;

    // Set by the kinds, on any thread (usually in Process).
    void SetSaveComplete(bool complete);
    void SetExportType(int type);
    void SetFileName(const zvcore::UTF16String& path);
    void SetSettings(const boost::intrusive_ptr<PlioxAudioFileSettings>& settings);
    void SetNewMediaFile(bool isNew);
    void SetFormatDescription(const zvcore::UTF16String& description);
    void SetXmpMetadata(const boost::intrusive_ptr<XmpMetadata>& xmp);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// The export's write in `operation`: the operation itself, or a step of its chain (depth first);
/// null when there is none.
ExportAudioOperation* FindExportAudioOperation(AsyncOperation* operation);

} // namespace hbe
