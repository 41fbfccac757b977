#include "localCondOrder/CondOrderDialogServices.h"
#include "localCondOrder/CondOrderListBoxes.h"

#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

// The boxes every tab of the conditional-order list shows go to the list's
// services, with the list as their parent and the system's own words.
TEST(CondOrderListBoxesTest, BoxesGoToTheServicesWithTheListAsParent)
{
    QWidget list;
    QStringList shown;
    CondOrderDialogServices services;
    services.showMessage = [&](QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text) {
        EXPECT_EQ(parent, &list);
        EXPECT_EQ(icon, QMessageBox::Critical);
        shown << QStringLiteral("message|%1|%2").arg(title, text);
    };
    bool answer = true;
    const CondOrderListBoxes boxes(&list, services, [&](QWidget *parent, const QString &title, const QString &text) {
        EXPECT_EQ(parent, &list);
        shown << QStringLiteral("question|%1|%2").arg(title, text);
        return answer;
    });

    boxes.refuse(QStringLiteral("启动"), QStringLiteral("移仓状态无法启动"));
    EXPECT_TRUE(boxes.confirm(QStringLiteral("删除"), QStringLiteral("网格单正在运行，是否停止并删除?")));
    answer = false;
    // A pause cancels nothing at the broker; the trader is told before.
    EXPECT_FALSE(boxes.confirmPause());

    EXPECT_EQ(shown, (QStringList{"message|启动|移仓状态无法启动", "question|删除|网格单正在运行，是否停止并删除?",
                                  "question|暂停|暂停操作不会进行撤单，需要手动处理委托，是否继续暂停?"}));
    EXPECT_EQ(boxes.dialogParent(), &list);
    EXPECT_EQ(&boxes.dialogServices(), &services);
}
