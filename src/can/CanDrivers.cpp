#include "CanDrivers.h"

#include "CanKvaser.h"

CCanDrivers::CCanDrivers() : kvaser(std::make_unique<CCanKvaserDriver>()) {}

int OpenCanDrivers()
{
    CCanDrivers& drivers = CanDrivers();
    return OpenCanDrivers(drivers.vector.get(), *drivers.kvaser, CanList());
}

void CloseCanDrivers()
{
    CCanDrivers& drivers = CanDrivers();
    if (drivers.vector)
        drivers.vector->Close();
    drivers.kvaser->Close();
}
