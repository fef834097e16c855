#include "CanDrivers.h"

#include "CanKvaser.h"
#include "CanVector.h"

CCanDrivers::CCanDrivers()
    : vector(std::make_unique<CCanVectorDriver>()), kvaser(std::make_unique<CCanKvaserDriver>())
{
}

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
