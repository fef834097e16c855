/*
 * Builds the shared grid fixture. One user device is added and selected as number 1, and the three
 * default column setups are defined. Grid notifications are recorded as code and argument pairs.
 */
#include "GridTestSupport.h"

#include "ZelGridBase.h"

CGridFixture::CGridFixture() : m_optionsScope(options)
{
    configuration.Add(nullptr, CZelDevice::kUserKind);
    configuration.Select(1);
    DefineSignalsSetup(signalsSetup);
    DefineCanIdSetup(canIdSetup);
    DefineTaskListSetup(taskListSetup);
}

CZelSignal& CGridFixture::AddSignal(const std::string& name, uint32_t canId, uint16_t offset)
{
    CZelSignals& list = Device().Signals();
    CZelSignal& signal = *list.GetAt(list.Add());
    signal.SetName(name);
    signal.SetDataLength(16);
    signal.SetCanId(canId);
    signal.SetCanOffset(offset);
    signal.SetOn(1);
    return signal;
}

int CGridFixture::PositionOf(const CGridColumnSetup& setup, uint32_t id)
{
    const int number = setup.Find(id);
    // Find returns a 1-based number, or 0 when the id is absent, which gives -1 here. Otherwise
    // the stored position of that column is returned.
    return number > 0 ? setup.Column(number - 1).position : -1;
}

CNotifications::CNotifications(QObject* grid)
{
    // The cast requires grid to be a CGridModel, and every Notify is appended to received in the
    // order sent.
    QObject::connect(static_cast<CGridModel*>(grid), &CGridModel::Notify, grid,
                     [this](int code, int argument) { received.emplace_back(code, argument); });
}
