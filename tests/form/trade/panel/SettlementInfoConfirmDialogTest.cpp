/*
 * Drives the settlement confirmation dialog through its child widgets, without showing it or
 * entering exec(): what the two buttons leave in the result and the no-confirm flag, whether the
 * text appears unparsed, and whether statement columns align in the view's font.
 */
#include "form/trade/panel/SettlementInfoConfirmDialog.h"

#include "support/StatementColumns.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(SettlementInfoConfirmDialogTest, DecisionAndCheckBox)
{
    struct Case {
        const char *name;
        bool tick;
        const char *button;
        QDialog::DialogCode result;
        bool noConfirm;
    };
    // The last row ticks the box and then cancels: the flag must stay false, because a tick counts
    // only together with an accepted dialog.
    const Case cases[] = {
        {"confirm without box", false, "BtnAccept", QDialog::Accepted, false},
        {"confirm with box", true, "BtnAccept", QDialog::Accepted, true},
        {"cancel with box", true, "BtnCancel", QDialog::Rejected, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SettlementInfoConfirmDialog dialog{QString()};
        dialog.findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(c.tick);
        dialog.findChild<QPushButton *>(QLatin1String(c.button))->click();
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(dialog.noConfirmThisMonth, c.noConfirm);
    }
}

TEST(SettlementInfoConfirmDialogTest, MarkupShownLiterally)
{
    // Were this parsed as HTML, toPlainText() would drop the <b> tags and turn "&amp;" into "&",
    // so the comparison below would fail.
    const QString text = QStringLiteral("<b>结算单</b>\n&amp;");
    SettlementInfoConfirmDialog dialog(text);
    auto *view = dialog.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"));
    EXPECT_EQ(view->toPlainText(), text);
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("确认核算单"));
}

TEST(SettlementInfoConfirmDialogTest, StatementColumnsLineUp)
{
    SettlementInfoConfirmDialog dialog(statementTableLines().join(QLatin1Char('\n')));
    EXPECT_TRUE(statementRulesLineUp(dialog.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"))->font()));
}
