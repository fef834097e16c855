/*
 * Keeps every usable CAN channel in one list sorted by name without regard to case, and maps the
 * named bit rates to rates and codes. Drivers hand channels in through Add, which sorts the whole
 * list again after each insertion; callers then find them by name (FindChannel, IndexOfName) or by
 * 1-based position (NameAt, SetSelected). Beside the entries the list keeps the vendor libraries
 * that failed to load, one per channel-name prefix, so a lookup of such a channel and the
 * interface tree can tell of them. OpenCanDrivers opens the vendor drivers in a fixed order
 * against the same list.
 */
#include "CanList.h"

#include "ReportFile.h"
#include "TextFormat.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// A name compared as the list compares it: at most this many characters.
constexpr std::size_t kCompareLength = CCanChannel::kNameSize;
// Entries hold at most kNameSize - 1 characters before their terminator, so IndexOfName compares
// only those; a longer name asked for matches an entry holding its first kNameSize - 1 characters.
constexpr std::size_t kIndexCompareLength = CCanChannel::kNameSize - 1;

// The first character that differs after lowering decides, and equal names are not less. Example:
// "can" against "can0" differs at index 3, where 0 < '0', so the shorter name sorts first; "KV_1"
// against "kv_2" is less because '1' < '2'.
bool NameLessNoCase(const char* left, const char* right)
{
    for (std::size_t i = 0; i < kCompareLength; ++i) {
        // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative
        // values, which it does not accept.
        const int l = std::tolower(static_cast<unsigned char>(left[i]));
        const int r = std::tolower(static_cast<unsigned char>(right[i]));
        if (l != r)
            return l < r;
        // Both characters are equal here, so a zero means both names ended together and are equal.
        if (l == 0)
            return false;
    }
    return false;
}

} // namespace

// Built once on first use and shared by every lookup below, which all take the first matching row.
const std::vector<CanBaudrate>& CanBaudrateTable()
{
    static const std::vector<CanBaudrate> table = {
        {"1MBaud", 1000000, -1},  {"500kBaud", 500000, -2}, {"250kBaud", 250000, -3},
        {"125kBaud", 125000, -4}, {"100kBaud", 100000, -5}, {"62kBaud", 62500, -6},
        {"50kBaud", 50000, -7},   {"83kBaud", 83333, -8},   {"10kBaud", 10000, -9},
    };
    return table;
}

// Six of the table's nine names, in the order the grid shows them; 250kBaud, 62kBaud and 83kBaud
// are not offered there.
const std::vector<const char*>& CanGridBaudrateNames()
{
    static const std::vector<const char*> names = {"1MBaud",   "500kBaud", "125kBaud",
                                                   "100kBaud", "50kBaud",  "10kBaud"};
    return names;
}

// Case-sensitive: "500kBaud" gives 500000, "500KBaud" gives 0, as does a null name.
uint32_t BaudrateFromName(const char* name)
{
    if (name == nullptr)
        return 0;
    for (const CanBaudrate& rate : CanBaudrateTable()) {
        if (std::strcmp(rate.name, name) == 0)
            return rate.bitsPerSecond;
    }
    return 0;
}

// Returns the table's own string; a rate such as 62000, close to but not equal to 62500, gives
// "not found".
const char* BaudrateName(uint32_t bitsPerSecond)
{
    for (const CanBaudrate& rate : CanBaudrateTable()) {
        if (rate.bitsPerSecond == bitsPerSecond)
            return rate.name;
    }
    return "not found";
}

// Example: 83333 stores -8 and gives true; for a rate not in the table *code is left unchanged.
bool BaudrateCodeOf(uint32_t bitsPerSecond, int32_t* code)
{
    for (const CanBaudrate& rate : CanBaudrateTable()) {
        if (rate.bitsPerSecond == bitsPerSecond) {
            *code = rate.code;
            return true;
        }
    }
    return false;
}

// The channel must not be null. The array starts zeroed and strncpy writes at most kNameSize - 1
// bytes, so the name stays terminated; longer names are cut.
CanListEntry::CanListEntry(std::unique_ptr<CCanChannel> channel) : m_channel(std::move(channel))
{
    std::strncpy(m_name, m_channel->Name(), sizeof m_name - 1);
}

int CCanList::Add(std::unique_ptr<CCanChannel> channel, const CanChannelInfo& info)
{
    // A null channel is refused before anything is stored.
    if (!channel)
        return -1;
    // The info is set while this function still holds the channel; after the move only the entry
    // owns it.
    channel->SetInfo(info);
    m_entries.push_back(std::make_unique<CanListEntry>(std::move(channel)));
    Sort();
    return 0;
}

void CCanList::Sort()
{
    // stable_sort keeps names equal apart from case in the order they were added, so the earlier
    // one is found first.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const auto& left, const auto& right) {
        return NameLessNoCase(left->Name(), right->Name());
    });
}

CCanChannel* CCanList::FindChannel(const char* name)
{
    // Cleared first so the error text holds only this lookup's failure.
    ClearError();
    const char* wanted = name != nullptr ? name : "";
    for (const auto& entry : m_entries) {
        // Case-sensitive, although the list is sorted without regard to case; the first match in
        // sorted order wins.
        if (std::strncmp(entry->Name(), wanted, kCompareLength) == 0)
            return entry->Channel();
    }
    // Picks the box text of a vendor whose library did not load when the name carries its prefix;
    // otherwise the generic hint.
    const CanAbsentLibrary* absent = AbsentLibraryFor(wanted);
    Append(Format("CAN Channel <%s> Is Not Available\n\n%s", wanted,
                  absent != nullptr ? absent->message.c_str() : "Please Check <CAN Interface List>"));
    return nullptr;
}

void CCanList::AddAbsentLibrary(const CanAbsentLibrary& absent)
{
    // A second failure with a prefix already covered is dropped, so each vendor is told once.
    if (AbsentLibraryFor(absent.channelPrefix) == nullptr)
        m_absent.push_back(absent);
}

const CanAbsentLibrary* CCanList::AbsentLibraryFor(const std::string& channelName) const
{
    for (const CanAbsentLibrary& absent : m_absent) {
        if (channelName.starts_with(absent.channelPrefix))
            return &absent;
    }
    return nullptr;
}

// A null name and a name not found both give 0; positions start at 1, so the first entry gives 1.
int CCanList::IndexOfName(const char* name) const
{
    if (name == nullptr)
        return 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (std::strncmp(m_entries[i]->Name(), name, kIndexCompareLength) == 0)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

const CanListEntry* CCanList::EntryAt(int index) const
{
    // Position 0, negative positions and positions past the end all give null.
    if (index < 1 || index > Count())
        return nullptr;
    return m_entries[static_cast<std::size_t>(index) - 1].get();
}

int CCanList::NameAt(int index, std::string* name) const
{
    const CanListEntry* entry = EntryAt(index);
    if (entry == nullptr)
        return -1;
    if (name != nullptr)
        *name = entry->Name();
    return 0;
}

// A zero flag changes nothing: entries start selected and this call never clears the mark; it
// still returns 0 for a valid index.
int CCanList::SetSelected(int index, int flag)
{
    if (EntryAt(index) == nullptr)
        return -1;
    if (flag != 0)
        m_entries[static_cast<std::size_t>(index) - 1]->SetSelected();
    return 0;
}

int CCanList::ChannelNamesText(std::string* text) const
{
    if (text == nullptr)
        return -1;
    text->clear();
    // Each name ends with a newline; an empty list leaves the text empty.
    for (const auto& entry : m_entries)
        *text += std::string(entry->Name()) + "\n";
    return 0;
}

int CCanList::BaudrateNamesText(std::string* text) const
{
    if (text == nullptr)
        return -1;
    text->clear();
    for (const char* name : CanGridBaudrateNames())
        *text += std::string(name) + "\n";
    return 0;
}

int CCanList::FillInterfaceList(ITreeSink* tree, TreeItem parent) const
{
    if (tree == nullptr || parent == kNoTreeItem)
        return ZEL_REPORT(-1, "Null-Pointer");
    // Every inserted item, channel row and detail row alike, gets this same tag built from the
    // parent's data.
    const uint32_t tag = TreeTag::Make(TreeTag::Branch(tree->Data(parent)), TreeTag::kEntry);
    for (const auto& entry : m_entries) {
        const TreeItem item = tree->Insert(parent, entry->Name(), tag);
        const CanChannelInfo& info = entry->Channel()->Info();
        tree->Insert(item, Format("Hardware Typ = %s", info.hardwareTypeName), tag);
        tree->Insert(item, Format("Card No. = %d", static_cast<int>(info.cardNumber)), tag);
        tree->Insert(item, Format("Channel No = %d", static_cast<int>(info.channelNumber)), tag);
        tree->Insert(item, Format("Serial No = %d", static_cast<int>(info.serialNumber)), tag);
    }
    // Absent libraries come after all channels, directly under the parent.
    for (const CanAbsentLibrary& absent : m_absent)
        tree->Insert(parent, absent.line, tag);
    return 0;
}

namespace {

void TellDriverError(const char* format, ICanDriver& driver)
{
    // The driver's text fills the %s of the given format.
    Platform().notices->Notice(NoticeLevel::Error, Format(format, driver.Take().c_str()));
}

// A library that is not installed is usual and told quietly; any other failure as an error notice.
int OpenVendorDriver(ICanDriver& driver, const char* failureFormat, CCanList& list)
{
    // A negative result is a failure; anything else is passed back untouched.
    const int result = driver.Open(list);
    if (result >= 0)
        return result;
    if (const std::optional<CanAbsentLibrary> absent = driver.AbsentLibrary()) {
        // An absent library is no error: the driver's text is cleared, the report gets code 0 and
        // the list remembers the vendor.
        driver.ClearError();
        ZEL_REPORT(0, absent->line + " - " + absent->reason);
        list.AddAbsentLibrary(*absent);
    } else {
        TellDriverError(failureFormat, driver);
    }
    // The failing result is returned in both cases, so the caller still sees the failure.
    return result;
}

} // namespace

int OpenCanDrivers(ICanDriver* vector, ICanDriver& kvaser, CCanList& list, ICanDriver* socketCan)
{
    // Order: Vector first, then Kvaser, then SocketCAN; only the Kvaser result reaches the caller.
    if (vector != nullptr)
        OpenVendorDriver(*vector, "Error Opening Vector CAN Driver!\n%s", list);
    const int result = OpenVendorDriver(kvaser, "Error Opening KVASER CAN Driver!\n%s", list);
    // SocketCAN lists the interfaces it finds; no interface is no error.
    if (socketCan != nullptr)
        socketCan->Open(list);
    return result;
}
