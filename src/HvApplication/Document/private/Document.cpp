#include "Document/Document.h"

namespace app {

bool Document::Read(const std::optional<zvcore::UTF16String>& held, zvcore::UTF16String& value)
{
    if (!held)
        return false;
    value = *held;
    return true;
}

bool Document::GetTrackNumber(unsigned int& value) const
{
    if (!trackNumber_)
        return false;
    value = *trackNumber_;
    return true;
}

} // namespace app
