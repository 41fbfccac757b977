#include "form/market/BaseDockForm.h"

#include "form/market/BaseForm.h"

#include <QPointer>
#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class MarketForm : public BaseForm
{
public:
    explicit MarketForm(int market)
        : market(market)
    {
    }
    void showInstrument(QString, int, StackedWidgetShowType) override {}
    void setConnect(bool) override {}
    int backQuote(QString) override { return market; }

    const int market;
};

// Leaves backQuote() to the base class, so the dock gets the same 4 as with no form at all and
// keeps its title.
class PlainForm : public BaseForm
{
public:
    void showInstrument(QString, int, StackedWidgetShowType) override {}
    void setConnect(bool) override {}
};

TEST(BaseDockFormTest, MarketTitleFollowsTheContent)
{
    BaseDockForm dock("dock");
    EXPECT_EQ(dock.setMarketTitle("rb2501"), 4);
    EXPECT_EQ(dock.windowTitle(), "dock");
    dock.setForm(new PlainForm);
    EXPECT_EQ(dock.setMarketTitle("rb2501"), 4);
    EXPECT_EQ(dock.windowTitle(), "dock");

    struct Case
    {
        int market;
        QString title;
    };
    // 6 and 2 share one title, yet the returned number still tells them apart.
    const Case cases[] = {{0, "期货"}, {1, "期权"}, {6, "外盘"}, {2, "外盘"}};
    for (const Case &c : cases) {
        dock.setForm(new MarketForm(c.market));
        EXPECT_EQ(dock.setMarketTitle("x"), c.market);
        EXPECT_EQ(dock.windowTitle(), c.title) << c.market;
    }
}

TEST(BaseDockFormTest, SecondContentDeletesTheFirstAndOnlyItsSignalsArrive)
{
    BaseDockForm dock("dock");
    // Turns null when the form is destroyed, so the deletion can be checked without touching freed
    // memory.
    QPointer<BaseForm> first = new PlainForm;
    dock.setForm(first);
    QSignalSpy changes(&dock, &BaseDockForm::instrumentChange);
    emit first->instrumentChange("a");
    EXPECT_EQ(changes.size(), 1);
    auto *second = new PlainForm;
    dock.setForm(second);
    // The first may be the sender of the signal being handled: it goes
    // later, and is silent meanwhile.
    emit first->instrumentChange("late");
    EXPECT_EQ(changes.size(), 1);
    // No event loop runs here, so the deferred deletion happens only when its event is sent by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(dock.form, second);
    emit second->instrumentChange("b");
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(1).at(0).toString(), "b");
}

TEST(BaseDockFormTest, FormMenuHasThreeEntries)
{
    // The spy keeps signal arguments as QVariant, which needs the type registered.
    qRegisterMetaType<Qt::Orientation>("Qt::Orientation");
    PlainForm form;
    const QList<QAction *> actions = form.contextMenu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions.at(0)->text(), "上下布局");
    EXPECT_EQ(actions.at(2)->objectName(), "actionClose");
    QSignalSpy opened(&form, &BaseForm::openWidget);
    actions.at(1)->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).at(0).value<Qt::Orientation>(), Qt::Horizontal);
    EXPECT_EQ(form.sizeHint(), QSize(200, 200));
}

} // namespace
