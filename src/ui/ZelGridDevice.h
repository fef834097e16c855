/*
 * Declares the device grid model. Its `Row` enum fixes the row order that the source's heading
 * array and switches rely on, and its `Command` ids come back through `MenuCommand`. Inline
 * overrides tie the grid shape to the device pointer: there is one data column only while a device
 * is set. Refusal labels use the row headings.
 */
#pragma once

#include "ZelGridBase.h"

class CZelDevice;
class CZelDevices;

// The properties of the selected device of the user configuration: one data column, ten rows.
class CZelGridDevice : public CGridModel {
    Q_OBJECT
public:
    // Display order of the rows; `kRowCount` must stay last, as it sizes the heading array and is
    // returned by `Rows()`.
    enum Row {
        kDescription,
        kCanChannel,
        kBaudrate,
        kDataFormat,
        kRefreshRate,
        kBusLoad,
        kReduction,
        kStationAddress,
        kCroId,
        kDtoId,
        kRowCount
    };
    // Ids listed by `MenuItems` and handled by `MenuCommand`.
    enum Command { kCopyFromHardware = 2000, kResetCcpDefaults = 2001, kUpdateGrid = 5000 };
    static constexpr int kDescriptionLength = 20;
    // Largest n offered as "Send 1 of n" in the reduction list.
    static constexpr int kMaxReduction = 10;
    static constexpr int kHeadingWidth = 150;
    static constexpr int kDataWidth = 250;

    explicit CZelGridDevice(CZelDevices& configuration, QObject* parent = nullptr);

    // Reads the selected device again and rebuilds every cell.
    void Rebuild();

    QString CornerText() const override { return QStringLiteral("Device"); }
    int RowHeadingWidth() const override { return kHeadingWidth; }
    QList<GridMenuItem> MenuItems() const override;
    void MenuCommand(int command, const QModelIndex& at) override;

protected:
    int Rows() const override { return kRowCount; }
    // Without a selected device the grid has zero data columns and shows only row headings.
    int Columns() const override { return m_device != nullptr ? 1 : 0; }
    // Only the pointer is dropped; the heading and option lists stay until the next `Rebuild`.
    void Forget() override { m_device = nullptr; }
    QString CellText(int row, int column) const override;
    QString ColumnHeading(int column) const override;
    QString RowHeading(int row) const override;
    GridCellKind CellKind(int row, int column) const override;
    QStringList Options(int row, int column) const override;
    int MaxLength(int row, int column) const override;
    QString Hint(int row, int column) const override;
    Qt::Alignment Alignment(int, int) const override { return Qt::AlignCenter; }
    QString Refusal(int row, int column, const QString& text) const override;
    bool EditFinish(int row, int column, const QString& text) override;
    bool DropListChoice(int row, int column, const QString& text) override;
    QString CellLabel(int row, int) const override { return RowHeading(row); }
    // A refusal is labelled by its row heading, with the first part left empty.
    GridRefusal RefusalAt(int row, int, const QString& reason) const override { return {{}, RowHeading(row), reason}; }
    bool Clearable(int row, int) const override { return row == kDescription; }

private:
    void BuildOptionLists();

    CZelDevices& m_configuration;
    // The selected device found by `Rebuild`; null when none is selected or the lookup failed, and
    // the methods that read it check it first.
    CZelDevice* m_device = nullptr;
    QString m_heading = QStringLiteral("--");
    QStringList m_channels;
    QStringList m_baudrates;
    QStringList m_dataFormats;
    QStringList m_reductions;
};
