/*
 * Keeps the column records of a grid and stores the width and shown flag of each record as Item
 * keys in an options-file section named after the grid. The Define functions name the grid and add
 * its columns. That must happen before LoadColumns, which reads only as many items as there are
 * columns. Lookups and setters reach shown columns only, and use 1-based numbers where 0 means
 * none. A loaded item is applied only when ItemFault finds nothing wrong with it.
 */
#include "GridTools.h"

#include "FileTools.h"
#include "PrivateProfile.h"
#include "ReportFile.h"
#include "TextFormat.h"
#include "Utf8Text.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t kItemBufferSize = 100;
// The four fields are id, width, shown and label, so an item with fewer than three commas is
// unusable.
constexpr std::size_t kItemTokens = 4;

// Keeps at most kLabelWidth - 1 bytes, cut only between UTF-8 characters.
std::string Label(std::string_view text)
{
    return std::string(Utf8Prefix(text, GridColumnInfo::kLabelWidth - 1));
}

// "7, 50, 1, On" gives "7", " 50", " 1" and " On". A comma inside a label yields further tokens
// that nothing reads, and an empty value gives one empty token.
std::vector<std::string> SplitAtCommas(const std::string& value)
{
    std::vector<std::string> tokens;
    std::size_t start = 0;
    for (std::size_t comma = value.find(','); comma != std::string::npos; comma = value.find(',', start)) {
        tokens.push_back(value.substr(start, comma - start));
        start = comma + 1;
    }
    tokens.push_back(value.substr(start));
    return tokens;
}

// Reads the leading digits and ignores what follows; it is called only on tokens that WholeNumber
// has accepted.
long Number(const std::string& token)
{
    return std::strtol(token.c_str(), nullptr, 10);
}

// A whole number with nothing but blanks around it.
bool WholeNumber(const std::string& token, long& number)
{
    const char* start = token.c_str();
    char* end = nullptr;
    // " 50 " passes, while "50x" and "" do not: end must have moved, and only blanks may follow
    // it.
    number = std::strtol(start, &end, 10);
    return end != start && std::string_view(end).find_first_not_of(" \t") == std::string_view::npos;
}

// Wider than any screen: no width a user set.
constexpr long kMaxColumnWidth = 10000;

} // namespace

void CGridColumnSetup::SetGridName(std::string_view name)
{
    m_gridName = std::string(Utf8Prefix(name, kNameWidth - 1));
}

// A data column takes the next free record, or gives -1 when all kMaxColumns are taken; a row
// heading takes the heading record. A width of 0 or less keeps the record's width, a locked record
// keeps its shown flag, and position starts as the record index.
int CGridColumnSetup::AddColumn(int kind, uint32_t id, std::string_view label, int width, bool readOnly)
{
    int index = 0;
    if (kind == kDataColumn) {
        if (m_count >= kMaxColumns)
            return -1;
        index = static_cast<int>(m_count++);
    } else if (kind == kRowHeading) {
        index = kHeadingRecord;
    }
    GridColumnInfo& column = m_records[static_cast<std::size_t>(index)];
    if (width > 0)
        column.width = width;
    column.label = Label(label);
    column.id = id;
    column.readOnly = readOnly ? 1 : 0;
    if (column.locked == 0)
        column.shown = 1;
    column.position = index;
    return 0;
}

GridColumnInfo* CGridColumnSetup::FindShown(uint32_t id)
{
    // Find counts from 1, so number - 1 is the record; a hidden column yields null, so no setter
    // reaches it.
    const int number = Find(id);
    return number > 0 ? &m_records[static_cast<std::size_t>(number - 1)] : nullptr;
}

void CGridColumnSetup::SetWidth(uint32_t id, int width)
{
    if (GridColumnInfo* column = FindShown(id); column != nullptr && width > 0)
        column->width = width;
}

void CGridColumnSetup::SetLabel(uint32_t id, std::string_view label)
{
    if (GridColumnInfo* column = FindShown(id))
        column->label = Label(label);
}

void CGridColumnSetup::SetShown(uint32_t id, bool shown)
{
    // A locked column keeps its shown state whatever is asked.
    if (GridColumnInfo* column = FindShown(id); column != nullptr && column->locked == 0)
        column->shown = shown ? 1 : 0;
}

void CGridColumnSetup::SetPosition(uint32_t id, int position)
{
    if (GridColumnInfo* column = FindShown(id))
        column->position = position;
}

void CGridColumnSetup::SetReadOnly(uint32_t id, bool readOnly)
{
    if (GridColumnInfo* column = FindShown(id))
        column->readOnly = readOnly ? 1 : 0;
}

void CGridColumnSetup::SetLocked(uint32_t id, bool locked)
{
    if (GridColumnInfo* column = FindShown(id))
        column->locked = locked ? 1 : 0;
}

int CGridColumnSetup::Find(uint32_t id) const
{
    // Searches only the data records below m_count and skips hidden ones, so a hidden id is not
    // found.
    for (uint32_t n = 0; n < m_count; ++n) {
        if (m_records[n].shown != 0 && m_records[n].id == id)
            return static_cast<int>(n + 1);
    }
    return 0;
}

int CGridColumnSetup::FindByPosition(int position) const
{
    for (uint32_t n = 0; n < m_count; ++n) {
        if (m_records[n].shown != 0 && m_records[n].position == position)
            return static_cast<int>(n + 1);
    }
    return 0;
}

int CGridColumnSetup::FindByLabel(std::string_view label) const
{
    // An empty label is reported rather than searched for.
    if (label.empty())
        return ZEL_REPORT(-1, "Grid column without a label");
    for (uint32_t n = 0; n < m_count; ++n) {
        if (m_records[n].shown != 0 && m_records[n].label == label)
            return static_cast<int>(n + 1);
    }
    return 0;
}

uint32_t CGridColumnSetup::IdAt(int position) const
{
    const int number = FindByPosition(position);
    return number > 0 ? m_records[static_cast<std::size_t>(number - 1)].id : 0;
}

GridColumnInfo& CGridColumnSetup::Column(int index)
{
    // An index outside the data records falls back to the heading record, so the returned
    // reference always names a record.
    const bool inside = index >= 0 && static_cast<uint32_t>(index) < m_count;
    return m_records[static_cast<std::size_t>(inside ? index : kHeadingRecord)];
}

const GridColumnInfo& CGridColumnSetup::Column(int index) const
{
    return const_cast<CGridColumnSetup*>(this)->Column(index);
}

uint32_t CGridColumnSetup::Renumber()
{
    m_shownCount = 0;
    // Numbers the shown columns 0, 1, ... in record order, and hidden ones keep their old
    // position: shown, hidden, shown gives 0, the old position, then 1, and returns 2.
    for (uint32_t n = 0; n < m_count; ++n) {
        if (m_records[n].shown != 0)
            m_records[n].position = static_cast<int32_t>(m_shownCount++);
    }
    return m_shownCount;
}

void CGridColumnSetup::CopyFrom(const CGridColumnSetup& other)
{
    if (&other == this)
        return;
    // The grid name stays this setup's own.
    m_records = other.m_records;
    m_shownCount = other.m_shownCount;
    m_count = other.m_count;
}

int CGridColumnSetup::WriteSetup(CPrivateProfile& profile) const
{
    if (m_gridName.empty())
        return ZEL_REPORT(-3, "Grid setup without a name");
    for (uint32_t n = 0; n < m_count; ++n) {
        const GridColumnInfo& column = m_records[n];
        // Item numbers start at 1; a column with id 5, width 120, shown and labelled Unit is
        // written as "5, 120, 1, Unit".
        profile.WriteString(m_gridName, Format("Item-%u", n + 1),
                            Format("%u, %d, %d, %s", column.id, column.width, column.shown, column.label.c_str()));
    }
    return 0;
}

int CGridColumnSetup::SaveColumns(const std::string& path) const
{
    if (path.empty())
        return ZEL_REPORT(-1, "Grid setup: Path Not Set");
    if (m_gridName.empty())
        return ZEL_REPORT(-3, "Grid setup without a name");
    CPrivateProfile profile;
    // The file is read first so that its other sections and keys are written back along with the
    // grid's.
    if (!profile.Load(path))
        return ZEL_REPORT(-1, "Grid setup: Options File Not Read");
    // Its result is not looked at, because the name was already checked above.
    WriteSetup(profile);
    if (!profile.Save(path))
        return ZEL_REPORT(-1, "Grid setup: Options File Not Written");
    return 0;
}

int CGridColumnSetup::LoadColumns(const std::string& path)
{
    if (path.empty())
        return ZEL_REPORT(-1, "Grid setup: Path Not Set");
    // A missing file gives -2 and leaves every column as it was defined.
    if (!FileExists(path))
        return ZEL_REPORT(-2, "Grid setup: Options File Not Found");
    if (m_gridName.empty())
        return ZEL_REPORT(-3, "Grid setup without a name");
    CPrivateProfile profile;
    if (!profile.Load(path))
        return ZEL_REPORT(-2, "Grid setup: Options File Not Read");
    for (uint32_t n = 1; n <= m_count; ++n) {
        const std::string value = profile.GetString(m_gridName, Format("Item-%u", n), "", kItemBufferSize);
        if (!value.empty())
            ApplyItem(value);
    }
    return 0;
}

std::string CGridColumnSetup::ItemFault(const std::string& value) const
{
    const std::vector<std::string> tokens = SplitAtCommas(value);
    long id = 0;
    long width = 0;
    long shown = 0;
    if (tokens.size() < kItemTokens)
        return "too few fields";
    // The id must name a shown column of this grid; a hidden one counts as none.
    if (!WholeNumber(tokens[0], id) || id < 0 || Find(static_cast<uint32_t>(id)) == 0)
        return "no column of this grid";
    // Widths from 1 to 10000 pass; "7, 0, 1, On" gives "no usable width".
    if (!WholeNumber(tokens[1], width) || width <= 0 || width > kMaxColumnWidth)
        return "no usable width";
    if (!WholeNumber(tokens[2], shown) || (shown != 0 && shown != 1))
        return "shown is neither 0 nor 1";
    return {};
}

std::vector<std::string> CGridColumnSetup::FaultyItems(const CPrivateProfile& profile) const
{
    std::vector<std::string> faults;
    for (uint32_t n = 1; n <= m_count; ++n) {
        const std::string value = profile.GetString(m_gridName, Format("Item-%u", n), "", kItemBufferSize);
        // Each faulty item becomes a line such as "[GRID_SIGNALS] Item-2=9, 50, 1, Name is not
        // used (no column of this grid)", and missing items give no line.
        if (const std::string fault = value.empty() ? std::string() : ItemFault(value); !fault.empty())
            faults.push_back(Format("[%s] Item-%u=%s is not used (%s)", m_gridName.c_str(), n, value.c_str(),
                                    fault.c_str()));
    }
    return faults;
}

void CGridColumnSetup::ApplyItem(const std::string& value)
{
    const std::vector<std::string> tokens = SplitAtCommas(value);
    // An item with any fault changes nothing, so a partly good item is never partly applied.
    if (!ItemFault(value).empty())
        return;
    // Only width and shown are taken; the stored label is never applied.
    const auto id = static_cast<uint32_t>(Number(tokens[0]));
    SetWidth(id, static_cast<int>(Number(tokens[1])));
    SetShown(id, Number(tokens[2]) != 0);
}

void DefineSignalsSetup(CGridColumnSetup& setup)
{
    using namespace SignalColumn;
    struct Definition {
        uint32_t id;
        const char* label;
        int width;
        bool readOnly;
    };
    static constexpr Definition kColumns[] = {
        {kOn, "On", 50, false},          {kName, "Name", 120, true},         {kDesc, "Desc-", 150, false},
        {kUnit, "Unit", 80, true},       {kRange, "Range From..To", 120, true}, {kBitlength, "Bitlength", 80, true},
        {kComment, "Comment", 150, false}, {kCanId, "Can-ID", 120, false},   {kCanOffset, "Can-Offset", 120, false},
        {kResult, "Result", 120, true},  {kState, "State", 100, true},       {kMin, "Min", 100, true},
        {kMax, "Max", 100, true},        {kAdress, "Adress", 100, true},
    };
    setup.SetGridName("GRID_SIGNALS");
    // The row heading gets id 1 and width 0, so it keeps its record's width.
    setup.AddColumn(CGridColumnSetup::kRowHeading, 1, "Channel", 0, true);
    for (const Definition& column : kColumns)
        setup.AddColumn(CGridColumnSetup::kDataColumn, column.id, column.label, column.width, column.readOnly);
    // Locked after being added, so each of these starts shown and stays shown whatever the options
    // file says.
    for (uint32_t id : {kOn, kName, kCanId, kCanOffset})
        setup.SetLocked(id, true);
}

void DefineCanIdSetup(CGridColumnSetup& setup)
{
    using namespace CanIdColumn;
    setup.SetGridName("GRID_CANID");
    setup.AddColumn(CGridColumnSetup::kRowHeading, 1, "ID", 0, true);
    setup.AddColumn(CGridColumnSetup::kDataColumn, kId, "ID", 80, true);
    setup.AddColumn(CGridColumnSetup::kDataColumn, kBytes, "Bytes", 80, true);
    // Wide enough for the whole occupancy picture in the grid font.
    setup.AddColumn(CGridColumnSetup::kDataColumn, kData, "Data", 760, true);
}

void DefineTaskListSetup(CGridColumnSetup& setup)
{
    using namespace TaskColumn;
    const std::pair<uint32_t, const char*> columns[] = {
        {kWordIndex, "Word-Index"}, {kDataBytes, "Data-Bytes"}, {kAdress, "Adress"},
        {kMode, "Mode"},            {kCanIndex, "Can-Index"},   {kCanId, "CAN-ID"},
        {kCanOffset, "CAN-Offset"}, {kCanTransmit, "CAN-Transmit"},
    };
    setup.SetGridName("GRID_TASKLIST");
    setup.AddColumn(CGridColumnSetup::kRowHeading, 1, "Task", 0, true);
    for (const auto& [id, label] : columns) {
        // Adress and Mode get a width of 80 and every other column 100; all of them are read-only.
        const bool narrow = id == kAdress || id == kMode;
        setup.AddColumn(CGridColumnSetup::kDataColumn, id, label, narrow ? 80 : 100, true);
    }
}
