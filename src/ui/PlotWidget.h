#pragma once

#include "CurveLayer.h"
#include "SampleStore.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

// One curve of the plot: which signal of the store, and how it is labelled.
struct PlotSignal {
    uint32_t number = 0;
    QString name;
    QString unit;
    double from = 0.0;
    double to = 0.0;
    QColor colour;
};

// Draws the chosen signals of a sample store over time: axes, one curve per signal (a min/max
// band where a pixel column holds several samples, a line to the next sample across columns
// without one unless the signal had a gap there), a legend with the values at the right edge
// and, under the mouse, the values at that time. Reads the store; never changes it. The curves
// live on a layer of pixel columns fixed in time: while live, a repaint draws only the columns
// that moved in and those of curves with new samples from their last drawn one on, which gives
// the picture a whole repaint gives; a resize, another span or value range, pause and resume
// draw it whole.
class CPlotWidget : public QWidget {
    Q_OBJECT
public:
    enum class YAxis { FitToData, SignalRanges };

    CPlotWidget(const CSampleStore& store, std::vector<PlotSignal> plotted, QWidget* parent = nullptr);

    void SetWindowSeconds(double seconds);
    double WindowSeconds() const { return m_windowSeconds; }
    void SetYAxis(YAxis axis);
    // A paused plot keeps showing the time span it showed when paused.
    void SetPaused(bool paused);
    bool Paused() const { return m_frozenNewest.has_value(); }
    TimeRange ShownTimes() const;
    ValueRange ShownValues() const;
    const std::vector<PlotSignal>& Plotted() const { return m_plotted; }

    // Values are shown with as many decimal places as the signals grid shows.
    void SetDecimals(int places);
    // The value the legend shows for the n-th curve: the newest within the shown time span,
    // "--" for a signal that received nothing in it.
    QString LegendText(std::size_t n) const;

    // A distinct colour for the n-th curve.
    static QColor CurveColour(std::size_t n);
    static constexpr const char* kTimeAxisTitle = "Time [s] since the first frame received";

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect PlotArea() const;
    // The advance of the text in the widget's font: measured once, as shaping a text costs more
    // than drawing it.
    int TextWidth(const QString& text) const;
    int LegendWidth() const;
    // Draws what stays the same from tick to tick around the plot area into m_framePieces, when
    // the size or the value range changed, and copies them to the painter.
    void DrawFrame(QPainter& painter, const QRect& area, ValueRange values);
    QImage DottedLine(QSize size, qreal ratio) const;
    // Whether a text or swatch in the box may show in the piece of the frame.
    static bool Reaches(const QRect& box, const QRect& piece);
    // The value labels and the time axis title that reach into the piece of the frame.
    void DrawValueLabels(QPainter& painter, const QRect& piece, const QRect& area, ValueRange values) const;
    // The names of the legend entries, cut to their width.
    void ElideLegendNames(const QRect& area);
    // The swatches and names of the legend entries that reach into the piece of the frame, but for
    // those beside the time labels.
    void DrawLegendNames(QPainter& painter, const QRect& piece, const QRect& area) const;
    void DrawLegendName(QPainter& painter, std::size_t n, const QRect& name) const;
    // Whether a legend entry, given by the box of its name, reaches down beside the time labels.
    static bool BesideTimeLabels(const QRect& area, const QRect& name);
    void DrawGrid(QPainter& painter, const QRect& area, TimeRange times, ValueRange values) const;
    // Calls the action with each grid value or time and its row or column.
    template <class Action>
    void ForValueTicks(const QRect& area, ValueRange values, Action action) const;
    template <class Action>
    void ForTimeTicks(const QRect& area, TimeRange times, Action action) const;
    void DrawCurves(QPainter& painter, const QRect& area, ValueRange values);
    // The column after the newest one shown; columns count from time 0.
    int64_t EndColumn(int columns) const;
    // Sets the runs of the curve in the columns from..end - 1.
    void DrawCurve(std::size_t curve, const CColumnGrid& grid, ValueRange values, int64_t from, int64_t end);
    // The legend's values, and the entries beside the time labels whole.
    void DrawLegendValues(QPainter& painter, const QRect& area, double at) const;
    // Calls the action with the number and the text box of each legend entry that fits the height.
    template <class Action>
    void ForLegendEntries(const QRect& area, Action action) const;
    void DrawReadout(QPainter& painter, const QRect& area, TimeRange times) const;
    QString ValueText(const PlotSignal& plotted, double at) const;
    double DataEnd() const;

    const CSampleStore& m_store;
    std::vector<PlotSignal> m_plotted;
    double m_windowSeconds = 10.0;
    int m_decimals = 3;
    YAxis m_yAxis = YAxis::FitToData;
    // The newest sample time when paused: later samples are not shown.
    std::optional<double> m_frozenNewest;
    std::optional<int> m_mouseX;
    mutable std::optional<int> m_widestLegendText; // for the font; none: to be measured
    mutable QHash<QString, int> m_textWidths;      // for the font
    // The background, value labels, axis title and legend names around the plot area, in the
    // rectangles round it: each one block of memory, which is drawn as one straight copy.
    struct FramePiece {
        QPoint at;
        QImage image;
    };
    std::vector<FramePiece> m_framePieces;
    struct FrameDrawn {
        QSize size;
        ValueRange values;
        qreal ratio = 1.0;
    };
    std::optional<FrameDrawn> m_frameDrawn; // none: m_framePieces must be drawn again
    std::vector<QString> m_legendNames;     // of the entries that fit, as drawn in m_framePieces
    // A grid line across and one down the plot area, dots on a transparent ground.
    QImage m_gridRow;
    QImage m_gridColumn;
    std::vector<SampleColumn> m_columns;
    CCurveLayer m_layer; // the curves on the plot area's background; the grid goes over them
    // What the layer holds: drawn for this size, column width and value range, up to end.
    struct Drawn {
        QSize size;
        double columnSeconds = 0.0;
        ValueRange values;
        int64_t end = 0;
    };
    std::optional<Drawn> m_drawn; // none: the layer must be drawn whole
    // Per curve: how many samples its ring had taken when drawn, and the column of the last one.
    struct CurveDrawn {
        uint64_t added = 0;
        std::optional<int64_t> lastColumn;
    };
    std::vector<CurveDrawn> m_curvesDrawn;
};
