/*
 * Lists one folder through a directory browse node and prints it as a tab-separated table. The
 * node reports its end through a callback, so the main thread's queue is run until that callback
 * sets a flag or the time bound passes. Columns and children are read only after the flag is set,
 * so a listing that failed or was cut short prints no partial table.
 */
#include "HostBrowse.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include <boost/make_shared.hpp>

#include "Browse/DirectoryBrowseProvider.h"
#include "Localization/LocString.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace hvhost {

namespace {
// A listing of a huge folder on a slow share takes long; one that takes longer has hung.
constexpr std::chrono::minutes kListingBound{30};
} // namespace

bool BrowseFolder(const std::string& path, zvcore::UTF16OutputStream& out)
{
    const zvcore::filesupport::Dir dir(zvcore::UTF8to16(path));
    if (!dir.Exists()) {
        std::fprintf(stderr, "hvhost: \"%s\" is no folder to browse\n", path.c_str());
        return false;
    }
    // The intrusive pointer keeps the node alive through the wait and through the printing, which
    // reads the children from it.
    const boost::intrusive_ptr<app::DirectoryBrowseProvider> node(new app::DirectoryBrowseProvider(dir, false));
    node->SetAlsoGatherChildrenThatDontAllowChildren(true);
    bool completed = false;
    if (!node->Process(boost::make_shared<app::BaseBrowseProvider::CompletionCallback>(
                           [&completed](app::BaseBrowseProvider::Ptr, unsigned int) { completed = true; }),
                       {}, {})) {
        std::fprintf(stderr, "hvhost: the listing of \"%s\" did not start\n", path.c_str());
        return false;
    }
    // The wait ends either with the flag set or with the bound passed, so the flag is tested again
    // below to tell the two apart.
    zvcore::threads::MainThreadQueue::Get().RunUntil([&completed] { return completed; }, kListingBound);
    if (!completed) {
        node->AbortProcessing();
        std::fprintf(stderr, "hvhost: the listing of \"%s\" did not complete\n", path.c_str());
        return false;
    }

    std::vector<app::BaseBrowseProvider::ColumnDefinition> columns;
    zvcore::UTF16String setName;
    node->GetColumnDefinitions(columns, setName);
    for (size_t column = 0; column < columns.size(); ++column)
        out << (column ? u"\t" : u"") << app::GetLocString(columns[column].title.c_str());
    out << u"\n";
    for (unsigned int i = 0; i < node->GetChildrenCount(); ++i) {
        const app::BaseBrowseProvider::Ptr child = node->GetChildAt(i);
        for (unsigned int column = 0; column < columns.size(); ++column) {
            out << (column ? u"\t" : u"") << child->GetDisplayTextAt(column);
            // The slash goes in before the next tab, so a folder "Takes" prints as "Takes/" and
            // the number of columns stays the same.
            if (column == 0 && child->GetAllowsChildren())
                out << u"/";
        }
        out << u"\n";
    }
    out.Flush();
    return true;
}

} // namespace hvhost
