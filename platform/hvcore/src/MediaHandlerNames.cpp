/*
 * Keeps one table of handler GUIDs and names behind a mutex and searches it in both directions.
 * The setter replaces the table as a whole, and lookups scan it in order, so the first entry wins
 * when an id or name occurs twice.
 */
#include "hvcore/utility/MediaHandlerNames.h"

#include <mutex>

#include "zvcore/utility/Guid.h"

namespace hvcore::utility {

namespace {

struct Table {
    std::mutex mutex;
    std::vector<std::pair<zvcore::utility::Guid, zvcore::UTF16String>> handlers;
};

Table& TheTable()
{
    static Table table;
    return table;
}

} // namespace

void SetHumanReadableMediaHandlers(std::vector<std::pair<zvcore::UTF16String, zvcore::UTF16String>> handlers)
{
    std::vector<std::pair<zvcore::utility::Guid, zvcore::UTF16String>> parsed;
    for (const auto& [text, name] : handlers) {
        zvcore::utility::Guid id;
        // Pairs with unreadable GUID text or an empty name are skipped without notice. Parsing is
        // done before the lock, which then covers only the move.
        if (zvcore::utility::Guid::StringToGUID(text, id) && !name.empty())
            parsed.emplace_back(id, name);
    }
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    table.handlers = std::move(parsed);
}

bool TranslateToHumanReadableMediaHandler(const zvcore::UTF16String& handler, zvcore::UTF16String& name)
{
    zvcore::utility::Guid id;
    if (!zvcore::utility::Guid::StringToGUID(handler, id))
        return false;
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    for (const auto& entry : table.handlers)
        if (entry.first == id) {
            name = entry.second;
            return true;
        }
    return false;
}

bool TranslateFromHumanReadableMediaHandler(const zvcore::UTF16String& name, zvcore::UTF16String& handler)
{
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    for (const auto& entry : table.handlers)
        if (entry.second == name) {
            // The text is made anew from the parsed GUID, so its spelling may differ from what the
            // setter received.
            handler = entry.first.AsString();
            return true;
        }
    return false;
}

} // namespace hvcore::utility
