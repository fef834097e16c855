#pragma once

#include "ProgIniFile.h"

#include <array>
#include <vector>
#include <cstdint>
#include <string>
#include <string_view>

// One column of a grid: what it shows under which heading, where and how wide.
struct GridColumnInfo {
    static constexpr std::size_t kLabelWidth = 20;

    std::string label;  // at most kLabelWidth - 1 bytes
    uint8_t shown = 0;
    uint8_t readOnly = 1;
    int32_t position = 0; // among the shown columns, from 0; the row-heading record has 100
    int32_t width = 50;
    uint32_t id = 0;      // 0: none
    uint8_t locked = 0;   // the shown flag cannot be changed
};

// The columns of one grid. Grids look their columns up by id, so what a cell shows never
// depends on the order or visibility the user chose. Saved in its own section of the options file.
class CGridColumnSetup : public IGridSetupWriter {
public:
    static constexpr int kMaxColumns = 100;
    static constexpr int kHeadingRecord = 100;
    static constexpr std::size_t kNameWidth = 20;
    enum Kind { kDataColumn = 0, kRowHeading = 1 };

    void SetGridName(std::string_view name);
    const std::string& GridName() const { return m_gridName; }
    uint32_t Count() const { return m_count; }
    uint32_t ShownCount() const { return m_shownCount; }

    // 0, or -1 when all data columns are defined already.
    int AddColumn(int kind, uint32_t id, std::string_view label, int width, bool readOnly);

    // By id; only shown columns are found.
    void SetWidth(uint32_t id, int width);
    void SetLabel(uint32_t id, std::string_view label);
    void SetShown(uint32_t id, bool shown);
    void SetPosition(uint32_t id, int position);
    void SetReadOnly(uint32_t id, bool readOnly);
    void SetLocked(uint32_t id, bool locked);
    // 1-based record number of the shown column with that id, 0 when there is none.
    int Find(uint32_t id) const;

    // 1-based record number of the shown column at that position, 0 when there is none.
    int FindByPosition(int position) const;
    // 1-based record number of the shown column with exactly that label; 0 none, -1 empty label.
    int FindByLabel(std::string_view label) const;
    // Id of the shown column at that position, 0 when there is none.
    uint32_t IdAt(int position) const;

    // A data record; an index outside 0..Count-1 gives the row-heading record.
    GridColumnInfo& Column(int index);
    const GridColumnInfo& Column(int index) const;
    GridColumnInfo& Heading() { return m_records[kHeadingRecord]; }
    const GridColumnInfo& Heading() const { return m_records[kHeadingRecord]; }

    // Positions 0, 1, ... for the shown data columns in record order; the shown count.
    uint32_t Renumber();
    void CopyFrom(const CGridColumnSetup& other);

    // 0, -1 without a path, -3 without a grid name.
    int SaveColumns(const std::string& path) const;
    // 0, -1 without a path, -2 for a missing file, -3 without a grid name. Restores the widths
    // and shown flags of the columns; labels always come from the program.
    int LoadColumns(const std::string& path);
    int WriteSetup(CPrivateProfile& profile) const override;
    // The items of this grid's section in the options file that are not taken, each named with
    // its value and the reason; an item not taken leaves its column as the program defines it.
    std::vector<std::string> FaultyItems(const CPrivateProfile& profile) const;

private:
    // Why an item is not taken, empty when it is: it names a column of this grid, a positive
    // width and 0 or 1 for shown.
    std::string ItemFault(const std::string& value) const;
    GridColumnInfo* FindShown(uint32_t id);
    void ApplyItem(const std::string& value);

    std::array<GridColumnInfo, kHeadingRecord + 1> m_records{};
    uint32_t m_shownCount = 0;
    uint32_t m_count = 0;
    std::string m_gridName;
};

// Column ids of the three grids the program defines.
namespace SignalColumn {
enum : uint32_t {
    kOn = 1, kName, kDesc, kCanId, kCanOffset, kUnit, kResult, kRange, kBitlength, kComment, kState, kMin, kMax, kAdress
};
}
namespace CanIdColumn {
enum : uint32_t { kId = 1, kBytes, kData };
}
namespace TaskColumn {
enum : uint32_t { kWordIndex = 1, kDataBytes, kAdress, kCanIndex, kCanId, kCanOffset, kCanTransmit, kMode };
}

// The program's default setups, before the user's widths and choices are restored.
void DefineSignalsSetup(CGridColumnSetup& setup);
void DefineCanIdSetup(CGridColumnSetup& setup);
void DefineTaskListSetup(CGridColumnSetup& setup);
