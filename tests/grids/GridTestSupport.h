#pragma once

#include "CcpSettings.h"
#include "GridTools.h"
#include "ProgIniFile.h"
#include "TestPlatform.h"
#include "ZelDevices.h"

#include <QAbstractItemModel>

#include <utility>
#include <vector>

// A user configuration with one selected device, fresh options and the three default column
// setups, for one test; the grids under test are made on the configuration.
class CGridFixture {
public:
    CGridFixture();

    CZelDevice& Device() { return *configuration.GetAt(1); }
    // Appends a switched-on 16-bit signal.
    CZelSignal& AddSignal(const std::string& name, uint32_t canId = 100, uint16_t offset = 0);
    CZelSignal& SignalAt(int row) { return *Device().Signals().GetAt(static_cast<uint32_t>(row) + 1); }

    // The grid position of a column id in a setup; -1 when it is not shown.
    static int PositionOf(const CGridColumnSetup& setup, uint32_t id);

    CTestPlatform platform;
    CProgIniFile options;
    CZelDevices configuration;
    CCcpSettings& ccp = configuration.Ccp();
    CGridColumnSetup signalsSetup;
    CGridColumnSetup canIdSetup;
    CGridColumnSetup taskListSetup;

private:
    ProgramWide<CProgIniFile>::Scope m_optionsScope;
};

// Every view notification a grid sends.
class CNotifications {
public:
    explicit CNotifications(QObject* grid);
    std::vector<std::pair<int, int>> received;
};
