/*
 * Keeps the pixel columns of a scrolling plot. Each column's runs are painted into a column-major
 * tile buffer, background first and then the curves in order. The tile is then transposed into the
 * row-major pixel block that Draw hands to the painter without copying. Reset sizes the block,
 * runs and tile; RunsFrom and ClearColumns fill and empty the runs. Compose first makes room in
 * the block and then paints tile by tile.
 */
#include "CurveLayer.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Columns per tile: one cache line of each image row.
constexpr std::size_t kTileColumns = 16;

// Copies four rows of four columns of the tile into the image rows.
void CopyBlock(const QRgb* tile, std::size_t height, QRgb* pixels, std::size_t stride)
{
#if defined(__SSE2__)
    // Each load takes four successive rows of one tile column. Two rounds of unpacking transpose
    // the four by four block, so each store writes four successive columns of one image row.
    const auto load = [&](std::size_t c) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile + c * height)); };
    const __m128i c0 = load(0), c1 = load(1), c2 = load(2), c3 = load(3);
    const __m128i low01 = _mm_unpacklo_epi32(c0, c1), low23 = _mm_unpacklo_epi32(c2, c3);
    const __m128i high01 = _mm_unpackhi_epi32(c0, c1), high23 = _mm_unpackhi_epi32(c2, c3);
    const auto store = [&](std::size_t r, __m128i row) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + r * stride), row);
    };
    store(0, _mm_unpacklo_epi64(low01, low23));
    store(1, _mm_unpackhi_epi64(low01, low23));
    store(2, _mm_unpacklo_epi64(high01, high23));
    store(3, _mm_unpackhi_epi64(high01, high23));
#else
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c)
            pixels[r * stride + c] = tile[c * height + r];
    }
#endif
}

// Copies the columns of the tile (column after column, height pixels each) into the image rows,
// in blocks of four by four.
void CopyTransposed(const QRgb* tile, std::size_t height, std::size_t columns, QRgb* pixels, std::size_t stride)
{
    // Example: a height of 10 and 6 columns give blocks over rows 0..7 and columns 0..3. The loop
    // below then copies columns 4 and 5 of rows 0..7, and all six columns of rows 8 and 9.
    const std::size_t blockRows = height - height % 4;
    const std::size_t blockColumns = columns - columns % 4;
    for (std::size_t y = 0; y < blockRows; y += 4) {
        for (std::size_t n = 0; n < blockColumns; n += 4)
            CopyBlock(tile + n * height + y, height, pixels + y * stride + n, stride);
    }
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t from = y < blockRows ? blockColumns : 0;
        for (std::size_t n = from; n < columns; ++n)
            pixels[y * stride + n] = tile[n * height + y];
    }
}

} // namespace

void CCurveLayer::Reset(QSize size, std::vector<QRgb> colours, QRgb background, int64_t first)
{
    if (m_size != size.expandedTo(QSize(0, 0))) {
        m_size = size.expandedTo(QSize(0, 0));
        // Not cleared: composing the width's columns paints every pixel shown.
        m_pixels = std::make_unique_for_overwrite<QRgb[]>((Height() + kSpareRows) * Width());
    }
    m_origin = first;
    m_colours = std::move(colours);
    m_background = background;
    m_runs.assign(m_colours.size() * Width(), Run{});
    m_tile.resize(kTileColumns * Height());
}

std::size_t CCurveLayer::Slot(int64_t column) const
{
    const auto width = static_cast<int64_t>(Width());
    // Adding the width back keeps negative columns in range: column -3 with width 10 gives (-3 +
    // 10) % 10, slot 7.
    return static_cast<std::size_t>((column % width + width) % width);
}

template <class Action>
void CCurveLayer::ForSlots(int64_t from, int64_t to, Action action) const
{
    const std::size_t width = Width();
    if (width == 0 || to <= from)
        return;
    if (to - from >= static_cast<int64_t>(width)) {
        action(std::size_t{0}, width);
        return;
    }
    // Example: width 10 and columns 17..21 give first slot 7 and end 12, so the action gets slots
    // 7..9 and then 0..1.
    const std::size_t first = Slot(from);
    const std::size_t end = first + static_cast<std::size_t>(to - from);
    action(first, std::min(end, width));
    if (end > width)
        action(std::size_t{0}, end - width);
}

void CCurveLayer::ClearColumns(int64_t from, int64_t to)
{
    const std::size_t curves = m_colours.size();
    ForSlots(from, to, [&](std::size_t first, std::size_t end) {
        // The curves of a slot lie side by side, so a run of slots is one contiguous run of
        // entries, from first * curves up to end * curves.
        std::fill(m_runs.begin() + static_cast<std::ptrdiff_t>(first * curves),
                  m_runs.begin() + static_cast<std::ptrdiff_t>(end * curves), Run{});
    });
}

void CCurveLayer::ClearColumns(std::size_t curve, int64_t from, int64_t to)
{
    const std::size_t curves = m_colours.size();
    ForSlots(from, to, [&](std::size_t first, std::size_t end) {
        for (std::size_t slot = first; slot < end; ++slot)
            m_runs[slot * curves + curve] = Run{};
    });
}

void CCurveLayer::Compose(int64_t from, int64_t to)
{
    MakeRoom(from, to);
    for (int64_t tile = from; tile < to; tile += static_cast<int64_t>(kTileColumns))
        ComposeTile(tile, std::min(to, tile + static_cast<int64_t>(kTileColumns)));
}

void CCurveLayer::MakeRoom(int64_t kept, int64_t end)
{
    const auto width = static_cast<int64_t>(Width());
    // Column c's bottom pixel lies at c - origin + (height - 1) * width. That stays inside the
    // block of height plus spare rows while end - origin is at most (kSpareRows + 1) * width.
    // Example: width 100 leaves room for columns up to 6500 past the origin.
    if (end - m_origin <= static_cast<int64_t>(kSpareRows + 1) * width)
        return;
    // The new origin puts the last width of columns, first..end - 1, at the top of the block. Only
    // columns before kept hold pixels worth moving, because the rest are composed next. memmove is
    // used because source and target can overlap.
    const int64_t first = end - width;
    if (kept > first) {
        // The last kept column's bottom pixel ends the block.
        const std::size_t pixels = (Height() - 1) * Width() + static_cast<std::size_t>(kept - first);
        std::memmove(m_pixels.get(), m_pixels.get() + Offset(first), pixels * sizeof(QRgb));
    }
    m_origin = first;
}

void CCurveLayer::ComposeTile(int64_t from, int64_t to)
{
    const std::size_t height = Height();
    std::size_t slot = Slot(from);
    // The slot steps forward and wraps to 0 at the width, matching Slot for each following column.
    // Each column takes height entries of the tile.
    for (int64_t n = 0; n < to - from; ++n, slot = slot + 1 < Width() ? slot + 1 : 0)
        ComposeColumn(slot, m_tile.data() + static_cast<std::size_t>(n) * height);
    CopyTransposed(m_tile.data(), height, static_cast<std::size_t>(to - from), m_pixels.get() + Offset(from), Width());
}

void CCurveLayer::ComposeColumn(std::size_t slot, QRgb* column) const
{
    // Runs include both ends, so the fill stops one past bottom; later curves overwrite earlier
    // ones, and a run must lie inside the column's rows.
    std::fill(column, column + Height(), m_background);
    const std::size_t curves = m_colours.size();
    for (std::size_t curve = 0; curve < curves; ++curve) {
        const Run& run = m_runs[slot * curves + curve];
        if (!run.Empty())
            std::fill(column + run.top, column + run.bottom + 1, m_colours[curve]);
    }
}

void CCurveLayer::Draw(QPainter& painter, QPoint at, int64_t first) const
{
    if (m_size.isEmpty())
        return;
    // The image wraps the block in place. Its stride is one width of pixels, so row y of a column
    // lies y widths after that column's top pixel.
    const QImage shown(reinterpret_cast<const uchar*>(m_pixels.get() + Offset(first)), m_size.width(),
                       m_size.height(), static_cast<qsizetype>(Width() * sizeof(QRgb)), QImage::Format_RGB32);
    painter.drawImage(at, shown);
}
