#pragma once
// The clipboards of the editor, created at start-up and released at shut-down.

#include <boost/noncopyable.hpp>

namespace app {

class ClipboardManager : private boost::noncopyable {
public:
    static ClipboardManager& Get();

    void Initialize();
    void Terminate();
    bool IsInitialized() const { return initialized_; }

private:
    ClipboardManager() = default;
    bool initialized_ = false;
};

} // namespace app
