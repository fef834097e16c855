/*
 * Draws a scrolling plot of sampled signals from a CSampleStore: curves, a dotted grid, value and
 * time labels, a legend with current values, and a readout at the mouse. paintEvent works out the
 * shown time and value ranges, then draws a cached frame (everything outside the plot area, kept
 * as images), the curve layer, the grid over it, and the legend values. The curve layer is kept
 * between paints: only the columns that scrolled in, and curves with new samples, are drawn again.
 * m_drawn records what the layer holds, and resetting it forces a full redraw. Pausing fixes the
 * end time, and font, palette or style changes drop every cache.
 */
#include "PlotWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kMargin = 8;
constexpr int kSwatch = 12;

// Steps of 1, 2 or 5 times a power of ten, about one per minPixels.
double TickStep(double span, int pixels, int minPixels)
{
    // raw is the span per wanted tick, with at least one tick. Example: span 10 s over 600 pixels
    // at 120 pixels apart gives 5 ticks, raw 2, magnitude 1, step 2; raw 3.4 gives 5.
    const double raw = span / std::max(1, pixels / minPixels);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0}) {
        if (raw <= factor * magnitude)
            return factor * magnitude;
    }
    // Reached when raw lies between 5 and 10 times the magnitude, e.g. raw 7 gives 10.
    return 10.0 * magnitude;
}

QString Number(double value)
{
    // Tick values are summed step by step, so a near-zero remainder is printed as 0 rather than as
    // a tiny exponent; six significant digits.
    return QString::number(std::abs(value) < 1e-12 ? 0.0 : value, 'g', 6);
}

// A line of one pixel round the inside of the area, in four fills: a pen would go through the
// stroker, a good part of a live tick.
void DrawOutline(QPainter& painter, const QRect& area, const QColor& colour)
{
    // QRect's bottom() and right() are the last pixel inside, so all four lines lie within the
    // area.
    painter.fillRect(QRect(area.left(), area.top(), area.width(), 1), colour);
    painter.fillRect(QRect(area.left(), area.bottom(), area.width(), 1), colour);
    painter.fillRect(QRect(area.left(), area.top(), 1, area.height()), colour);
    painter.fillRect(QRect(area.right(), area.top(), 1, area.height()), colour);
}

} // namespace

CPlotWidget::CPlotWidget(const CSampleStore& store, std::vector<PlotSignal> plotted, QWidget* parent)
    : QWidget(parent), m_store(store), m_plotted(std::move(plotted))
{
    setMouseTracking(true);
    setMinimumSize(480, 240);
    // Qt does not clear the background first, so every paint must cover the whole widget: the
    // small-area branch fills it, otherwise the frame pieces and the curve layer do.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Curves given no valid colour get one from their place in the list.
    for (std::size_t n = 0; n < m_plotted.size(); ++n) {
        if (!m_plotted[n].colour.isValid())
            m_plotted[n].colour = CurveColour(n);
    }
}

QColor CPlotWidget::CurveColour(std::size_t n)
{
    static const QColor kColours[] = {QColor(31, 119, 180), QColor(214, 39, 40),  QColor(44, 160, 44),
                                      QColor(255, 127, 14), QColor(148, 103, 189), QColor(140, 86, 75),
                                      QColor(227, 119, 194), QColor(127, 127, 127), QColor(188, 189, 34),
                                      QColor(23, 190, 207)};
    constexpr std::size_t kFixed = sizeof(kColours) / sizeof(kColours[0]);
    if (n < kFixed)
        return kColours[n];
    // Further curves walk round the colour circle by the golden angle.
    return QColor::fromHsv(static_cast<int>((n - kFixed) * 137.508) % 360, 200, 190);
}

void CPlotWidget::SetWindowSeconds(double seconds)
{
    m_windowSeconds = seconds;
    // A new window changes the seconds per column, so the kept curve layer no longer fits.
    m_drawn.reset();
    update();
}

void CPlotWidget::SetDecimals(int places)
{
    // Negative places count as 0. Nothing is reset, since the decimals only shape the legend and
    // readout text, which are drawn on every paint.
    m_decimals = std::max(places, 0);
    update();
}

void CPlotWidget::SetYAxis(YAxis axis)
{
    m_yAxis = axis;
    m_drawn.reset();
    update();
}

void CPlotWidget::SetPaused(bool paused)
{
    // More samples may still arrive with the newest time (the stamps count whole milliseconds),
    // so the picture held ends just before it and stays as it is.
    constexpr double kHalfMillisecond = 0.0005;
    // Example: newest time 12.345 freezes the end at 12.3445, so samples stamped 12.345 that come
    // later stay out of the picture.
    if (paused)
        m_frozenNewest = m_store.NewestTime() - kHalfMillisecond;
    else
        m_frozenNewest.reset();
    m_drawn.reset();
    update();
}

TimeRange CPlotWidget::ShownTimes() const
{
    const int columns = PlotArea().width();
    // Before layout, or when the area has no width, the range is not aligned to columns.
    if (columns < 1)
        return VisibleTimeRange(m_frozenNewest.value_or(m_store.NewestTime()), m_windowSeconds);
    // The span moves by whole pixel columns, so the curves drawn before stay where they are.
    const double perColumn = m_windowSeconds / columns;
    const int64_t end = EndColumn(columns);
    // Example: a 10 s window over 500 columns is 0.02 s per column; end column 617 shows 2.34 s to
    // 12.34 s.
    return {static_cast<double>(end - columns) * perColumn, static_cast<double>(end) * perColumn};
}

int64_t CPlotWidget::EndColumn(int columns) const
{
    const TimeRange shown = VisibleTimeRange(m_frozenNewest.value_or(m_store.NewestTime()), m_windowSeconds);
    // The end is rounded up to a whole column; the 1e-9 keeps an end on a column edge, such as
    // 12.34 / 0.02 = 617.0000001, from moving on a whole column.
    return static_cast<int64_t>(std::ceil(shown.end / (m_windowSeconds / columns) - 1e-9));
}

double CPlotWidget::DataEnd() const
{
    // Live, samples are not cut off; paused, they are cut at the frozen time.
    return m_frozenNewest.value_or(std::numeric_limits<double>::infinity());
}

ValueRange CPlotWidget::ShownValues() const
{
    std::optional<ValueRange> range;
    const auto take = [&range](double low, double high) {
        range = range ? ValueRange{std::min(range->low, low), std::max(range->high, high)} : ValueRange{low, high};
    };
    // This mode takes each signal's from and to bounds, skipping signals whose bounds are equal;
    // when none has a range, the data decides as in the other mode.
    if (m_yAxis == YAxis::SignalRanges) {
        for (const PlotSignal& plotted : m_plotted) {
            if (plotted.from != plotted.to)
                take(std::min(plotted.from, plotted.to), std::max(plotted.from, plotted.to));
        }
        if (range)
            return *range;
    }
    const TimeRange times = ShownTimes();
    for (const PlotSignal& plotted : m_plotted) {
        const CSampleRing* ring = m_store.Find(plotted.number);
        if (ring == nullptr)
            continue;
        // Only samples within the shown times and not after the data end count.
        if (const std::optional<ValueRange> found = ring->Range(times.begin, std::min(times.end, DataEnd())))
            take(found->low, found->high);
    }
    // With no samples at all the range starts from 0 to 0.
    return PaddedRange(range.value_or(ValueRange{0.0, 0.0}));
}

int CPlotWidget::LegendWidth() const
{
    // Worked out once and kept until the font, palette or style changes; never narrower than a
    // long number.
    if (!m_widestLegendText) {
        int widest = TextWidth(QStringLiteral("-000.000000"));
        for (const PlotSignal& plotted : m_plotted)
            widest = std::max(widest, fontMetrics().horizontalAdvance(plotted.name + QStringLiteral(" [") + plotted.unit
                                                                      + QStringLiteral("]")));
        m_widestLegendText = widest;
    }
    // The legend never takes more than a third of the widget's width.
    return std::min(width() / 3, kSwatch + 3 * kMargin + *m_widestLegendText);
}

int CPlotWidget::TextWidth(const QString& text) const
{
    // New time labels keep coming while live: the widths kept are forgotten now and then.
    constexpr qsizetype kMostKept = 1024;
    if (const auto found = m_textWidths.constFind(text); found != m_textWidths.cend())
        return *found;
    // At 1024 entries the whole cache is dropped at once rather than aged.
    if (m_textWidths.size() >= kMostKept)
        m_textWidths.clear();
    const int width = fontMetrics().horizontalAdvance(text);
    m_textWidths.insert(text, width);
    return width;
}

QRect CPlotWidget::PlotArea() const
{
    const QFontMetrics metrics = fontMetrics();
    // Room for the widest value label in this format, plus a margin.
    const int left = TextWidth(QStringLiteral("-0.00000e+00")) + kMargin;
    // The time labels and, below them, the axis title.
    const int bottom = 2 * metrics.height() + kMargin * 2;
    // Width or height can turn out small or negative on a small widget; paintEvent checks for
    // that.
    return QRect(left, kMargin, width() - left - LegendWidth() - kMargin, height() - kMargin - bottom);
}

void CPlotWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = PlotArea();
    // Too small to plot: only the window colour is painted, which still covers the widget.
    if (area.width() < 10 || area.height() < 10) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        return;
    }
    const TimeRange times = ShownTimes();
    const ValueRange values = ShownValues();
    // Order matters: frame, then curves over the area, then the grid over the curves, then the
    // legend values, which change on every paint.
    DrawFrame(painter, area, values);
    DrawCurves(painter, area, values);
    DrawGrid(painter, area, times, values);
    DrawLegendValues(painter, area, times.end);
    // Set only while the mouse is inside the plot area.
    if (m_mouseX)
        DrawReadout(painter, area, times);
}

void CPlotWidget::DrawFrame(QPainter& painter, const QRect& area, ValueRange values)
{
    const qreal ratio = devicePixelRatioF();
    // The frame is drawn again only when the widget size, the value range or the pixel ratio
    // changes; the time labels move, so they are not in it.
    const bool current = m_frameDrawn && m_frameDrawn->size == size() && m_frameDrawn->values.low == values.low &&
                         m_frameDrawn->values.high == values.high && m_frameDrawn->ratio == ratio;
    if (!current) {
        // The elided legend names depend on the area, so they are redone together with the frame.
        ElideLegendNames(area);
        // The curves' layer is opaque and covers the plot area: only the rest is drawn and kept.
        m_framePieces.clear();
        // The region outside the area splits into rectangles; each gets its own image, so the area
        // itself is never stored.
        for (const QRect& piece : QRegion(rect()).subtracted(area)) {
            // Sized in device pixels, then given the ratio so drawing uses logical coordinates.
            QImage image(piece.size() * ratio, QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            // Text is sized for the screen's resolution, not the image's default one.
            constexpr double kInchesPerMeter = 0.0254;
            image.setDotsPerMeterX(static_cast<int>(std::lround(logicalDpiX() / kInchesPerMeter)));
            image.setDotsPerMeterY(static_cast<int>(std::lround(logicalDpiY() / kInchesPerMeter)));
            image.fill(palette().color(QPalette::Window));
            QPainter piecePainter(&image);
            piecePainter.setFont(font());
            // Drawing uses widget coordinates; whatever falls outside the piece lands outside the
            // image.
            piecePainter.translate(-piece.topLeft());
            DrawValueLabels(piecePainter, piece, area, values);
            DrawLegendNames(piecePainter, piece, area);
            piecePainter.end();
            m_framePieces.push_back({piece.topLeft(), std::move(image)});
        }
        // The grid lines depend on the area's size and the palette, so they are rebuilt with the
        // frame.
        m_gridRow = DottedLine(QSize(area.width(), 1), ratio);
        m_gridColumn = DottedLine(QSize(1, area.height()), ratio);
        m_frameDrawn = FrameDrawn{size(), values, ratio};
    }
    for (const FramePiece& piece : m_framePieces)
        painter.drawImage(piece.at, piece.image);
}

QImage CPlotWidget::DottedLine(QSize size, qreal ratio) const
{
    QImage line(size * ratio, QImage::Format_ARGB32_Premultiplied);
    line.setDevicePixelRatio(ratio);
    line.fill(Qt::transparent);
    QPainter painter(&line);
    painter.setPen(QPen(palette().color(QPalette::Mid), 0, Qt::DotLine));
    // A one-pixel line, across or down depending on the size; pen width 0 is a cosmetic pen.
    painter.drawLine(0, 0, size.width() - 1, size.height() - 1);
    return line;
}

template <class Action>
void CPlotWidget::ForValueTicks(const QRect& area, ValueRange values, Action action) const
{
    // Value ticks are at least four text lines apart.
    const double step = TickStep(values.high - values.low, area.height(), 4 * fontMetrics().height());
    // Starts at the first multiple of step not below low: for -0.3 to 2.1 with step 0.5 the ticks
    // are 0, 0.5, 1, 1.5 and 2.
    for (double v = std::ceil(values.low / step) * step; v <= values.high; v += step)
        action(v, area.bottom() - static_cast<int>((v - values.low) / (values.high - values.low) * area.height()));
}

template <class Action>
void CPlotWidget::ForTimeTicks(const QRect& area, TimeRange times, Action action) const
{
    const double span = times.end - times.begin;
    // Time ticks are at least two label widths apart.
    const double step = TickStep(span, area.width(), TextWidth(QStringLiteral("0000.0 s")) * 2);
    for (double t = std::ceil(times.begin / step) * step; t <= times.end; t += step)
        action(t, area.left() + static_cast<int>((t - times.begin) / span * area.width()));
}

bool CPlotWidget::Reaches(const QRect& box, const QRect& piece)
{
    // Smoothed edges may reach a little beyond the glyphs' boxes.
    constexpr int kOverhang = kMargin / 2;
    return box.adjusted(-kOverhang, -kOverhang, kOverhang, kOverhang).intersects(piece);
}

void CPlotWidget::DrawValueLabels(QPainter& painter, const QRect& piece, const QRect& area, ValueRange values) const
{
    const QFontMetrics metrics = fontMetrics();
    painter.setPen(palette().color(QPalette::WindowText));
    ForValueTicks(area, values, [&](double v, int y) {
        const QString label = Number(v);
        const int width = metrics.horizontalAdvance(label);
        const QPoint baseline(area.left() - kMargin / 2 - width, y + metrics.ascent() / 2);
        const QRect line(baseline.x(), baseline.y() - metrics.ascent(), width, metrics.height());
        // A label is drawn into each piece its line box or glyph box, grown by the overhang,
        // touches, so a label across two pieces ends up whole.
        if (Reaches(line.united(metrics.boundingRect(label).translated(baseline)), piece))
            painter.drawText(baseline, label);
    });
    // The axis title sits one text line below the time labels.
    const QRect title(area.left(), area.bottom() + kMargin + metrics.height(), area.width(), metrics.height());
    if (Reaches(title, piece))
        painter.drawText(title, Qt::AlignCenter, QString::fromLatin1(kTimeAxisTitle));
}

// The grid goes over the curves; the time labels move with the span.
void CPlotWidget::DrawGrid(QPainter& painter, const QRect& area, TimeRange times, ValueRange values) const
{
    const QFontMetrics metrics = fontMetrics();
    // The grid is stamped from the cached dotted images, not drawn with a pen.
    ForValueTicks(area, values, [&](double, int y) { painter.drawImage(area.left(), y, m_gridRow); });
    ForTimeTicks(area, times, [&](double, int x) { painter.drawImage(x, area.top(), m_gridColumn); });
    DrawOutline(painter, area, palette().color(QPalette::WindowText));
    painter.setPen(palette().color(QPalette::WindowText));
    ForTimeTicks(area, times, [&](double t, int x) {
        const QString label = Number(t) + QStringLiteral(" s");
        // Labels are centred on their ticks and drawn on every paint, as they move with the span.
        painter.drawText(x - TextWidth(label) / 2, area.bottom() + kMargin + metrics.ascent(), label);
    });
}

void CPlotWidget::DrawCurves(QPainter& painter, const QRect& area, ValueRange values)
{
    const int width = area.width();
    const double perColumn = m_windowSeconds / width;
    const CColumnGrid grid(perColumn);
    const int64_t end = EndColumn(width);
    const int64_t begin = end - width;
    // The layer is kept only with the same area size, column width and value range, when the end
    // has not moved back and has moved by less than a whole width; otherwise none of the old
    // picture would stay.
    const bool keeps = m_drawn && m_drawn->size == area.size() && m_drawn->columnSeconds == perColumn &&
                       m_drawn->values.low == values.low && m_drawn->values.high == values.high &&
                       end >= m_drawn->end && end - m_drawn->end < width;
    if (!keeps) {
        std::vector<QRgb> colours;
        for (const PlotSignal& plotted : m_plotted)
            colours.push_back(plotted.colour.rgb());
        // Full redraw: the layer restarts at column begin with each curve's colour and the base
        // colour.
        m_layer.Reset(area.size(), std::move(colours), palette().color(QPalette::Base).rgb(), begin);
        // Each curve's record (samples added, last column drawn) starts empty.
        m_curvesDrawn.assign(m_plotted.size(), CurveDrawn{});
        for (std::size_t curve = 0; curve < m_plotted.size(); ++curve)
            DrawCurve(curve, grid, values, begin, end);
        m_layer.Compose(begin, end);
    } else {
        // The columns that moved in are empty but for curves with new samples; those are drawn
        // again from the column of their last sample drawn, which may reach a line to them.
        int64_t changed = m_drawn->end;
        m_layer.ClearColumns(m_drawn->end, end);
        // While paused the end does not move, so nothing is cleared and no curve is drawn again.
        for (std::size_t curve = 0; curve < m_plotted.size() && !Paused(); ++curve) {
            const CSampleRing* ring = m_store.Find(m_plotted[curve].number);
            // Curves whose sample count has not changed since they were last drawn are skipped.
            if (ring == nullptr || ring->Added() == m_curvesDrawn[curve].added)
                continue;
            // Starting at the last sample drawn redoes the line from it to the new samples, but
            // never before the shown span.
            const int64_t from = std::max(begin, m_curvesDrawn[curve].lastColumn.value_or(begin));
            DrawCurve(curve, grid, values, from, end);
            // Composing starts at the earliest column that changed.
            changed = std::min(changed, from);
        }
        m_layer.Compose(changed, end);
    }
    // Recorded for the next paint's test of whether the layer can be kept.
    m_drawn = Drawn{area.size(), perColumn, values, end};
    m_layer.Draw(painter, area.topLeft(), begin);
}

// Each pixel column gets one vertical run of the curve's colour: the band from its minimum to its
// maximum, joined to the previous column's last value. A jump over columns without samples is a
// line from the last sample before it to the first after, unless the signal had a gap there; the
// line's runs are worked out column by column, so a part of it is the same as the whole.
void CPlotWidget::DrawCurve(std::size_t curve, const CColumnGrid& grid, ValueRange values, int64_t from,
                            int64_t end)
{
    // This curve's own runs in the range are cleared before it is drawn again.
    m_layer.ClearColumns(curve, from, end);
    const CSampleRing* ring = m_store.Find(m_plotted[curve].number);
    if (ring == nullptr) {
        // A signal missing from the store draws nothing and leaves an empty record.
        m_curvesDrawn[curve] = CurveDrawn{};
        return;
    }
    const int height = m_layer.Size().height();
    // Row 0 holds the high value. Example: height 201 and values 0 to 10 give scale 20; value 2.5
    // gives pixel 150, row 150, clamped to 0..200 and rounded.
    const double scale = (height - 1) / (values.high - values.low);
    const auto row = [&](float value) {
        const double pixel = (values.high - static_cast<double>(value)) * scale;
        return static_cast<int>(std::clamp(pixel, 0.0, height - 1.0) + 0.5);
    };
    const CCurveLayer::Columns runs = m_layer.RunsFrom(curve, from);
    const auto runAt = [&](int64_t column) -> CCurveLayer::Run& { return runs[static_cast<std::size_t>(column - from)]; };
    m_columns.resize(static_cast<std::size_t>(end - from));
    // One entry per column from from to end, with samples up to the data end only.
    ring->Columns(grid, from, m_columns, DataEnd());
    struct Point {
        int64_t column;
        int row;
    };
    std::optional<Point> previous;
    // The last sample before from lets the first column drawn join on to it.
    if (const std::optional<ColumnPoint> lead = ring->LastBefore(grid, from))
        previous = Point{lead->column, row(lead->value)};
    const auto line = [&](Point start, Point stop) {
        // Each column on a line takes the line's rows at its edges x - 0.5 and x + 0.5, but the
        // start column only its right edge and the stop column only its left. Example: (10, row 0)
        // to (14, row 8), slope 2: column 10 gets row 1, column 11 rows 1 to 3, column 14 row 7.
        const double slope = static_cast<double>(stop.row - start.row) / static_cast<double>(stop.column - start.column);
        const auto rowAt = [&](double column) {
            return static_cast<int>(std::floor(start.row + slope * (column - static_cast<double>(start.column)) + 0.5));
        };
        // Columns before from are not written, so a line from a lead sample is cut at the first
        // column drawn.
        for (int64_t x = std::max(start.column, from); x <= stop.column; ++x) {
            CCurveLayer::Run& run = runAt(x);
            if (x > start.column)
                run.Include(rowAt(static_cast<double>(x) - 0.5));
            if (x < stop.column)
                run.Include(rowAt(static_cast<double>(x) + 0.5));
        }
    };
    for (int64_t x = from; x < end; ++x) {
        const SampleColumn& column = m_columns[static_cast<std::size_t>(x - from)];
        // An empty column is bridged by the line drawn from the next column with samples.
        if (column.count == 0)
            continue;
        CCurveLayer::Run& run = runAt(x);
        run.Include(row(column.max));
        run.Include(row(column.min));
        // Next to the previous column, the run only reaches to its last row; after a gap the curve
        // is not joined at all.
        if (previous && previous->column == x - 1)
            run.Include(previous->row);
        else if (previous && !column.afterGap)
            line(*previous, Point{x, row(column.first)});
        previous = Point{x, row(column.last)};
    }
    // The sample count and last column let the next paint redraw from here.
    m_curvesDrawn[curve] = CurveDrawn{ring->Added(), previous ? std::optional<int64_t>(previous->column) : std::nullopt};
}

QString CPlotWidget::ValueText(const PlotSignal& plotted, double at) const
{
    // A value older than the shown time span would pass for a current one.
    const CSampleRing* ring = m_store.Find(plotted.number);
    // Paused, the value is never taken after the frozen time.
    const double end = std::min(at, DataEnd());
    const auto holdsSamples = [&] {
        // At the newest time (the legend while live) the last sample tells without a search.
        if (ring->LastTime() <= end)
            return ring->LastTime() >= end - m_windowSeconds;
        return ring->Range(end - m_windowSeconds, end).has_value();
    };
    // A missing signal or a stale value shows as "--".
    const bool recent = ring != nullptr && holdsSamples();
    const std::optional<float> value = recent ? ring->ValueAt(end) : std::nullopt;
    return value ? QString::number(*value, 'f', m_decimals) : QStringLiteral("--");
}

QString CPlotWidget::LegendText(std::size_t n) const
{
    // An index past the curves gives an empty string.
    return n < m_plotted.size() ? ValueText(m_plotted[n], ShownTimes().end) : QString();
}

template <class Action>
void CPlotWidget::ForLegendEntries(const QRect& area, Action action) const
{
    const int lineHeight = fontMetrics().height();
    const int textLeft = area.right() + 3 * kMargin + kSwatch;
    int top = area.top();
    for (std::size_t n = 0; n < m_plotted.size(); ++n) {
        // Entries stop where the name and value lines would no longer fit in the widget.
        if (top + 2 * lineHeight > height())
            break;
        // The name line; the value goes on the line below, and entries are two lines plus half a
        // margin apart.
        action(n, QRect(textLeft, top, width() - textLeft - kMargin, lineHeight));
        top += 2 * lineHeight + kMargin / 2;
    }
}

bool CPlotWidget::BesideTimeLabels(const QRect& area, const QRect& name)
{
    // True when the entry's value line reaches to within a margin of the area's bottom, where the
    // time labels run.
    return name.bottom() + name.height() + kMargin >= area.bottom();
}

void CPlotWidget::ElideLegendNames(const QRect& area)
{
    m_legendNames.assign(m_plotted.size(), QString());
    ForLegendEntries(area, [&](std::size_t n, const QRect& name) {
        const PlotSignal& plotted = m_plotted[n];
        // Cut at the right with an ellipsis to the width beside the swatch.
        m_legendNames[n] = fontMetrics().elidedText(plotted.name + QStringLiteral(" [") + plotted.unit + QStringLiteral("]"),
                                                    Qt::ElideRight, name.width());
    });
}

void CPlotWidget::DrawLegendName(QPainter& painter, std::size_t n, const QRect& name) const
{
    painter.fillRect(name.left() - kMargin - kSwatch, name.top() + (name.height() - kSwatch) / 2, kSwatch, kSwatch,
                     m_plotted[n].colour);
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, m_legendNames[n]);
}

void CPlotWidget::DrawLegendNames(QPainter& painter, const QRect& piece, const QRect& area) const
{
    painter.setPen(palette().color(QPalette::WindowText));
    ForLegendEntries(area, [&](std::size_t n, const QRect& name) {
        // Entries beside the time labels stay out of the cached frame and are drawn on each paint
        // instead.
        if (!BesideTimeLabels(area, name) && Reaches(name.adjusted(-kMargin - kSwatch, 0, 0, 0), piece))
            DrawLegendName(painter, n, name);
    });
}

void CPlotWidget::DrawLegendValues(QPainter& painter, const QRect& area, double at) const
{
    const int ascent = fontMetrics().ascent();
    painter.setPen(palette().color(QPalette::WindowText));
    ForLegendEntries(area, [&](std::size_t n, const QRect& name) {
        // A time label may reach into the legend; the entries beside it go over it.
        if (BesideTimeLabels(area, name))
            DrawLegendName(painter, n, name);
        // The value sits on the line just below the name.
        painter.drawText(name.left(), name.bottom() + 1 + ascent, ValueText(m_plotted[n], at));
    });
}

void CPlotWidget::DrawReadout(QPainter& painter, const QRect& area, TimeRange times) const
{
    const int x = std::clamp(*m_mouseX, area.left(), area.right());
    // Example: area left 80 and width 500 over 2.34 s to 12.34 s; x 330 gives 2.34 + 250 × 10 /
    // 500 = 7.34 s.
    const double at = times.begin + (x - area.left()) * (times.end - times.begin) / area.width();
    painter.setPen(QPen(palette().color(QPalette::WindowText), 0, Qt::DashLine));
    painter.drawLine(x, area.top(), x, area.bottom());

    QStringList lines{QStringLiteral("t = ") + Number(at) + QStringLiteral(" s")};
    for (const PlotSignal& plotted : m_plotted)
        lines.append(plotted.name + QStringLiteral(": ") + ValueText(plotted, at) + QLatin1Char(' ') + plotted.unit);
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    QRect box(0, area.top() + kMargin, widest + 2 * kMargin, static_cast<int>(lines.size()) * metrics.height() + kMargin);
    // Beside the cursor, on the side with room.
    box.moveLeft(x + kMargin + box.width() <= area.right() ? x + kMargin : x - kMargin - box.width());
    painter.fillRect(box, palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    for (int n = 0; n < lines.size(); ++n)
        painter.drawText(box.left() + kMargin, box.top() + kMargin / 2 + n * metrics.height() + metrics.ascent(), lines[n]);
}

void CPlotWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QRect area = PlotArea();
    const int x = static_cast<int>(event->position().x());
    // Outside the area the readout goes away; every move repaints.
    m_mouseX = area.contains(x, static_cast<int>(event->position().y())) ? std::optional<int>(x) : std::nullopt;
    update();
}

void CPlotWidget::leaveEvent(QEvent*)
{
    m_mouseX.reset();
    update();
}

void CPlotWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange) {
        // Text widths, the frame and the curve layer all depend on font, palette or style, so all
        // are dropped.
        m_widestLegendText.reset();
        m_textWidths.clear();
        m_frameDrawn.reset();
        m_drawn.reset();
        update();
    }
    QWidget::changeEvent(event);
}
