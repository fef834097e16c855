#pragma once

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <vector>

// The curves of a plot as pixel columns: a curve has one vertical run of pixels per column, and a
// column shows the background with the runs over it in curve order (the last curve on top). The
// columns are kept round robin, column k in slot k modulo the width, so a plot that moves on by a
// few columns composes only those. A column is composed in a buffer of its own and copied into the
// image a tile of columns at a time: long vertical runs cost no more than short rows.
class CCurveLayer {
public:
    struct Run {
        int top = 1;
        int bottom = 0; // above top: no pixel in this column
        bool Empty() const { return top > bottom; }
        void Include(int row)
        {
            top = Empty() ? row : std::min(top, row);
            bottom = Empty() ? row : std::max(bottom, row);
        }
    };

    // Forgets every run: a layer of the size for curves of these colours, to be composed whole.
    void Reset(QSize size, std::vector<QRgb> colours, QRgb background);
    QSize Size() const { return m_image.size(); }
    // The curve's runs of the columns from first on, in order (n below the width): wraps round at
    // the layer's width.
    class Columns {
    public:
        Columns(Run* runs, std::size_t first, std::size_t width, std::size_t curves)
            : m_runs(runs), m_first(first), m_width(width), m_curves(curves)
        {
        }
        Run& operator[](std::size_t n) const
        {
            const std::size_t slot = m_first + n;
            return m_runs[(slot < m_width ? slot : slot - m_width) * m_curves];
        }

    private:
        Run* m_runs;
        std::size_t m_first;
        std::size_t m_width;
        std::size_t m_curves;
    };
    Columns RunsFrom(std::size_t curve, int64_t first)
    {
        return {m_runs.data() + curve, Slot(first), Width(), m_colours.size()};
    }
    // Empties the runs of every curve, or of one, in the columns from..to - 1.
    void ClearColumns(int64_t from, int64_t to);
    void ClearColumns(std::size_t curve, int64_t from, int64_t to);
    // Paints the columns from..to - 1 from their runs.
    void Compose(int64_t from, int64_t to);
    // Draws the layer's width of columns from first on, its top left corner at the point.
    void Draw(QPainter& painter, QPoint at, int64_t first) const;

private:
    std::size_t Width() const { return static_cast<std::size_t>(m_image.width()); }
    std::size_t Slot(int64_t column) const;
    // Calls the action with each run of slots, from..to - 1 wrapped round the width.
    template <class Action>
    void ForSlots(int64_t from, int64_t to, Action action) const;
    void ComposeSlots(std::size_t from, std::size_t to);

    QImage m_image;
    std::vector<QRgb> m_colours;
    QRgb m_background = 0;
    std::vector<Run> m_runs;  // slot by slot, the curves' runs of a slot side by side
    std::vector<QRgb> m_tile; // the column buffers of one tile
};
