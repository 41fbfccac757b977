/*
 * Lays out a row of radio buttons, a stretch and push buttons at several widths and checks how the
 * layout wraps them. The one-line width is taken from the size hint, and the other widths derive
 * from it, so the cases hold for whatever font and style is in use. Each narrow width gets a new
 * row, which keeps an earlier arrangement from influencing the next.
 */
#include "coreWidgets/FlowLayout.h"

#include "support/WholeText.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>

#include <gtest/gtest.h>

namespace {

// The position panel's row: two choices on the left, the close buttons
// pushed to the right end.
struct CloseRow
{
    CloseRow()
    {
        // The row takes ownership of the layout and becomes the parent of the widgets added to it,
        // so the raw pointers kept here need no deletion.
        row.setLayout(layout);
        layout->addWidget(new QRadioButton(QStringLiteral("合并持仓")));
        layout->addWidget(new QRadioButton(QStringLiteral("明细持仓")));
        layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        for (const char *caption : {"平33%", "平50%", "平100%", "自定义", "一键清仓"}) {
            auto *button = new QPushButton(QString::fromUtf8(caption));
            button->setMinimumSize(80, 30);
            buttons.append(button);
            layout->addWidget(button);
        }
    }

    // Lays the row out at that width, as high as its lines need.
    void fit(int width)
    {
        // The height depends on the width, because narrower rows need more lines; a fixed height
        // would cut the lower ones off.
        row.resize(width, layout->heightForWidth(width));
        row.show();
        QApplication::processEvents();
        layout->activate();
    }

    QWidget row;
    FlowLayout *layout = new FlowLayout;
    QList<QPushButton *> buttons;
};

TEST(FlowLayoutTest, OneLineWhereItFitsElseMoreLinesEveryCaptionWhole)
{
    CloseRow wide;
    const int oneLine = wide.layout->sizeHint().width();
    wide.fit(oneLine + 100);
    EXPECT_EQ(wide.layout->lineCount(wide.row.width()), 1);
    // The stretch pushes the buttons to the right end.
    EXPECT_EQ(wide.buttons.last()->geometry().right(), wide.row.contentsRect().right() - wide.layout->contentsMargins().right());

    // One pixel short of the hint is the widest case that has to wrap, and the layout's own
    // minimum width is the narrowest it claims to manage.
    for (int width : {oneLine - 1, oneLine / 2, wide.layout->minimumSize().width()}) {
        SCOPED_TRACE(width);
        CloseRow narrow;
        narrow.fit(width);
        EXPECT_GT(narrow.layout->lineCount(width), 1);
        QList<QWidget *> shown;
        for (int i = 0; i < narrow.layout->count(); ++i) {
            // The stretch is an item without a widget, so it is left out of the overlap check.
            if (QWidget *widget = narrow.layout->itemAt(i)->widget())
                shown.append(widget);
        }
        for (QPushButton *button : narrow.buttons)
            EXPECT_TRUE(buttonWhole(button)) << button->text().toStdString();
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(narrow.row.rect().contains(shown.at(i)->geometry())) << i;
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown.at(i)->geometry().intersects(shown.at(j)->geometry())) << i << " " << j;
        }
    }
}

} // namespace
