#include "OrderPathsBrokerFixture.h"

#include "form/trade/CheckBoxTableHeaderView.h"
#include "form/trade/panel/AccountDetailPanelWidget.h"

#include <QCheckBox>
#include <QTableWidget>
#include <QTest>

namespace {

// The account table over the three accounts of ratios 1, 2 and 0.5, its
// header driven by the mouse, and what the front receives for 3 lots
// bought from the standard entry.
class RatioBoxBrokerTest : public OrderPathsBrokerFixture
{
protected:
    void SetUp() override
    {
        OrderPathsBrokerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startAccounts({1, 2, 0.5}, true));
        TradePanelServices services;
        services.traderData = traders.get();
        services.engine = manager.get();
        services.addLog = [](int, const QString &) {};
        services.message = [this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
            boxes << title + QLatin1Char('|') + text;
        };
        panel = std::make_unique<AccountDetailPanelWidget>(nullptr, services);
        QList<TraderDataManagerTypes::TraderData *> rows;
        for (const Account &a : accounts)
            rows << traders->getAccount(QString::number(a.model.id));
        panel->setAccountList(rows, 2);
        panel->resize(1400, 300);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        ASSERT_TRUE(waitFor([&] { return ratios() == "1 2 0.5"; }, kLimitMs)) << ratios().toStdString();
        header = qobject_cast<CheckBoxTableHeaderView *>(panel->dataTable()->horizontalHeader());
        ASSERT_NE(header, nullptr);
    }

    void TearDown() override
    {
        panel.reset();
        OrderPathsBrokerFixture::TearDown();
    }

    // Column 3 as the trader reads it, struck-out ratios in brackets.
    QString ratios() const
    {
        QStringList shown;
        for (int row = 0; row < 3; ++row) {
            const QTableWidgetItem *item = panel->dataTable()->item(row, 3);
            if (!item)
                return QString();
            shown << (item->font().strikeOut() ? "[" + item->text() + "]" : item->text());
        }
        return shown.join(' ');
    }

    void clickHeader(const QPoint &at) { QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at); }

    // 3 lots bought at once from the standard entry: what the front
    // received, "broker/user lots" apart by commas.
    QString buyThreeLots()
    {
        const int mark = inserts();
        std::unique_ptr<NormalInputWidget> entry = openEntry(3);
        ClientInput::clickCentre(entry->findChild<QCheckBox *>("fastOrderCheckBox"));
        ClientInput::clickCentre(entry->findChild<QWidget *>("frmBuyOuter"));
        EXPECT_TRUE(waitFor([&] { return insertsSince(mark).size() >= 3; }, kLimitMs))
            << insertsSince(mark).join(", ").toStdString() << " / " << boxes.join(", ").toStdString();
        return insertsSince(mark).join(", ");
    }

    std::unique_ptr<AccountDetailPanelWidget> panel;
    CheckBoxTableHeaderView *header = nullptr;
};

// Clicks in the "倍率" section beside its box (on its caption, at its right,
// below the box) leave ratio ordering on: 3 lots go as 3, 6 and 1. A click
// on the box turns it off: the column still shows 1, 2 and 0.5, struck out,
// and 3 lots go as 3 to each account. A click on the box turns it on again.
TEST_F(RatioBoxBrokerTest, OnlyAClickOnTheBoxTurnsRatioOrdering)
{
    const QRect box = header->boxRect(3);
    ASSERT_FALSE(box.isEmpty());
    const int left = header->sectionViewportPosition(3);
    const QPoint beside[] = {{box.right() + 10, box.center().y()},
                             {left + header->sectionSize(3) - 8, header->height() / 2},
                             {box.center().x(), box.bottom() + 2}};
    for (const QPoint &at : beside) {
        ASSERT_FALSE(box.contains(at));
        ASSERT_LT(at.x(), left + header->sectionSize(3));
        ASSERT_LT(at.y(), header->height());
        clickHeader(at);
    }
    EXPECT_TRUE(traders->ratioOrderEnabled);
    EXPECT_EQ(ratios(), "1 2 0.5");
    EXPECT_EQ(buyThreeLots(), "8888/880001 1, 9999/880001 3, 9999/880002 6");

    clickHeader(box.center());
    EXPECT_FALSE(traders->ratioOrderEnabled);
    ASSERT_TRUE(waitFor([&] { return ratios() == "[1] [2] [0.5]"; }, kLimitMs)) << ratios().toStdString();
    EXPECT_EQ(buyThreeLots(), "8888/880001 3, 9999/880001 3, 9999/880002 3");

    clickHeader(box.center());
    EXPECT_TRUE(traders->ratioOrderEnabled);
    ASSERT_TRUE(waitFor([&] { return ratios() == "1 2 0.5"; }, kLimitMs)) << ratios().toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(", ").toStdString();
}

} // namespace
