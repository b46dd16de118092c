#pragma once
// A document of no particular kind for the document tests: the asset and duration are the test's,
// and its recovery state is one value the test sets.

#include <cstdint>
#include <utility>

#include <boost/intrusive_ptr.hpp>

#include "Asset/Asset.h"
#include "Document/Document.h"
#include "hbe/MarkerContainer.h"
#include "zvcore/proplist/PropList.h"

namespace doctest {

inline const zvcore::utility::Guid& TestDocumentType()
{
    static const zvcore::utility::Guid type = zvcore::utility::Guid::FromString("0D7C1B52-3E0A-4F7D-8B1E-6A4C2F9D5E31");
    return type;
}

class TestDocument : public app::Document {
public:
    static boost::intrusive_ptr<TestDocument> Create(DocumentCreationFlags flags = kDocumentCreation_None)
    {
        return new TestDocument(flags);
    }

    const zvcore::utility::Guid& GetType() const override { return TestDocumentType(); }
    boost::intrusive_ptr<app::Asset> GetAsset() override { return asset; }
    int64_t GetDuration() const override { return duration; }
    boost::intrusive_ptr<hbe::MarkerContainer> GetMarkerContainer() override { return markers; }

    boost::intrusive_ptr<app::Asset> asset;
    int64_t duration = 0;
    boost::intrusive_ptr<hbe::MarkerContainer> markers;
    /// Written under "Recovered" when the document is flushed for crash recovery.
    zvcore::UTF16String recoveryValue;

    using Document::CheckSelection;
    using Document::GuardedByDocument;
    using Document::SendDirtyStateChangedSignal;
    using Document::SendBusyStateChangedSignal;
    using Document::SendPreviewBusyStateChangedSignal;

protected:
    explicit TestDocument(DocumentCreationFlags flags) : Document(u"TestDocument", flags) {}

private:
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList& list) const override
    {
        list.SetValue("Recovered", recoveryValue);
    }
};

} // namespace doctest
