/*
 * Follows the ticked device and refreshes the grid only when Receive returns 1.
 */
#include "LiveFeed.h"

#include "ZelDevices.h"
#include "ZelGridSignals.h"

void CLiveFeed::Tick(CZelDevice& device)
{
    m_live.Follow(&device);
    if (device.Receive() == 1)
        m_grid.RefreshValues();
}
