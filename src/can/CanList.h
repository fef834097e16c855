#pragma once

#include "CanChannel.h"
#include "ErrorText.h"
#include "Platform.h"
#include "ProgramWide.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One row of the bit-rate table: the name a device file stores, the rate and the
// predefined bit-rate code that a channel keeps.
struct CanBaudrate {
    const char* name;
    uint32_t bitsPerSecond;
    int32_t code;
};

// The nine known bit rates.
const std::vector<CanBaudrate>& CanBaudrateTable();
// The six rates the device grid offers, in its order.
const std::vector<const char*>& CanGridBaudrateNames();

// Bits per second for a table name (exact comparison); 0 for anything else.
uint32_t BaudrateFromName(const char* name);
// The table name of a rate; "not found" for any other value.
const char* BaudrateName(uint32_t bitsPerSecond);
// The code of a table rate; false for any other value.
bool BaudrateCodeOf(uint32_t bitsPerSecond, int32_t* code);

// A vendor library that could not be loaded, as is usual where that vendor's driver is not
// installed: told in the report log and the interface list, and in a box only when one of the
// vendor's channels is needed.
struct CanAbsentLibrary {
    std::string channelPrefix; // the names of the vendor's channels begin with it
    std::string line;          // "Vector XL library not installed"
    std::string reason;        // the loader's words
    std::string title;         // of the box
    std::string message;       // what the box says
};

// One channel in the list under its name; owns the channel.
class CanListEntry : public CErrorText {
public:
    explicit CanListEntry(std::unique_ptr<CCanChannel> channel);

    const char* Name() const { return m_name; }
    CCanChannel* Channel() const { return m_channel.get(); }
    bool Selected() const { return m_selected != 0; }
    void SetSelected() { m_selected = 1; }

private:
    char m_name[CCanChannel::kNameSize] = {};
    uint8_t m_selected = 1;
    std::unique_ptr<CCanChannel> m_channel;
};

// Every usable channel of every driver, sorted by name (case-insensitive).
class CCanList : public CErrorText {
public:
    int Add(std::unique_ptr<CCanChannel> channel, const CanChannelInfo& info);
    int Count() const { return static_cast<int>(m_entries.size()); }
    // The channel, or none with "CAN Channel <name> Is Not Available" in the error text, and the
    // absent library's message when the name is one of its vendor's.
    CCanChannel* FindChannel(const char* name);
    // 1-based position of the first entry with that name; 0 if none.
    int IndexOfName(const char* name) const;
    int NameAt(int index, std::string* name) const;
    int SetSelected(int index, int flag);
    int ChannelNamesText(std::string* text) const;
    int BaudrateNamesText(std::string* text) const;
    // The channels with their details, then a line for each absent library.
    int FillInterfaceList(ITreeSink* tree, TreeItem parent) const;
    // Drops every entry and with it every channel, and forgets the absent libraries.
    void Clear()
    {
        m_entries.clear();
        m_absent.clear();
    }

    // Remembers a library a driver could not load (once per vendor).
    void AddAbsentLibrary(const CanAbsentLibrary& absent);
    // The absent library whose vendor names such a channel; none when the channel's library loaded.
    const CanAbsentLibrary* AbsentLibraryFor(const std::string& channelName) const;

private:
    const CanListEntry* EntryAt(int index) const;
    void Sort();

    std::vector<std::unique_ptr<CanListEntry>> m_entries;
    std::vector<CanAbsentLibrary> m_absent;
};

inline CCanList& CanList() { return ProgramWide<CCanList>::Get(); }

// A vendor driver as the start-up sees it: opened once, closed at exit.
class ICanDriver : public CErrorText {
public:
    virtual ~ICanDriver() = default;
    virtual int Open(CCanList& list) = 0;
    virtual int Close() = 0;
    // After an Open that failed because the library could not be loaded: what to tell of it.
    virtual std::optional<CanAbsentLibrary> AbsentLibrary() const { return std::nullopt; }
};

// Opens the Vector driver (when given), the Kvaser driver and the SocketCAN driver (when
// given). A vendor library that is not installed goes to the report log and the list; any other
// failing vendor driver is shown in a message box. Returns the Kvaser driver's result.
int OpenCanDrivers(ICanDriver* vector, ICanDriver& kvaser, CCanList& list = CanList(),
                   ICanDriver* socketCan = nullptr);
