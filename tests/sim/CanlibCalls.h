#pragma once

#include "SimLibrary.h"

#include <cstddef>

// The stand-in CANlib's entry points as a test calls them directly.
struct CanlibCalls {
    explicit CanlibCalls(CSimLibrary& library)
        : openChannel(library.Entry<int (*)(int, int)>("canOpenChannel")),
          setBusParams(library.Entry<int (*)(int, long, unsigned, unsigned, unsigned, unsigned, unsigned)>(
              "canSetBusParams")),
          getBusParams(library.Entry<int (*)(int, long*, unsigned*, unsigned*, unsigned*, unsigned*, unsigned*)>(
              "canGetBusParams")),
          busOn(library.Entry<int (*)(int)>("canBusOn")),
          close(library.Entry<int (*)(int)>("canClose")),
          write(library.Entry<int (*)(int, long, void*, unsigned, unsigned)>("canWrite")),
          read(library.Entry<int (*)(int, long*, void*, unsigned*, unsigned*, unsigned long*)>("canRead")),
          readSyncSpecific(library.Entry<int (*)(int, long, unsigned long)>("canReadSyncSpecific")),
          readSpecificSkip(library.Entry<int (*)(int, long, void*, unsigned*, unsigned*, unsigned long*)>(
              "canReadSpecificSkip")),
          ioCtl(library.Entry<int (*)(int, unsigned, void*, unsigned)>("canIoCtl"))
    {
    }

    // Opens a channel at 500 kBaud and goes bus-on; returns the handle.
    int OpenOnBus(int channel) const
    {
        // The checks are non-fatal, so the handle is returned even when a step failed, and the
        // test goes on with it.
        const int handle = openChannel(channel, 8);
        EXPECT_GE(handle, 0);
        EXPECT_EQ(setBusParams(handle, -2, 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(busOn(handle), 0);
        return handle;
    }

    int (*openChannel)(int, int);
    int (*setBusParams)(int, long, unsigned, unsigned, unsigned, unsigned, unsigned);
    int (*getBusParams)(int, long*, unsigned*, unsigned*, unsigned*, unsigned*, unsigned*);
    int (*busOn)(int);
    int (*close)(int);
    int (*write)(int, long, void*, unsigned, unsigned);
    int (*read)(int, long*, void*, unsigned*, unsigned*, unsigned long*);
    int (*readSyncSpecific)(int, long, unsigned long);
    int (*readSpecificSkip)(int, long, void*, unsigned*, unsigned*, unsigned long*);
    int (*ioCtl)(int, unsigned, void*, unsigned);
};
