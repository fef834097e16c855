#pragma once

#include "CanList.h"
#include "ProgramWide.h"

#include <memory>

// The driver objects of the program; each fills the channel list when opened.
struct CCanDrivers {
    CCanDrivers();

    std::unique_ptr<ICanDriver> vector;
    std::unique_ptr<ICanDriver> kvaser;
    std::unique_ptr<ICanDriver> socketCan;
};

inline CCanDrivers& CanDrivers() { return ProgramWide<CCanDrivers>::Get(); }

// Opens the program's drivers into the program's channel list (once, at start-up).
int OpenCanDrivers();
// Closes the drivers and unloads their libraries (at exit); their channels stay in the list.
void CloseCanDrivers();
