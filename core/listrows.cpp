/*
 * Keeps a list's rows as cell texts packed into shared UTF-16 blocks, each row a small record
 * pointing at its stretch: a cell count, the cells' end offsets, then their text. A row is built
 * cell by cell in two reusable buffers (beginRow, <<, finishRow) and copied into the blocks when
 * the next row begins or a whole-list step calls finishRow. A rewrite reuses a row's stretch and
 * spare room when the new text fits, otherwise moves the row and counts the old place as unused;
 * once unused places grow too many, every stretch is copied into one block. Checked marks are
 * counted as they change, and tick-all, untick-all and invert change no row, only the list's tick
 * counter and flags.
 */
#include "core/listrows.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Units of the text blocks: the first 16 KB, each next one twice the one
// before up to 1 MB, so that a short list wastes little of its last block and
// a long one costs nothing per row for its blocks.
constexpr qsizetype kFirstBlockUnits = 8 * 1024;
// In units of two bytes: 8192 units make the 16 KB first block and 524288 units the 1 MB cap, so
// blocks go 16, 32, 64 … 1024 KB.
constexpr qsizetype kBlockUnits = 512 * 1024;
// A rewritten row that outgrows its stretch takes a new one from a block of
// this size, with a few units of room, so that a cell grown by a digit is
// rewritten in place the next time.
constexpr qsizetype kRewriteBlockUnits = 4 * 1024;
// Spare units after a moved row's stretch; a row that shrank in place keeps at most this many of
// its freed units as room.
constexpr quint16 kRewriteRoom = 16;

// Dropping more than this gives the freed heap back to the system at once
// (glibc keeps freed heap pages of a process otherwise).
constexpr qsizetype kTrimBytes = 16 * 1024 * 1024;

// Only glibc builds give memory back here; elsewhere the call does nothing.
void giveBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}   // namespace

ListRows::~ListRows() { releaseBlocks(); }

ListRows::ListRows(ListRows&& other) noexcept { *this = std::move(other); }

ListRows& ListRows::operator=(ListRows&& other) noexcept
{
    // The self check keeps releaseBlocks from freeing the very blocks about to be taken.
    if (this == &other)
        return *this;
    // Own blocks are freed first; the rows taken from other point into other's blocks, whose
    // owning pointers move along, so no row needs repointing.
    releaseBlocks();
    m_rows = std::move(other.m_rows);
    m_blocks = std::move(other.m_blocks);
    m_used = other.m_used;
    m_blockBytes = other.m_blockBytes;
    m_storedUnits = other.m_storedUnits;
    m_unusedUnits = other.m_unusedUnits;
    m_text = std::move(other.m_text);
    m_ends = std::move(other.m_ends);
    m_flags = other.m_flags;
    m_icon = other.m_icon;
    m_open = other.m_open;
    m_tick = other.m_tick;
    m_tickedAll = other.m_tickedAll;
    m_inverted = other.m_inverted;
    m_checkedCount = other.m_checkedCount;
    // other is left as clear() leaves a list: empty, usable, with no blocks to free again.
    other.m_rows.clear();
    other.m_blocks.clear();
    other.m_used = 0;
    other.m_blockBytes = 0;
    other.m_storedUnits = 0;
    other.m_unusedUnits = 0;
    other.m_text.clear();
    other.m_ends.clear();
    other.m_flags = 0;
    other.m_icon = -1;
    other.m_open = false;
    other.m_tick = 0;
    other.m_tickedAll = false;
    other.m_inverted = false;
    other.m_checkedCount = 0;
    return *this;
}

void ListRows::releaseBlocks()
{
    // Judged before the vectors are emptied: block bytes plus row capacity over 16 MB calls for
    // giving memory back.
    const bool large = m_blockBytes + qsizetype(m_rows.capacity() * sizeof(Row)) > kTrimBytes;
    // Swapping with an empty vector frees the capacity, which clear() would keep.
    std::vector<Row>().swap(m_rows);
    std::vector<Block>().swap(m_blocks);
    m_used = 0;
    m_blockBytes = 0;
    m_storedUnits = 0;
    m_unusedUnits = 0;
    if (large)
        giveBackFreedMemory();
}

void ListRows::clear()
{
    releaseBlocks();
    m_text.clear();
    m_ends.clear();
    m_flags = 0;
    m_icon = -1;
    m_open = false;
    m_tick = 0;
    m_tickedAll = false;
    m_inverted = false;
    m_checkedCount = 0;
}

void ListRows::reserve(qsizetype rows) { m_rows.reserve(size_t(std::max<qsizetype>(rows, 0))); }

// ---------------------------------------------------------------- text blocks

char16_t* ListRows::allocate(qsizetype units, qsizetype blockUnits)
{
    // The request is counted even when a new block is started; the tail left in the old block is
    // counted nowhere, as no row can reach it.
    m_storedUnits += units;
    if (m_blocks.empty() || m_used + units > m_blocks.back().size) {
        // A rewrite's block size wins; otherwise the first block is kFirstBlockUnits and each next
        // doubles the last up to kBlockUnits, and a larger request, such as 600000 units, gets a
        // block of exactly its size.
        const qsizetype next = blockUnits > 0 ? blockUnits
                               : m_blocks.empty() ? kFirstBlockUnits
                                                  : std::min(kBlockUnits, 2 * m_blocks.back().size);
        const qsizetype size = std::max(units, next);
        m_blocks.push_back({std::unique_ptr<char16_t[]>(new char16_t[size_t(size)]), size});
        m_blockBytes += size * qsizetype(sizeof(char16_t));
        // Rows never span blocks: what the previous block had left stays unused.
        m_used = 0;
    }
    char16_t* p = m_blocks.back().units.get() + m_used;
    m_used += units;
    return p;
}

ListRows::Row ListRows::store(const char16_t* text, qsizetype length, const quint32* ends, int count, char16_t* at,
                             quint16 room)
{
    // Ends take one unit each while the text is at most 65535 units; past that each takes two,
    // high half first, so an end of 70000 is written as 1 and 4464.
    const bool wide = length > 0xffff;
    const qsizetype perEnd = wide ? 2 : 1;
    // The room is allocated right after the stretch, and a row with room goes to the smaller
    // rewrite blocks.
    char16_t* d = at ? at : allocate(1 + count * perEnd + length + room, room ? kRewriteBlockUnits : 0);
    // The count is one unit, which is why callers cap cells at 65535.
    d[0] = char16_t(count);
    for (int i = 0; i < count; ++i) {
        if (wide) {
            d[1 + 2 * i] = char16_t(ends[i] >> 16);
            d[2 + 2 * i] = char16_t(ends[i] & 0xffff);
        } else {
            d[1 + i] = char16_t(ends[i]);
        }
    }
    if (length > 0)
        std::memcpy(d + 1 + count * perEnd, text, size_t(length) * sizeof(char16_t));
    Row r;
    r.data = d;
    r.room = room;
    if (wide)
        r.flags |= Wide;
    return r;
}

void ListRows::squeeze()
{
    finishRow();
    // Spare row capacity is given back only past an eighth of the rows, e.g. over 125 spare slots
    // for 1000 rows.
    if (m_rows.capacity() - m_rows.size() > m_rows.size() / 8)
        m_rows.shrink_to_fit();
    if (m_blocks.empty())
        return;
    Block& last = m_blocks.back();
    // Only a last block with 1024 or more unused units is cut to what it holds; earlier blocks
    // stay as they are.
    if (last.size - m_used < 1024)
        return;
    std::unique_ptr<char16_t[]> exact(new char16_t[size_t(std::max<qsizetype>(m_used, 1))]);
    std::memcpy(exact.get(), last.units.get(), size_t(m_used) * sizeof(char16_t));
    const auto from = reinterpret_cast<quintptr>(last.units.get());
    const auto to = from + quintptr(last.size) * sizeof(char16_t);
    // Rows whose stretch lies inside the old last block are repointed to the same offset in the
    // copy; rows in other blocks keep their pointers.
    for (Row& r : m_rows) {
        const auto at = reinterpret_cast<quintptr>(r.data);
        if (at >= from && at < to)
            r.data = exact.get() + (at - from) / sizeof(char16_t);
    }
    m_blockBytes -= (last.size - std::max<qsizetype>(m_used, 1)) * qsizetype(sizeof(char16_t));
    last.units = std::move(exact);
    // Size now equals m_used, so the next allocation starts a new block.
    last.size = std::max<qsizetype>(m_used, 1);
}

// ---------------------------------------------------------------- building

void ListRows::finishRow()
{
    // Nothing to do with no row open, so each whole-list step can call this first.
    if (!m_open)
        return;
    // Cells past 65535 are dropped, and the length is taken from the last kept end, so their text
    // is dropped too.
    const int count = int(std::min<size_t>(m_ends.size(), 0xffff));
    Row r = store(m_text.data(), count ? qsizetype(m_ends[size_t(count - 1)]) : 0, m_ends.data(), count);
    // Only Totals is copied as a flag; Checked goes through mark() and the count.
    r.flags |= m_flags & Totals;
    r.icon = m_icon;
    mark(r, m_flags & Checked);
    m_checkedCount += m_flags & Checked;
    m_rows.push_back(r);
    m_text.clear();   // keeps its capacity for the next row
    m_ends.clear();
    m_flags = 0;
    m_icon = -1;
    m_open = false;
}

ListRows& ListRows::beginRow()
{
    finishRow();
    m_open = true;
    return *this;
}

void ListRows::addCell(QStringView cell)
{
    // Ends are offsets into the row's text: cells "ab" and "c" give ends 2 and 3.
    m_text.insert(m_text.end(), cell.utf16(), cell.utf16() + cell.size());
    m_ends.push_back(quint32(m_text.size()));
}

ListRows& ListRows::operator<<(QStringView cell)
{
    // A cell streamed with no row open opens one, so a list can be built with << alone.
    if (!m_open)
        beginRow();
    addCell(cell);
    return *this;
}

ListRows& ListRows::operator<<(qint64 number)
{
    // 24 bytes hold the longest value, -9223372036854775808; the ASCII digits widen to UTF-16 one
    // by one.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, number);
    char16_t units[24];
    const qsizetype n = res.ptr - buf;
    for (qsizetype i = 0; i < n; ++i)
        units[i] = char16_t(buf[i]);
    return *this << QStringView(units, n);
}

void ListRows::append(const QStringList& cells)
{
    beginRow();
    for (const QString& c : cells)
        *this << QStringView(c);
    if (cells.isEmpty())
        m_ends.clear();
    finishRow();
}

void ListRows::setChecked(bool checked)
{
    // While a row is open the mark waits in m_flags for finishRow; afterwards it goes to the last
    // finished row, and with no row at all nothing happens.
    if (m_open)
        m_flags = checked ? (m_flags | Checked) : (m_flags & ~Checked);
    else if (!m_rows.empty())
        setCheckedAt(qsizetype(m_rows.size()) - 1, checked);
}

void ListRows::setTotals(bool totals)
{
    if (m_open)
        m_flags = totals ? (m_flags | Totals) : (m_flags & ~Totals);
    else if (!m_rows.empty())
        setTotalsAt(qsizetype(m_rows.size()) - 1, totals);
}

void ListRows::setIcon(int iconIndex)
{
    if (m_open)
        m_icon = qint8(iconIndex);
    else if (!m_rows.empty())
        setIconAt(qsizetype(m_rows.size()) - 1, iconIndex);
}

// ---------------------------------------------------------------- reading

int ListRows::cellCount(qsizetype row) const
{
    if (row < 0 || row >= qsizetype(m_rows.size()))
        return 0;
    return int(m_rows[size_t(row)].data[0]);
}

QStringView ListRows::cell(qsizetype row, int i) const
{
    if (row < 0 || row >= qsizetype(m_rows.size()))
        return {};
    const Row& r = m_rows[size_t(row)];
    const char16_t* d = r.data;
    const int n = int(d[0]);
    if (i < 0 || i >= n)
        return {};
    // Wide rows hold each end in two units, so the text starts after 2n units of ends.
    if (r.flags & Wide) {
        auto end = [d](int k) { return (quint32(d[1 + 2 * k]) << 16) | d[2 + 2 * k]; };
        const quint32 from = i == 0 ? 0 : end(i - 1);
        return QStringView(d + 1 + 2 * qsizetype(n) + from, qsizetype(end(i) - from));
    }
    // The end of cell i sits at d[1 + i], so d[i] ends cell i - 1: for "ab","c" the stretch is 2,
    // 2, 3, a, b, c, and cell 1 is the one unit from offset 2.
    const quint32 from = i == 0 ? 0 : d[i];
    return QStringView(d + 1 + n + from, qsizetype(d[1 + i] - from));
}

QStringList ListRows::cells(qsizetype row) const
{
    QStringList r;
    const int n = cellCount(row);
    r.reserve(n);
    for (int i = 0; i < n; ++i)
        r.append(cell(row, i).toString());
    return r;
}

// ---------------------------------------------------------------- changing

// A row's own mark from now on (a new row's, too).
void ListRows::mark(Row& r, bool checked)
{
    // The stored bit is relative to the current inversion: with the list inverted, a checked row
    // stores no bit; the row also takes the current tick.
    r.flags = checked != m_inverted ? (r.flags | Checked) : (r.flags & ~Checked);
    r.tick = m_tick;
}

void ListRows::setCheckedAt(qsizetype row, bool checked)
{
    Row& r = m_rows[size_t(row)];
    // The count moves by the difference of new and old mark, so repeating a row's mark leaves it
    // unchanged.
    m_checkedCount += int(checked) - int(marked(r));
    mark(r, checked);
}

void ListRows::setTotalsAt(qsizetype row, bool totals)
{
    quint8& f = m_rows[size_t(row)].flags;
    f = totals ? (f | Totals) : (f & ~Totals);
}

void ListRows::setIconAt(qsizetype row, int iconIndex) { m_rows[size_t(row)].icon = qint8(iconIndex); }

qsizetype ListRows::tickEvery(Tick how)
{
    finishRow();
    const qsizetype n = qsizetype(m_rows.size());
    // Invert flips the whole list at once: with 10 rows and 3 checked, 7 are then counted, and no
    // row is touched.
    if (how == Tick::Invert) {
        m_inverted = !m_inverted;
        m_checkedCount = n - m_checkedCount;
        return m_checkedCount;
    }
    if (m_tick == std::numeric_limits<quint32>::max()) {
        // Ticks wrapped: every row's flag goes back to the first one (all
        // are overridden by this tick anyway).
        for (Row& r : m_rows)
            r.tick = 0;
        m_tick = 0;
    }
    // A tick-all or untick-all rewrites no row either: it moves to a new tick, records which it
    // was, clears the inversion and counts all rows or none.
    ++m_tick;
    m_tickedAll = how == Tick::All;
    m_inverted = false;
    m_checkedCount = m_tickedAll ? n : 0;
    return m_checkedCount;
}

// The new stretch of a rewritten row is gathered in the building buffers
// (empty after finishRow, their room kept): a rewrite allocates nothing of its own.
void ListRows::rewriteRow(qsizetype row)
{
    Row& r = m_rows[size_t(row)];
    const int count = int(std::min<size_t>(m_ends.size(), 0xffff));
    const qsizetype length = count ? qsizetype(m_ends[size_t(count - 1)]) : 0;
    // The layout store writes: one count unit, one or two units per end, then the text.
    const qsizetype units = 1 + count * (length > 0xffff ? 2 : 1) + length;
    const qsizetype room = stretchUnits(r) + r.room;
    // Marks, icon and tick are saved because store returns a fresh Row.
    const quint8 marks = r.flags & (Checked | Totals);
    const qint8 icon = r.icon;
    const quint32 tick = r.tick;
    // A 10-unit stretch with 16 of room offers 26: new text needing 12 is written in place with 14
    // left as room; text needing 5 keeps 16 as room and adds 5 to the unused count.
    if (units <= room) {
        r = store(m_text.data(), length, m_ends.data(), count, const_cast<char16_t*>(r.data));
        // A row that shrank keeps a little room; the rest is unused until the rows are copied.
        r.room = quint16(std::min<qsizetype>(room - units, kRewriteRoom));
        m_unusedUnits += room - units - r.room;
    } else {
        // Too large: the old stretch and room become unused and the row moves to a rewrite block
        // with kRewriteRoom to spare.
        dropStretch(r);
        r = store(m_text.data(), length, m_ends.data(), count, nullptr, kRewriteRoom);
    }
    m_text.clear();
    m_ends.clear();
    r.flags |= marks;
    r.icon = icon;
    r.tick = tick;
    compactWhenWasteful();
}

qsizetype ListRows::stretchUnits(const Row& row)
{
    // The length is read from the row itself: header, ends, and the last end, which is the text's
    // length; a row of no cells is its count unit alone.
    const char16_t* d = row.data;
    const qsizetype n = d[0];
    if (n == 0)
        return 1;
    if (row.flags & Wide)
        return 1 + 2 * n + qsizetype((quint32(d[2 * n - 1]) << 16) | d[2 * n]);
    return 1 + n + qsizetype(d[n]);
}

void ListRows::dropStretch(const Row& row) { m_unusedUnits += stretchUnits(row) + row.room; }

void ListRows::compactWhenWasteful()
{
    // A copy costs about what the rows hold; made once the unused places come
    // to a quarter of that, it comes at most once per quarter of the rows
    // rewritten, and the blocks hold about 1.25 times the rows at the most.
    if (m_unusedUnits < kRewriteBlockUnits || 4 * m_unusedUnits < m_storedUnits - m_unusedUnits)
        return;
    // Reached, for example, with 100000 units stored of which 20000 unused: 4 × 20000 meets the
    // 80000 live units.
    qsizetype units = 0;
    for (const Row& r : m_rows)
        units += stretchUnits(r);
    std::unique_ptr<char16_t[]> block(new char16_t[size_t(std::max<qsizetype>(units, 1))]);
    qsizetype at = 0;
    for (Row& r : m_rows) {
        const qsizetype n = stretchUnits(r);
        std::memcpy(block.get() + at, r.data, size_t(n) * sizeof(char16_t));
        r.data = block.get() + at;
        // Rooms are not copied, so a row that grows after a compaction moves on its next rewrite.
        r.room = 0;
        at += n;
    }
    std::vector<Block>().swap(m_blocks);
    m_blocks.push_back({std::move(block), std::max<qsizetype>(units, 1)});
    m_used = units;
    m_blockBytes = std::max<qsizetype>(units, 1) * qsizetype(sizeof(char16_t));
    m_storedUnits = units;
    m_unusedUnits = 0;
}

void ListRows::replaceRow(qsizetype row, const QStringList& cells)
{
    finishRow();
    for (const QString& c : cells)
        addCell(c);
    rewriteRow(row);
}

void ListRows::replaceCells(qsizetype row, const QList<std::pair<int, QString>>& cells)
{
    finishRow();
    // The row keeps at least its present cells and grows to the highest index given; a cell not
    // given is copied, and one past the row's end is empty, so giving only cell 5 of a 3-cell row
    // leaves cells 3 and 4 empty.
    int count = cellCount(row);
    for (const auto& [i, text] : cells)
        count = std::max(count, i + 1);
    for (int i = 0; i < count; ++i) {
        const auto given = std::find_if(cells.begin(), cells.end(), [i](const auto& c) { return c.first == i; });
        addCell(given != cells.end() ? QStringView(given->second) : cell(row, i));
    }
    rewriteRow(row);
}

void ListRows::removeRow(qsizetype row)
{
    finishRow();
    // The count drops only if the row was marked; its stretch and room are counted unused for
    // compactWhenWasteful.
    m_checkedCount -= marked(m_rows[size_t(row)]);
    dropStretch(m_rows[size_t(row)]);
    m_rows.erase(m_rows.begin() + row);
    compactWhenWasteful();
}

void ListRows::moveRow(qsizetype from, qsizetype to)
{
    finishRow();
    if (from == to)
        return;
    const auto at = [this](qsizetype i) { return m_rows.begin() + i; };
    // Rotation moves the single row: in a, b, c, d, moving 1 to 3 gives a, c, d, b, and moving 3
    // to 1 gives a, d, b, c.
    if (from < to)
        std::rotate(at(from), at(from + 1), at(to + 1));
    else
        std::rotate(at(to), at(from), at(from + 1));
}

void ListRows::reorder(const std::vector<int>& order)
{
    std::vector<Row> sorted;
    sorted.reserve(order.size());
    // Entry k of order names the old row that becomes row k; only the row records move, their
    // texts stay where they are.
    for (int i : order)
        sorted.push_back(m_rows[size_t(i)]);
    m_rows.swap(sorted);
}

// Counts the row records' capacity and the blocks; the building buffers are left out.
qsizetype ListRows::bytes() const { return qsizetype(m_rows.capacity() * sizeof(Row)) + m_blockBytes; }
