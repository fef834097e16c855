#include "SimWorld.h"

bool LoadDemoContent(SimPersisted*, uint32_t*)
{
    return false;
}
