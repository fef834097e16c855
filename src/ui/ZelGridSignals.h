#pragma once

#include "SetupGridModel.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

enum class ZelField : uint8_t;

class CZelDevice;
class CZelDevices;
class CZelSignal;

// The signals of the selected device, one row per signal, with their live values; columns by
// id from the "GRID_SIGNALS" column setup.
class CZelGridSignals : public CSetupGridModel {
    Q_OBJECT
public:
    enum Command {
        kUpdateGrid = 5000,
        kCopy = 5007,
        kPaste = 5008,
        kCopyToColumn = 5009,
        kNumberCells = 5010,
        kNumberCanIdsMarked = 6000,
        kNumberCanIdsAll = 6001,
        kResetMinMax = 6003,
        kLivePlot = 6004
    };
    static constexpr int kNameLength = 20;
    static constexpr int kInfoLength = 40;
    static constexpr int kMaxStartId = 2048;
    // The highest standard (11-bit) CAN identifier.
    static constexpr uint32_t kMaxCanId = 2047;
    // The view's command that resets the active device's minimum and maximum values.
    static constexpr int kResetMinMaxChannelsCommand = 32785;

    // Asks for the start identifier of a CAN-ID numbering (program-wide); false when cancelled.
    using StartIdQuestion = std::function<bool()>;

    // The grid shows the selected device of the configuration.
    CZelGridSignals(CZelDevices& configuration, CGridColumnSetup* setup, QObject* parent = nullptr);

    // Reads the selected device again and rebuilds every row (also "Update Grid").
    void Rebuild();
    // The live columns (Result, State, Min, Max) only; selection, current cell and editors stay.
    void RefreshValues();
    void SetStartIdQuestion(StartIdQuestion question) { m_askStartId = std::move(question); }

    QList<GridMenuItem> MenuItems() const override;
    void CellsCommand(int command, const QModelIndex& current, const QModelIndexList& marked) override;

Q_SIGNALS:
    // "Live Plot" for the signals (1-based numbers) of the marked rows.
    void LivePlotRequested(const std::vector<uint32_t>& signalNumbers);

protected:
    int Rows() const override;
    void Forget() override { m_device = nullptr; }
    void ReadRows() override { Rebuild(); }
    QString CellText(int row, int column) const override;
    GridCellKind CellKind(int row, int column) const override;
    QStringList Options(int row, int column) const override;
    int MaxLength(int row, int column) const override;
    QString Hint(int row, int column) const override;
    bool EditFinish(int row, int column, const QString& text) override;
    bool DropListChoice(int row, int column, const QString& text) override;
    bool CellChecked(int row, int column) const override;
    bool SetChecked(int row, int column, bool on) override;
    QString Refusal(int row, int column, const QString& text) const override;
    bool Clearable(int row, int column) const override;
    bool PasteValue(int row, int column, const QString& text) override;
    int DefaultWidth(uint32_t id) const override;
    QString ColumnSample(int column) const override;

private:
    // The record field a column edits, when its value has a rule.
    std::optional<ZelField> FieldOf(int column) const;
    CZelSignal* SignalAt(int row) const;
    // Marked cells that may change: not read-only and with a signal, in grid order.
    QModelIndexList Changeable(const QModelIndexList& cells) const;
    QModelIndexList WholeColumn(int column) const;
    // The signal numbers of the rows the cells are in, each once, in list order.
    std::vector<uint32_t> MarkedSignals(const QModelIndexList& cells) const;
    bool Copy(const QModelIndex& current);
    void Paste(const QModelIndexList& cells);
    void NumberCells(const QModelIndexList& cells);
    void NumberCanIds(const QModelIndexList& cells);

    CZelDevices& m_configuration;
    CZelDevice* m_device = nullptr;
    GridCopyBuffer m_copy;
    StartIdQuestion m_askStartId;
};
