#pragma once
// The CD layout file (".hvcd"): XML with the root `hvcd` (version "1"), a `cdlayout` holding the
// disc's CD text and its tracks (each by the number of its source file and, for a marker track, the
// marker's name, with CD text, genre code and pause), and the source files. The audio is never
// stored. The reader is a state machine over the elements it knows; everything else is ignored.
// Main thread (the reader); the writer runs as an operation of the back end.

#include <cstdint>
#include <memory>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "zvcore/UTF16String.h"

namespace hbe {
class ExtendedErrorInfo;
}

namespace app {

class Document;
class XMLWriter;

namespace cdlayout {
struct CDLayoutInfo;
struct CDTrackInfo;
struct WaveFileInfo;
} // namespace cdlayout

/// Writes a layout record to its file through a safe save: a failure or a cancel leaves the old
/// file whole.
class ExportCDLayoutOperation : public hbe::AsyncOperation {
public:
    ExportCDLayoutOperation(const zvcore::UTF16String& progressDescription,
                            const zvcore::UTF16String& generalDescription, const zvcore::UTF16String& path,
                            boost::intrusive_ptr<cdlayout::CDLayoutInfo> info);
    ~ExportCDLayoutOperation() override;

    void SetCDLayoutInfo(boost::intrusive_ptr<cdlayout::CDLayoutInfo> info);

protected:
    /// @throws hbe::AsyncOperationException when the folder is not writable or a write failed.
    void Process() override;

    bool WriteCDText(XMLWriter& writer, const boost::intrusive_ptr<cdlayout::CDTrackInfo>& track);
    bool WriteCDTextElement(XMLWriter& writer, const zvcore::UTF16String& name, const zvcore::UTF16String& value);
    bool WriteTrack(XMLWriter& writer, const boost::intrusive_ptr<cdlayout::CDTrackInfo>& track);
    bool WriteFile(XMLWriter& writer, const boost::intrusive_ptr<cdlayout::WaveFileInfo>& file,
                   const zvcore::UTF16String& layoutPath);

private:
    zvcore::UTF16String path_;
    boost::intrusive_ptr<cdlayout::CDLayoutInfo> info_;
};

class CDLayoutSerializer {
public:
    using ProgressCallback = boost::function<bool(int, int, const char16_t*)>;
    using AssetFolderCallback = boost::function<zvcore::UTF16String()>;

    static CDLayoutSerializer& Instance();

    /// Reads the file into `info` (made empty by the caller): 0, or -1 for a file that is missing,
    /// malformed (the parser's message in `error`), of another version or without `cdlayout`. The
    /// callbacks are not called.
    int ImportFile(const zvcore::UTF16String& path, boost::intrusive_ptr<cdlayout::CDLayoutInfo> info,
                   hbe::ExtendedErrorInfo& error, ProgressCallback progress, AssetFolderCallback assetFolder);
    /// Why a read gave -1: the line of the file at fault (0 when no line is, as for a missing
    /// file) and what was wrong, in a few words for the user.
    struct ReadFailure {
        uint64_t line = 0;
        zvcore::UTF16String what;
    };

    /// ImportFile into records that are shared: a later read of the same bytes hands out the very
    /// same records, so they are only read, never changed. Null in `info` unless the result is 0;
    /// then `failure`, when given, says why.
    int ImportSharedFile(const zvcore::UTF16String& path, boost::intrusive_ptr<const cdlayout::CDLayoutInfo>& info,
                         hbe::ExtendedErrorInfo& error, ReadFailure* failure = nullptr);

    /// An operation, not started, writing `info` (its tracks renumbered 1 to N) to `path`; once
    /// it completes a saved document (not an auto-save) takes `path` as its file.
    boost::intrusive_ptr<ExportCDLayoutOperation> CreateExportOperation(
        const zvcore::UTF16String& path, boost::intrusive_ptr<cdlayout::CDLayoutInfo> info,
        boost::intrusive_ptr<Document> document, bool autoSave);

    class Impl;

protected:
    CDLayoutSerializer();

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace app
