#pragma once
#include <boost/intrusive_ptr.hpp>

#include "Document/Document.h"

namespace doctest {

// The base class is abstract in use; tests need a document of no particular kind.
class TestDocument : public app::Document {
public:
    static boost::intrusive_ptr<TestDocument> Create() { return new TestDocument(); }
};

} // namespace doctest
