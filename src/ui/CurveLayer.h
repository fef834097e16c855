#pragma once

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// The curves of a plot as pixel columns: a curve has one vertical run of pixels per column, and a
// column shows the background with the runs over it in curve order (the last curve on top). The
// runs are kept round robin, column k in slot k modulo the width, so a plot that moves on by a
// few columns composes only those. The pixels shown are one block of memory, row after row, so
// drawing them is one straight copy: the pixel of column k in row y lies y widths and k columns
// after the top pixel of the first column kept, so a plot that moves on by a column moves the block
// on by a pixel, into spare rows at the end; once they are used up the block goes back to the
// start. A column is composed in a buffer of its own and copied into the pixels a tile of columns
// at a time: long vertical runs cost no more than short rows.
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

    // Rows of pixels beyond the height: the widths of columns the block moves on before it goes
    // back to the start.
    static constexpr std::size_t kSpareRows = 64;

    // Forgets every run: a layer of the size for curves of these colours that shows the columns
    // from first on, to be composed whole.
    void Reset(QSize size, std::vector<QRgb> colours, QRgb background, int64_t first);
    QSize Size() const { return m_size; }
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
    // Paints the columns from..to - 1 from their runs: the last ones to be shown, at most the
    // width of them. The width of columns before to are kept, whatever moves.
    void Compose(int64_t from, int64_t to);
    // Draws the width of columns from first on, which end where those composed last end, its top
    // left corner at the point.
    void Draw(QPainter& painter, QPoint at, int64_t first) const;

private:
    std::size_t Width() const { return static_cast<std::size_t>(m_size.width()); }
    std::size_t Height() const { return static_cast<std::size_t>(m_size.height()); }
    std::size_t Slot(int64_t column) const;
    // Where the column's top pixel is.
    std::size_t Offset(int64_t column) const { return static_cast<std::size_t>(column - m_origin); }
    // Calls the action with each run of slots, from..to - 1 wrapped round the width.
    template <class Action>
    void ForSlots(int64_t from, int64_t to, Action action) const;
    // Room for the columns before end: when it runs past the spare rows, moves the pixels of the
    // columns from end - width up to kept back to the start.
    void MakeRoom(int64_t kept, int64_t end);
    // Paints the columns from..to - 1, at most a tile of them.
    void ComposeTile(int64_t from, int64_t to);
    // Paints the column of the slot into the buffer: the background, the runs over it in order.
    void ComposeColumn(std::size_t slot, QRgb* column) const;

    QSize m_size;
    std::unique_ptr<QRgb[]> m_pixels; // the height and the spare rows, each of the width
    int64_t m_origin = 0;             // the column whose top pixel comes first
    std::vector<QRgb> m_colours;
    QRgb m_background = 0;
    std::vector<Run> m_runs;  // slot by slot, the curves' runs of a slot side by side
    std::vector<QRgb> m_tile; // the column buffers of one tile
};
