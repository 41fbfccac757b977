/*
 * Drives two small text dialogs through their named child widgets and checks what they show and
 * return. The edit dialog is run once per table row, ending in a click or a rejection; the display
 * dialog is filled from a list of lines, read back and then confirmed.
 */
#include "form/EditStringDialog.h"
#include "coreWidgets/ShowStringDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

TEST(EditStringDialogTest, ConfirmTakesTheLineAsTypedCancelLeavesItEmpty)
{
    const struct {
        const char *typed;
        bool confirm;
        int result;
        const char *edited;
    } cases[] = {
        {"", true, QDialog::Accepted, ""},
        {"  工作区 2 ", true, QDialog::Accepted, "  工作区 2 "},
        {"不要", false, QDialog::Rejected, ""},
    };
    // A new dialog per row keeps one row's text and result from reaching the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EditStringDialog dialog("重命名", "工作区名", "旧名");
        EXPECT_EQ(dialog.windowTitle(), "重命名");
        EXPECT_EQ(dialog.findChild<QLabel *>("label")->text(), "工作区名");
        auto *line = dialog.findChild<QLineEdit *>("lEditString");
        EXPECT_EQ(line->text(), "旧名");
        line->setText(QString::fromUtf8(c.typed));
        if (c.confirm)
            dialog.findChild<QPushButton *>("pushButton")->click();
        else
            dialog.reject();
        EXPECT_EQ(dialog.result(), c.result);
        // The blanks around "  工作区 2 " must survive, and a rejected "不要" must leave nothing
        // behind.
        EXPECT_EQ(dialog.editedText, QString::fromUtf8(c.edited));
    }
}

TEST(ShowStringDialogTest, EachLineIsOneParagraphInOrderAndShownAsWritten)
{
    const QList<QStringList> cases{{}, {"第一行"}, {"a", "<b>不是粗体</b>", "c"}};
    for (const QStringList &lines : cases) {
        ShowStringDialog dialog("日志", lines);
        EXPECT_EQ(dialog.windowTitle(), "日志");
        const QTextDocument *document = dialog.findChild<QTextBrowser *>("textBrowser")->document();
        // An empty QTextDocument still has one block, so comparing blockCount() with a list size
        // of 0 would fail.
        if (lines.isEmpty()) {
            EXPECT_TRUE(document->isEmpty());
            continue;
        }
        EXPECT_EQ(document->blockCount(), lines.size());
        // Plain text has to match, so "<b>不是粗体</b>" must keep its tags and not turn into bold
        // text.
        EXPECT_EQ(dialog.shownText(), lines.join('\n'));
        dialog.findChild<QPushButton *>("pushButton")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

} // namespace
