/*
 * Operates the drawing settings dialog through its child widgets, found by object name, and checks
 * what it displays and what it writes back into its param. The tests start from one segment and
 * change the fields that matter to them. Pressing OK enters the modal loop of the dialog, so the
 * click and the closing of a message box are done from timers set up beforehand. The widgets need
 * a running QApplication.
 */
#include "ChartTestTimes.h"

#include "quotedisplay/QdDrawParamDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace QuoteDisplay;

namespace {

QdDrawObjectParam segment()
{
    QdDrawObjectParam param;
    // Tool 2 is the segment, and styles count from 1, so style 2 is the second entry of the combo
    // box.
    param.toolType = 2;
    param.time1 = bj(2026, 12, 11, 9, 30);
    param.price1 = 3500;
    param.time2 = bj(2026, 12, 11, 10, 0);
    param.price2 = 3520.5;
    param.width = 3;
    param.style = 2;
    return param;
}

// Presses OK and returns the text of the box the dialog then shows (closing
// it), or an empty text when the dialog closed without one.
QString pressOk(QdDrawParamDialog &dialog)
{
    QString message;
    QTimer watcher;
    // A repeating timer with interval 0 also fires inside the nested loop of a message box, where
    // it can read the box and close it. While the dialog itself is the active modal widget, the
    // cast gives null and nothing happens.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            message = box->windowTitle() + QLatin1Char('|') + box->text();
            box->accept();
        }
    });
    watcher.start(0);
    // Queued before exec and run once its loop starts. If OK opens a message box, click returns
    // only after the watcher has closed it.
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        // Still visible means that OK was refused. Without this reject, exec would not return; it
        // is also why a refusal ends with the result Rejected.
        if (dialog.isVisible())
            dialog.reject();
    });
    dialog.exec();
    return message;
}

TEST(QdDrawParamDialogTest, ShowsTheDrawing)
{
    QdDrawObjectParam param = segment();
    // Both values are out of range on purpose: the checks below expect width 1 and the first
    // style.
    param.width = 0;
    param.style = 7;
    QdDrawParamDialog dialog(param, 1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("绘图设置"));
    EXPECT_EQ(dialog.size(), QSize(420, 220));
    auto *style = dialog.findChild<QComboBox *>(QStringLiteral("styleCombo"));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->count(), 3);
    EXPECT_EQ(style->itemText(0), QStringLiteral("实线"));
    EXPECT_EQ(style->itemText(1), QStringLiteral("虚线"));
    EXPECT_EQ(style->itemText(2), QStringLiteral("点线"));
    EXPECT_EQ(style->currentText(), QStringLiteral("实线"));
    EXPECT_EQ(dialog.findChild<QSpinBox *>(QStringLiteral("widthSpin"))->value(), 1);
    auto *time1 = dialog.findChild<QDateTimeEdit *>(QStringLiteral("time1Edit"));
    // Exchange wall-clock time whatever the machine's zone.
    EXPECT_EQ(time1->text(), QStringLiteral("2026-12-11 09:30:00"));
    // The second constructor argument, 1 here, sets the decimals of the price boxes.
    EXPECT_EQ(dialog.findChild<QDoubleSpinBox *>(QStringLiteral("price2Spin"))->decimals(), 1);
    EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("colorButton"))->styleSheet(),
              QStringLiteral("background-color:#ffff00;"));
}

TEST(QdDrawParamDialogTest, AcceptsEditedValues)
{
    QdDrawParamDialog dialog(segment(), 2);
    dialog.findChild<QComboBox *>(QStringLiteral("styleCombo"))->setCurrentIndex(2);
    // Two decimals were passed above; with one, the spin box would round 3490.25.
    dialog.findChild<QDoubleSpinBox *>(QStringLiteral("price1Spin"))->setValue(3490.25);
    EXPECT_EQ(pressOk(dialog), QString());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Combo index 2 is stored as style 3.
    EXPECT_EQ(dialog.param.style, 3);
    EXPECT_EQ(dialog.param.price1, 3490.25);
    EXPECT_EQ(dialog.param.width, 3);
    EXPECT_EQ(dialog.param.toolType, 2);
    EXPECT_EQ(dialog.param.time1, segment().time1);
}

TEST(QdDrawParamDialogTest, RefusesEqualAnchors)
{
    QdDrawParamDialog dialog(segment(), 2);
    auto *time2 = dialog.findChild<QDateTimeEdit *>(QStringLiteral("time2Edit"));
    // Time and price must both match for a refusal, so time 2 is copied from time 1 and price 2 is
    // set to the 3500 of price 1.
    time2->setDateTime(dialog.findChild<QDateTimeEdit *>(QStringLiteral("time1Edit"))->dateTime());
    dialog.findChild<QDoubleSpinBox *>(QStringLiteral("price2Spin"))->setValue(3500);
    EXPECT_EQ(pressOk(dialog), QStringLiteral("错误|两个锚点不能完全相同"));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The record is untouched.
    EXPECT_EQ(dialog.param.price2, 3520.5);
}

TEST(QdDrawParamDialogTest, OtherToolsGetNoEditor)
{
    QdDrawObjectParam param = segment();
    param.toolType = 0;
    QdDrawParamDialog dialog(param, 2);
    // Searched without a name, so this finds a combo box of any name.
    EXPECT_EQ(dialog.findChild<QComboBox *>(), nullptr);
    EXPECT_EQ(pressOk(dialog), QString());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
