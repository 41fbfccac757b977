/*
 * Drives the update dialog from outside: the tests find its child widgets by object name, so
 * renaming a widget breaks them just as a changed text would. One test fills in versions and memo,
 * one compares an untouched dialog with a table of geometry, font and text, and one runs the
 * dialog modally and presses each button.
 */
#include "upgrade/UpdateInfoDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

TEST(UpdateInfoDialogTest, ShowsVersionsAndMemo)
{
    UpdateInfoDialog dialog;
    dialog.setVersionInfo(QStringLiteral("1.0.0.1"), QStringLiteral("1.0.2.0"),
                          QStringLiteral("<b>修复</b>若干问题"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("lblCurrentVersion"))->text(), QStringLiteral("1.0.0.1"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("lblLatestVersion"))->text(), QStringLiteral("1.0.2.0"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("lblUpdateContent"))->text(),
              QStringLiteral("<b>修复</b>若干问题"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("版本更新"));
    // Equal minimum and maximum sizes pin the dialog at 562 by 352, so it cannot be resized.
    EXPECT_EQ(dialog.minimumSize(), QSize(562, 352));
    EXPECT_EQ(dialog.maximumSize(), QSize(562, 352));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowTitleHint));
    // CustomizeWindowHint drops the default title bar hints, so the title has to be asked for
    // again while the close button stays off.
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST(UpdateInfoDialogTest, FormMatchesDesign)
{
    struct Case
    {
        const char *name;
        QRect geometry;
        int pointSize;
        bool bold;
        const char *text;
    };
    const Case cases[] = {
        {"label", QRect(40, 60, 71, 21), 11, true, "当前版本:"},
        {"lblCurrentVersion", QRect(130, 60, 111, 21), 11, false, "当前程序版本"},
        {"label_2", QRect(310, 60, 71, 21), 11, true, "最新版本:"},
        {"lblLatestVersion", QRect(400, 60, 111, 21), 11, false, "最新程序版本"},
        {"label_3", QRect(40, 120, 71, 21), 11, true, "更新内容:"},
        {"lblUpdateContent", QRect(130, 120, 361, 131), 11, false, ""},
        {"cancelButton", QRect(410, 290, 121, 31), 17, false, "取消更新"},
        {"okButton", QRect(260, 290, 121, 31), 17, false, "确定更新"},
    };
    UpdateInfoDialog dialog;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *widget = dialog.findChild<QWidget *>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), c.geometry);
        EXPECT_EQ(widget->font().pointSize(), c.pointSize);
        EXPECT_EQ(widget->font().bold(), c.bold);
        // Labels and buttons have no common base class with a text(), so the text is read through
        // the Qt property that both declare.
        const QString text = widget->property("text").toString();
        EXPECT_EQ(text, QString::fromUtf8(c.text));
    }
    const auto content = dialog.findChild<QLabel *>(QStringLiteral("lblUpdateContent"));
    // Masked because alignment() may hold further flags; only left and top must both be set.
    EXPECT_EQ(content->alignment() & (Qt::AlignLeft | Qt::AlignTop), Qt::AlignLeft | Qt::AlignTop);
}

TEST(UpdateInfoDialogTest, ButtonsAcceptAndReject)
{
    const std::pair<const char *, int> cases[] = {{"okButton", QDialog::Accepted},
                                                  {"cancelButton", QDialog::Rejected}};
    for (const auto &c : cases) {
        UpdateInfoDialog dialog;
        auto button = dialog.findChild<QPushButton *>(QString::fromLatin1(c.first));
        ASSERT_NE(button, nullptr);
        // exec() blocks in its own event loop, so the click is queued beforehand and delivered
        // once that loop runs.
        QTimer::singleShot(0, button, &QPushButton::click);
        EXPECT_EQ(dialog.exec(), c.second) << c.first;
    }
}

} // namespace
