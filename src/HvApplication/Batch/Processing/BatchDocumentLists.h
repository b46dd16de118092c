#pragma once
// The document-list steps both batch managers share: which open documents are waveform
// documents, and the lists of those a rule accepts. The managers' list (BatchDocumentPass) holds
// the rule; these only walk the lists with it.

#include <set>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Constants/TypeIdentifiers.h"
#include "Document/Document.h"
#include "Wave/WaveDocument.h"

namespace app::batchlists {

using DocumentPtr = boost::intrusive_ptr<Document>;
using WaveDocumentPtr = boost::intrusive_ptr<WaveDocument>;
using Accept = bool (*)(const WaveDocumentPtr&);

inline WaveDocumentPtr AsWave(const DocumentPtr& document)
{
    return WaveDocumentPtr(dynamic_cast<WaveDocument*>(document.get()));
}

inline bool IsWaveType(const DocumentPtr& document)
{
    return document && document->GetType() == kWaveDocumentID && AsWave(document);
}

/// A document of any type that is a waveform document `accept` takes.
inline bool Accepts(Accept accept, const DocumentPtr& document)
{
    return IsWaveType(document) && accept(AsWave(document));
}

inline bool AnyAccepted(Accept accept, const std::vector<DocumentPtr>& documents)
{
    for (const DocumentPtr& document : documents)
        if (Accepts(accept, document))
            return true;
    return false;
}

inline void KeepAccepted(Accept accept, const std::vector<DocumentPtr>& input, std::vector<DocumentPtr>& output)
{
    output.clear();
    for (const DocumentPtr& document : input)
        if (Accepts(accept, document))
            output.push_back(document);
}

inline void KeepAccepted(Accept accept, const std::vector<WaveDocumentPtr>& input, std::set<WaveDocumentPtr>& output)
{
    output.clear();
    for (const WaveDocumentPtr& document : input)
        if (accept(document))
            output.insert(document);
}

} // namespace app::batchlists
