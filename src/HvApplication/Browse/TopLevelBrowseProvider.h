#pragma once
// The base of the browser's two roots (drives and shortcuts): a root can also turn a specifier the
// UI kept (a path, or the root's own word) back into a node.

#include "Browse/BaseBrowseProvider.h"

namespace app {

class TopLevelBrowseProvider : public BaseBrowseProvider {
public:
    /// A node for `spec`; empty unless the root knows the specifier. Main thread.
    virtual Ptr CreateProviderFromSpec(const zvcore::UTF16String& spec);

protected:
    TopLevelBrowseProvider();
    ~TopLevelBrowseProvider() override;
};

} // namespace app
