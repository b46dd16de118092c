/*
 * Keeps one table describing the file-system columns and answers questions about it by column
 * index. Callers either copy the whole table together with the name of the column set, or ask for
 * a single flag of one column through a shared, bounds-checked lookup. The table is built on first
 * use and not changed afterwards, so the functions need no lock and can be called in any order.
 */
#include "Browse/BrowserColumns.h"

#include "Constants/ModuleConstants.h"

namespace app {

namespace {

using ColumnDefinition = BaseBrowseProvider::ColumnDefinition;

// The table of the file-system columns. The column index is the row.
const std::vector<ColumnDefinition>& FilesystemColumns()
{
    // Directory nodes return their name as the text of column 0 and nothing for the others, so the
    // Name row has to stay first.
    static const std::vector<ColumnDefinition> columns{
        {"$$$/app/DrivesTopBrowseProvider/Name=Name", 200.0f, true, true, true},
        {"$$$/app/DrivesTopBrowseProvider/Duration=Duration", 100.0f, false, true, false},
        {"$$$/app/DrivesTopBrowseProvider/MediaType=Media Type", 70.0f, false, false, false},
        {"$$$/app/DrivesTopBrowseProvider/SampleRate=Sample Rate", 75.0f, false, true, false},
        {"$$$/app/DrivesTopBrowseProvider/Channels=Channels", 70.0f, false, true, false},
        {"$$$/app/DrivesTopBrowseProvider/BitDepth=Bit Depth", 75.0f, false, true, false},
        {"$$$/app/DrivesTopBrowseProvider/AudioSourceFormat=Audio Source Format", 225.0f, false, true, false},
        {"$$$/app/DrivesTopBrowseProvider/VideoSourceFormat=Video Source Format", 225.0f, false, true, false},
        {"$$$/app/DrivesTopBrowseProvider/FilePath=File Path", 220.0f, false, false, true},
    };
    return columns;
}

// Takes a pointer to the flag member, so one range check serves all three queries. With nine rows,
// column 8 reads the last row and column 9 yields false.
template <class Flag>
bool ColumnFlag(unsigned int column, Flag flag)
{
    const std::vector<ColumnDefinition>& columns = FilesystemColumns();
    return column < columns.size() && columns[column].*flag;
}

} // namespace

void GetFilesystemColumnDefinitions(std::vector<ColumnDefinition>& columns, zvcore::UTF16String& setName)
{
    // Both outputs are replaced, not appended to.
    setName = kMediaBrowserProvider_FilesystemColumns;
    columns = FilesystemColumns();
}

bool GetFilesystemColumnSortLeafVsNonLeafProvidersAt(unsigned int column)
{
    return ColumnFlag(column, &ColumnDefinition::sortLeafVsNonLeafProviders);
}

bool GetFilesystemColumnSortNumericsSmartlyAt(unsigned int column)
{
    return ColumnFlag(column, &ColumnDefinition::sortNumericsSmartly);
}

bool GetFilesystemColumnUsePathEllipsisTruncationAt(unsigned int column)
{
    return ColumnFlag(column, &ColumnDefinition::usePathEllipsisTruncation);
}

} // namespace app
