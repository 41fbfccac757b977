#pragma once

#include "support/Contrast.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSet>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

// What a cell of a grabbed view shows: its background (a pixel inside its
// top-left corner, clear of the centred text) and the ink of its text (the
// pixel that stands out from that background the most: anti-aliased edges
// blend into the background, the stems carry the text's colour itself).
struct CellPaint
{
    QColor background;
    QColor ink;

    static CellPaint of(const QImage &image, const QRect &cell)
    {
        CellPaint paint{image.pixelColor(cell.topLeft() + QPoint(2, 2)), QColor()};
        double most = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                const double contrast = contrastRatio(pixel, paint.background);
                if (contrast > most) {
                    most = contrast;
                    paint.ink = pixel;
                }
            }
        }
        return paint;
    }

    // Whether some pixel of the cell is that colour, within a few steps per
    // channel.
    static bool holds(const QImage &image, const QRect &cell, const QColor &colour)
    {
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.red() - colour.red()) <= 8 && std::abs(pixel.green() - colour.green()) <= 8
                    && std::abs(pixel.blue() - colour.blue()) <= 8)
                    return true;
            }
        }
        return false;
    }
};

// Checks the table's selected row as it is painted: the selection stands
// out from the unselected row `other` (a contrast of 3, the least the web
// accessibility guidelines ask of what is not text), and every text shown in
// the row reads on the selection (a contrast of 4.5 at least, their least
// for text of an ordinary size), a text with a colour of its own in that
// colour where the colour reads there. Adds the row's own colours to
// `colours`.
inline void expectSelectedRowReads(QTableWidget *table, int row, int other, QSet<QRgb> &colours)
{
    const QImage image = table->viewport()->grab().toImage();
    const auto cellOf = [&](int r, int column) { return table->visualRect(table->model()->index(r, column)); };
    int shown = 0;
    for (int column = 0; column < table->columnCount(); ++column) {
        QTableWidgetItem *item = table->item(row, column);
        if (table->isColumnHidden(column) || !item || item->text().isEmpty() || table->cellWidget(row, column))
            continue;
        const QRect cell = cellOf(row, column);
        if (!table->viewport()->rect().contains(cell))
            continue;
        const CellPaint paint = CellPaint::of(image, cell);
        if (shown++ == 0) {
            const QColor around = CellPaint::of(image, cellOf(other, column)).background;
            EXPECT_GE(contrastRatio(paint.background, around), 3.0)
                << "row " << row << ": " << paint.background.name().toStdString() << " beside "
                << around.name().toStdString();
        }
        EXPECT_GE(contrastRatio(paint.ink, paint.background), 4.5)
            << "row " << row << " column " << column << " \"" << item->text().toStdString()
            << "\": " << paint.ink.name().toStdString() << " on " << paint.background.name().toStdString();
        const QVariant own = item->data(Qt::ForegroundRole);
        if (own.isValid()) {
            const QColor colour = own.value<QColor>();
            colours.insert(colour.rgb());
            if (contrastRatio(colour, paint.background) >= 4.5) {
                EXPECT_TRUE(CellPaint::holds(image, cell, colour))
                    << "row " << row << " column " << column << ": " << colour.name().toStdString();
            }
        }
    }
    EXPECT_GT(shown, 0) << "row " << row;
}

// Clicks each row of the table in turn, at its cell of that column, and
// checks it selected as expectSelectedRowReads does, beside the next row.
inline void expectEverySelectedRowReads(QTableWidget *table, int column, QSet<QRgb> &colours)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, column)).center());
        const QList<QTableWidgetItem *> selected = table->selectedItems();
        ASSERT_FALSE(selected.isEmpty()) << "row " << row;
        ASSERT_EQ(selected.first()->row(), row);
        expectSelectedRowReads(table, row, (row + 1) % table->rowCount(), colours);
    }
}

// Checks every row of the table as it is painted with nothing selected:
// each text with a colour of its own shows in that colour and reads on its
// row (a contrast of 4.5 at least), on the white rows and on the grey ones
// between them alike. Adds the rows' colours to `colours`.
inline void expectOrdinaryRowsRead(QTableWidget *table, QSet<QRgb> &colours)
{
    table->clearSelection();
    const QImage image = table->viewport()->grab().toImage();
    QSet<QRgb> backgrounds;
    int coloured = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            QTableWidgetItem *item = table->item(row, column);
            if (table->isColumnHidden(column) || !item || item->text().isEmpty() || table->cellWidget(row, column))
                continue;
            const QRect cell = table->visualRect(table->model()->index(row, column));
            if (!table->viewport()->rect().contains(cell))
                continue;
            const QColor background = CellPaint::of(image, cell).background;
            backgrounds.insert(background.rgb());
            const QVariant own = item->data(Qt::ForegroundRole);
            if (!own.isValid())
                continue;
            ++coloured;
            const QColor colour = own.value<QBrush>().color();
            colours.insert(colour.rgb());
            EXPECT_TRUE(CellPaint::holds(image, cell, colour))
                << "row " << row << " column " << column << ": " << colour.name().toStdString();
            EXPECT_GE(contrastRatio(colour, background), 4.5)
                << "row " << row << " column " << column << " \"" << item->text().toStdString()
                << "\": " << colour.name().toStdString() << " on " << background.name().toStdString();
        }
    }
    EXPECT_GT(coloured, 0);
    // Both kinds of row were painted, when there are two rows.
    if (table->rowCount() > 1) {
        EXPECT_GE(backgrounds.size(), 2);
    }
}

// The font the client's tables take on Linux (the generic Unix theme's
// system font), smaller than the offscreen platform's: the thin strokes of
// its glyphs blend into the row, and a text colour reads lighter than the
// colour itself.
inline QFont clientTableFont()
{
    return QFont(QStringLiteral("Sans Serif"), 9);
}

// Checks every row of the table as painted, in the client's table font and
// with nothing selected: each text with a colour of its own, as its strokes
// come out (its ink), reads on its row (a contrast of 4.5 at least), on the
// white rows and the grey ones alike.
inline void expectRenderedTextsRead(QTableWidget *table)
{
    table->setFont(clientTableFont());
    table->clearSelection();
    const QImage image = table->viewport()->grab().toImage();
    int coloured = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            QTableWidgetItem *item = table->item(row, column);
            if (table->isColumnHidden(column) || !item || item->text().isEmpty() || table->cellWidget(row, column)
                || !item->data(Qt::ForegroundRole).isValid())
                continue;
            const QRect cell = table->visualRect(table->model()->index(row, column));
            if (!table->viewport()->rect().contains(cell))
                continue;
            ++coloured;
            const CellPaint paint = CellPaint::of(image, cell);
            EXPECT_GE(contrastRatio(paint.ink, paint.background), 4.5)
                << "row " << row << " column " << column << " \"" << item->text().toStdString() << "\": "
                << item->data(Qt::ForegroundRole).value<QBrush>().color().name().toStdString() << " comes out "
                << paint.ink.name().toStdString() << " on " << paint.background.name().toStdString();
        }
    }
    EXPECT_GT(coloured, 0);
}
