/*
 * Builds the three driver objects and opens or closes them together through the program-wide
 * instance.
 */
#include "CanDrivers.h"

#include "CanKvaser.h"
#include "CanSocketCan.h"
#include "CanVector.h"

CCanDrivers::CCanDrivers()
    : vector(std::make_unique<CCanVectorDriver>()), kvaser(std::make_unique<CCanKvaserDriver>()),
      socketCan(std::make_unique<CCanSocketCanDriver>())
{
}

int OpenCanDrivers()
{
    CCanDrivers& drivers = CanDrivers();
    return OpenCanDrivers(drivers.vector.get(), *drivers.kvaser, CanList(), drivers.socketCan.get());
}

// Only vector and socketCan are checked for null; the constructor always creates kvaser.
void CloseCanDrivers()
{
    CCanDrivers& drivers = CanDrivers();
    if (drivers.vector)
        drivers.vector->Close();
    drivers.kvaser->Close();
    if (drivers.socketCan)
        drivers.socketCan->Close();
}
