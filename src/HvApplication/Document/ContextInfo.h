#pragma once
// The context a document was opened in: which part of the file, which play position and which
// channels another document (a clip of a session edited in its file, say) is about. Built by the
// caller; the document base applies the selection and play position when it is set and takes its
// time settings from the context document, and the waveform document adds the channel side.

#include <cstddef>
#include <cstdint>

#include "zvcore/utility/RefCountedObject.h"
#include "zvcore/utility/SmallBlockAllocator.h"

namespace app {

class Document;

struct ContextInfo : public zvcore::utility::RefCountedObject {
    ContextInfo() = default;
    ContextInfo(const ContextInfo& other) = default;
    ContextInfo(ContextInfo&& other) = default;
    ContextInfo& operator=(const ContextInfo& other) = default;
    ContextInfo& operator=(ContextInfo&& other) = default;
    ~ContextInfo() override = default;

    // Carried for the callers that fill them; not read by the documents.
    int64_t firstValue = 0;
    int64_t secondValue = 0;

    /// The time selection applied when the context is set.
    int64_t selectionLeft = 0;
    int64_t selectionLength = 0;
    /// The play position applied when the context is set.
    int64_t playPosition = 0;

    int64_t sixthValue = 0; ///< carried, not read
    double firstDouble = -1.0; ///< carried, not read

    /// The document the context comes from (not owned); may be the document itself. While it is
    /// another document, time settings come from it; the document manager clears the context when
    /// that document goes away.
    Document* contextDocument = nullptr;

    double secondDouble = 1.0; ///< carried, not read

    /// The file's channels the context concerns; empty means no restriction.
    zvcore::utility::SmallBlockAllocator::vector<size_t> channels;
    /// The channel list also limits which channels the user may select.
    bool restrictToChannels = false;
};

} // namespace app
