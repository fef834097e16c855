/*
 * Records changes to the user configuration as undo commands. An edit of one device is kept as its
 * records before and after; removed or added devices are kept as the very objects. Edit, AddDevice
 * and RemoveDevices push these onto the stack, and push runs each command's redo at once, so the
 * first redo performs the change itself. Both commands reach the configuration and the two signals
 * through the owner. The owner's m_depth makes edits started inside a running change join that
 * change instead of pushing commands of their own.
 */
#include "ConfigUndo.h"

#include "ZelDeviceRecords.h"
#include "ZelDevices.h"

#include <algorithm>
#include <memory>

// One edit of one device, remembered as the records it changed.
class CDeviceEditCommand : public QUndoCommand {
public:
    CDeviceEditCommand(CConfigUndo& owner, uint32_t number, std::function<QString()> change)
        : m_owner(owner), m_number(number), m_firstRun(std::move(change))
    {
    }

    // The first redo, called by push, runs the change. Later redos replay the recorded records. If
    // the device is gone by then, the command is marked obsolete, so the stack drops it.
    void redo() override
    {
        CZelDevice* device = Configuration().GetAt(m_number);
        if (device == nullptr) {
            setObsolete(true);
            return;
        }
        if (m_firstRun) {
            Run(*device);
            return;
        }
        m_change->Redo(*device, Configuration().Ccp());
        Restored();
    }

    void undo() override
    {
        if (CZelDevice* device = Configuration().GetAt(m_number)) {
            m_change->Undo(*device, Configuration().Ccp());
            Restored();
        }
    }

private:
    // Raising the owner's depth while the change runs sends the change's own calls to Edit
    // straight through, so all their effects fall inside this one before-and-after pair. A change
    // that leaves the records equal makes the command obsolete, and push then discards it.
    void Run(CZelDevice& device)
    {
        const ZelDeviceRecords before = ZelDeviceRecords::Of(device, Configuration().Ccp());
        ++m_owner.m_depth;
        setText(m_firstRun());
        --m_owner.m_depth;
        m_firstRun = nullptr;
        m_change = std::make_unique<CZelDeviceChange>(before, ZelDeviceRecords::Of(device, Configuration().Ccp()));
        setObsolete(m_change->IsEmpty());
    }

    // The device the command changed becomes the active one, so the user sees the change.
    void Restored()
    {
        Configuration().Select(m_number);
        Q_EMIT m_owner.Restored();
    }

    CZelDevices& Configuration() { return m_owner.m_configuration; }

    CConfigUndo& m_owner;
    uint32_t m_number;
    std::function<QString()> m_firstRun;
    std::unique_ptr<CZelDeviceChange> m_change;
};

// Devices that leave the configuration or join it: the command keeps the very objects while
// they are out, so they come back exactly as they went.
class CDevicesCommand : public QUndoCommand {
public:
    // Removes the devices with these numbers.
    CDevicesCommand(CConfigUndo& owner, std::vector<uint32_t> numbers, const QString& text)
        : QUndoCommand(text), m_owner(owner), m_removes(true), m_selected(owner.m_configuration.SelectedNumber())
    {
        // Ascending order lets TakeOut walk from the highest number down and PutBack reinsert from
        // the lowest up, so each device returns to its own number.
        std::sort(numbers.begin(), numbers.end());
        for (uint32_t number : numbers)
            m_held.push_back({number, nullptr});
    }

    // Appends a copy of a hardware model.
    CDevicesCommand(CConfigUndo& owner, const CZelDevice& model)
        : QUndoCommand(QStringLiteral("Add Hardware Device")),
          m_owner(owner),
          m_removes(false),
          m_model(&model),
          m_selected(owner.m_configuration.SelectedNumber())
    {
    }

    // The first redo of an add creates the device from the model and keeps only its number. From
    // then on an add behaves as a remove in reverse: it detaches on undo and reinserts on redo.
    void redo() override
    {
        if (m_model != nullptr) {
            const uint32_t number = Configuration().Add(m_model, CZelDevice::kUserKind);
            m_held.push_back({number, nullptr});
            m_model = nullptr;
            return;
        }
        m_removes ? TakeOut() : PutBack();
        Q_EMIT m_owner.Restored();
    }

    // Undo also puts back the selection the configuration had when the command was made.
    void undo() override
    {
        m_removes ? PutBack() : TakeOut();
        Configuration().Select(m_selected);
        Q_EMIT m_owner.Restored();
    }

private:
    struct Held {
        uint32_t number;
        std::unique_ptr<CZelDevice> device;
    };

    void TakeOut()
    {
        Q_EMIT m_owner.DevicesAboutToChange();
        // From the back, so that the numbers of the others stay as they were.
        for (auto held = m_held.rbegin(); held != m_held.rend(); ++held)
            held->device = Configuration().Detach(held->number);
    }

    void PutBack()
    {
        Q_EMIT m_owner.DevicesAboutToChange();
        for (Held& held : m_held)
            Configuration().Insert(held.number, std::move(held.device));
    }

    CZelDevices& Configuration() { return m_owner.m_configuration; }

    CConfigUndo& m_owner;
    bool m_removes;
    const CZelDevice* m_model = nullptr;
    uint32_t m_selected;
    std::vector<Held> m_held;
};

CConfigUndo::CConfigUndo(CZelDevices& configuration, QObject* parent)
    : QObject(parent), m_configuration(configuration), m_stack(this)
{
}

// A call nested inside a running edit, or one made with no device selected, runs the change
// without recording it.
void CConfigUndo::Edit(const std::function<QString()>& change)
{
    const uint32_t number = m_configuration.SelectedNumber();
    if (Editing() || m_configuration.GetAt(number) == nullptr) {
        change();
        return;
    }
    m_stack.push(new CDeviceEditCommand(*this, number, change));
}

void CConfigUndo::AddDevice(const CZelDevice& model)
{
    m_stack.push(new CDevicesCommand(*this, model));
}

void CConfigUndo::RemoveDevices(std::vector<uint32_t> numbers, const QString& text)
{
    if (!numbers.empty())
        m_stack.push(new CDevicesCommand(*this, std::move(numbers), text));
}
