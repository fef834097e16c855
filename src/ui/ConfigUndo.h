#pragma once

#include <QObject>
#include <QUndoStack>

#include <cstdint>
#include <functional>
#include <vector>

class CZelDevice;
class CZelDevices;

// The undo stack of the user configuration. Every change made in the program runs through it
// as one command that calls the usual setters the first time and afterwards puts the records
// it changed back exactly.
class CConfigUndo : public QObject {
    Q_OBJECT
public:
    explicit CConfigUndo(CZelDevices& configuration, QObject* parent = nullptr);

    QUndoStack& Stack() { return m_stack; }

    // Runs a change of the selected device (and the CCP settings); the change returns the
    // command's text. A change that changes nothing leaves no command. Edits started inside
    // another edit belong to it.
    void Edit(const std::function<QString()>& change);
    bool Editing() const { return m_depth > 0; }
    // Appends a copy of a hardware model to the user configuration.
    void AddDevice(const CZelDevice& model);
    // Removes the devices with these numbers from the user configuration.
    void RemoveDevices(std::vector<uint32_t> numbers, const QString& text);

Q_SIGNALS:
    // Devices are about to leave the configuration: nothing may keep pointers to them.
    void DevicesAboutToChange();
    // An undo or redo changed the configuration: the views read it again.
    void Restored();

private:
    friend class CDeviceEditCommand;
    friend class CDevicesCommand;

    CZelDevices& m_configuration;
    QUndoStack m_stack;
    int m_depth = 0;
};
