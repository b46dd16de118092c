#pragma once
// What a built export hands its caller: the operation to run, the file it makes, the settings the
// file is written with and the document exported. Callers keep these in vectors while a chain of
// exports is assembled.

#include <utility>

#include <boost/intrusive_ptr.hpp>

#include "Document/Document.h"
#include "hbe/AsyncOperation.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/File.h"

namespace app::exporter {

struct WaveExportOperationSettings {
    WaveExportOperationSettings() = default;
    WaveExportOperationSettings(const WaveExportOperationSettings&) = default;
    /// The pointers move (the source's become null), the file is copied.
    WaveExportOperationSettings(WaveExportOperationSettings&& other) noexcept
        : message(std::move(other.message)), file(other.file), fileSettings(std::move(other.fileSettings)),
          document(std::move(other.document)), operation(std::move(other.operation))
    {
    }
    WaveExportOperationSettings& operator=(const WaveExportOperationSettings& other)
    {
        if (this != &other)
            message = other.message;
        file = other.file;
        fileSettings = other.fileSettings;
        document = other.document;
        operation = other.operation;
        return *this;
    }
    WaveExportOperationSettings& operator=(WaveExportOperationSettings&& other) noexcept
    {
        if (this != &other) {
            message = std::move(other.message);
            file = other.file;
            fileSettings = std::move(other.fileSettings);
            document = std::move(other.document);
            operation = std::move(other.operation);
        }
        return *this;
    }
    /// The operation goes first, then the document and the settings it may still refer to.
    ~WaveExportOperationSettings()
    {
        operation.reset();
        document.reset();
        fileSettings.reset();
    }

    /// Empty unless a builder that failed says why.
    zvcore::UTF16String message;
    /// The file the operation makes.
    zvcore::filesupport::File file;
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> fileSettings;
    boost::intrusive_ptr<Document> document;
    boost::intrusive_ptr<hbe::AsyncOperation> operation;
};

} // namespace app::exporter
