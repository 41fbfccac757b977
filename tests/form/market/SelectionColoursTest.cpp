#include "form/market/SelectionColours.h"

#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// The measure against the guidelines' own figures: black on white is 21,
// a colour on itself 1, the order does not matter, and the grey the
// guidelines give as the least for small text on white, #767676, is 4.5.
TEST(SelectionColoursTest, ContrastIsTheGuidelinesRatio)
{
    const struct
    {
        QColor a;
        QColor b;
        double ratio;
    } cases[] = {{Qt::black, Qt::white, 21.0},
                 {Qt::white, Qt::black, 21.0},
                 {QColor(200, 0, 0), QColor(200, 0, 0), 1.0},
                 {QColor(0x76, 0x76, 0x76), Qt::white, 4.54}};
    for (const auto &c : cases)
        EXPECT_NEAR(SelectionColours::contrast(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
}

// A text colour that reads on the highlight stays, down to the bound; one
// just under it, and no colour at all, give the highlight's text colour.
TEST(SelectionColoursTest, TextKeepsItsColourWhereItReads)
{
    const QColor text = SelectionColours::highlightedText;
    const QColor navy = SelectionColours::highlight;
    EXPECT_EQ(SelectionColours::textOn(QColor(255, 60, 60), navy, text), QColor(255, 60, 60));
    EXPECT_EQ(SelectionColours::textOn(QColor(200, 0, 0), navy, text), text);
    EXPECT_EQ(SelectionColours::textOn(QColor(0, 220, 0), navy, text), QColor(0, 220, 0));
    EXPECT_EQ(SelectionColours::textOn(QColor(), navy, text), text);
    EXPECT_EQ(SelectionColours::textOn(Qt::black, navy, text), text);
    // The bound: a grey at a contrast of 4.5 on black stays, the next
    // darker one does not.
    int least = 0;
    while (SelectionColours::contrast(QColor(least, least, least), Qt::black) < SelectionColours::readableContrast)
        ++least;
    EXPECT_EQ(SelectionColours::textOn(QColor(least, least, least), Qt::black, text), QColor(least, least, least));
    EXPECT_EQ(SelectionColours::textOn(QColor(least - 1, least - 1, least - 1), Qt::black, text), text);

    QTableWidget table;
    SelectionColours::install(&table);
    EXPECT_EQ(table.palette().color(QPalette::Active, QPalette::Highlight), navy);
    EXPECT_EQ(table.palette().color(QPalette::Inactive, QPalette::Highlight), navy);
    EXPECT_EQ(table.palette().color(QPalette::Active, QPalette::HighlightedText), text);
    // The rows the tables' colours are chosen for, whatever the theme.
    EXPECT_EQ(table.palette().color(QPalette::Active, QPalette::Base), SelectionColours::rowBase);
    EXPECT_EQ(table.palette().color(QPalette::Inactive, QPalette::AlternateBase), SelectionColours::alternateRowBase);
    EXPECT_EQ(table.palette().color(QPalette::Active, QPalette::Text), SelectionColours::rowText);
}

// Every text colour of the tables that take the navy selection: on their
// ordinary rows, white and grey, each reads at 4.5 at least in its own
// colour; selected, each gives way to white, which reads on the navy.
TEST(SelectionColoursTest, EveryTextOfTheTablesReads)
{
    const QColor white = SelectionColours::highlightedText;
    const struct
    {
        const char *texts;
        QColor own;
    } cases[] = {
        {"待确认核算, 资金非最新, 未连接, 买, profit > 0, 已撤单, 错误 (orders, log), 已过期, 已停止", QColor(200, 0, 0)},
        {"正常 (account), 卖, profit < 0, 已成交, 已确认, 正常, 运行中", QColor(0, 128, 0)},
        {"暂停", QColor(128, 96, 0)},
        {"已触发, 已完成", QColor(170, 70, 0)},
        {"未开始, no profit, a ratio not applied", QColor(105, 105, 105)},
        {"警告 (log)", QColor(22, 7, 201)},
        {"order texts, a position's price spread of 0", QColor(0, 0, 0)},
    };
    for (const auto &c : cases) {
        for (const QColor &row : {SelectionColours::rowBase, SelectionColours::alternateRowBase})
            EXPECT_GE(SelectionColours::contrast(c.own, row), 4.5) << c.texts << " on " << row.name().toStdString();
        const QColor painted = SelectionColours::textOn(c.own, SelectionColours::highlight, white);
        EXPECT_EQ(painted, white) << c.texts;
        EXPECT_GE(SelectionColours::contrast(painted, SelectionColours::highlight), 4.5) << c.texts;
    }
    EXPECT_GE(SelectionColours::contrast(SelectionColours::rowText, SelectionColours::alternateRowBase), 4.5);
}

} // namespace
