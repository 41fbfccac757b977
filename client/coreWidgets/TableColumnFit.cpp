#include "coreWidgets/TableColumnFit.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <cmath>

TableColumnFit::TableColumnFit(QTableView *table, QVector<int> dropRanks)
    : QObject(table)
    , m_table(table)
    , m_viewport(table->viewport())
    , m_dropRanks(std::move(dropRanks))
{
    for (int column = 0; column < m_dropRanks.size(); ++column) {
        m_bases.append(table->columnWidth(column));
        m_needs.append(table->horizontalHeader()->sectionSizeHint(column));
        m_wants.append(m_needs.last());
    }
    m_leftOut.fill(false, m_dropRanks.size());
    m_outranks.fill(0, m_dropRanks.size());
    m_rowNumbers = !table->verticalHeader()->isHidden();
    m_viewport->installEventFilter(this);
}

void TableColumnFit::refit()
{
    QHeaderView *header = m_table->horizontalHeader();
    QVector<ColumnFitPlanner::Column> columns;
    // What every column takes with its texts whole.
    int naturalTotal = 0;
    for (int column = 0; column < m_bases.size(); ++column) {
        if (m_leftOut.at(column)) {
            // Nothing wide is never dropped: shown at no width, it is hidden.
            columns.append({0, 0, 0});
            continue;
        }
        // The texts of the rows in view (the panels write no others); a
        // column left out keeps the need it had when last shown, which a
        // hidden header section no longer tells.
        if (!m_table->isColumnHidden(column)) {
            const TextWidths texts = textWidths(column);
            m_needs[column] = std::max(header->sectionSizeHint(column), texts.needed);
            m_wants[column] = std::max(m_needs.at(column), texts.wanted);
        }
        columns.append({m_bases.at(column), m_needs.at(column), m_dropRanks.at(column), m_wants.at(column),
                        m_outranks.at(column)});
        naturalTotal += std::max({m_bases.at(column), m_needs.at(column), m_wants.at(column)});
    }
    // The row numbers go first: they tell the trader nothing about an order.
    // The view lays their room out (its viewport's margin) only at its next
    // layout, after a change of the rows (none without rows) or of their
    // visibility, and a change made during its own layout waits for another:
    // the room is the viewport and the margin as they are now, and the
    // columns never take more than the viewport has now, so that none is cut
    // at its edge meanwhile. The viewport's resize that follows the layout
    // fits them again.
    QHeaderView *rows = m_table->verticalHeader();
    const int rowNumbers = m_rowNumbers ? rows->sizeHint().width() : 0;
    const QRect inside = m_table->contentsRect();
    const QRect viewport = m_table->viewport()->geometry();
    const int margin = m_table->isRightToLeft() ? inside.right() - viewport.right() : viewport.left() - inside.left();
    const int room = viewport.width() + margin;
    const bool keepRowNumbers = m_rowNumbers && naturalTotal + rowNumbers <= room;
    if (m_rowNumbers && rows->isHidden() == keepRowNumbers)
        rows->setHidden(!keepRowNumbers);
    const int available = std::min(m_table->viewport()->width(), room - (keepRowNumbers ? rowNumbers : 0));
    const QVector<int> widths = ColumnFitPlanner::widths(columns, available);
    for (int column = 0; column < widths.size(); ++column) {
        if (m_table->isColumnHidden(column) != (widths.at(column) == 0))
            m_table->setColumnHidden(column, widths.at(column) == 0);
        if (widths.at(column) > 0 && m_table->columnWidth(column) != widths.at(column))
            m_table->setColumnWidth(column, widths.at(column));
    }
}

void TableColumnFit::setLeftOut(int column, bool leftOut)
{
    if (column < 0 || column >= m_leftOut.size() || m_leftOut.at(column) == leftOut)
        return;
    m_leftOut[column] = leftOut;
    refit();
}

void TableColumnFit::setDropRank(int column, int dropRank)
{
    if (column < 0 || column >= m_dropRanks.size() || m_dropRanks.at(column) == dropRank)
        return;
    m_dropRanks[column] = dropRank;
}

void TableColumnFit::setTextsOutrank(int column, int dropRank)
{
    if (column >= 0 && column < m_outranks.size())
        m_outranks[column] = dropRank;
}

int TableColumnFit::leastWidth() const
{
    int width = 0;
    for (int column = 0; column < m_needs.size(); ++column) {
        if (m_dropRanks.at(column) == 0 && !m_leftOut.at(column))
            width += m_needs.at(column);
    }
    return width;
}

// With the margins the item view keeps on either side of a text.
TableColumnFit::TextWidths TableColumnFit::textWidths(int column) const
{
    const QAbstractItemModel *model = m_table->model();
    const int first = std::max(0, m_table->rowAt(0));
    int last = m_table->rowAt(m_table->viewport()->height() - 1);
    if (last < 0)
        last = model->rowCount() - 1;
    const int margins = 2 * (m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1)
                        + int(m_table->showGrid());
    // The view lays a text out in fractions of a pixel and cuts it where it
    // is wider by any of them.
    const QFontMetricsF tableMetrics(m_table->font());
    TextWidths widest;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model->index(row, column);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const QVariant font = index.data(Qt::FontRole);
        const QFontMetricsF metrics = font.isValid() ? QFontMetricsF(font.value<QFont>()) : tableMetrics;
        const auto width = [&](const QString &part) { return int(std::ceil(metrics.horizontalAdvance(part))) + margins; };
        const QVariant needed = index.data(NeededTextRole);
        const int whole = width(text);
        widest.wanted = std::max(widest.wanted, whole);
        widest.needed = std::max(widest.needed, needed.isValid() ? width(needed.toString()) : whole);
    }
    return widest;
}

bool TableColumnFit::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport kept from construction: the table may be part way through
    // its destructor when its viewport's last events come, no longer a view.
    if (watched == m_viewport && event->type() == QEvent::Resize)
        refit();
    return QObject::eventFilter(watched, event);
}
