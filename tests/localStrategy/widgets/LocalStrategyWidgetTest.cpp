/*
 * Drives the strategy chooser through its child widgets while a runner answers the parameter
 * dialogs, so no dialog waits for a user. A test ticks the box, presses the button or changes the
 * combo; the runner records the dialog's title and then fills and starts it or rejects it. The
 * test then reads the chooser's widgets, its strategyModel and the recorded titles. An accepted
 * choice outlives its chooser, so a second one made in the same test starts with it.
 */
#include "StrategyWidgetFixture.h"

#include "localStrategy/widgets/LocalStrategyWidget.h"

#include <QCheckBox>

namespace {
// The chooser with its dialogs answered by the test: each opened dialog's
// type is recorded; accepted ones get valid parameters and the start button.
class LocalStrategyWidgetTest : public StrategyWidgetFixture
{
protected:
    std::unique_ptr<LocalStrategyWidget> makeChooser()
    {
        auto chooser = std::make_unique<LocalStrategyWidget>();
        // The lambda holds this, not copies, so a test may flip acceptDialogs after the chooser is
        // made, and the chooser must not outlive the fixture.
        chooser->setDialogRunner([this](StrategyParamDialog &dialog) {
            opened << dialog.windowTitle();
            if (!acceptDialogs)
                return int(QDialog::Rejected);
            // Plain findChild instead of child(), which would fail the test for a dialog without
            // such a spin box.
            if (QSpinBox *first = dialog.findChild<QSpinBox *>(QStringLiteral("spinBox")))
                first->setValue(5);
            if (QSpinBox *second = dialog.findChild<QSpinBox *>(QStringLiteral("spinBox_2")))
                second->setValue(2);
            start(dialog);
            // The click is handled before start returns, so the result is final here; a dialog
            // that refuses its values yields Rejected.
            return dialog.result();
        });
        return chooser;
    }

    QStringList opened;
    bool acceptDialogs = false;
};
} // namespace

TEST_F(LocalStrategyWidgetTest, FirstUseTickOpensTheDialogAndCancelUnticks)
{
    auto chooser = makeChooser();
    QCheckBox *box = child<QCheckBox>(*chooser, "checkBox");
    EXPECT_EQ(child<QComboBox>(*chooser, "comboBox")->currentText(), QStringLiteral("定时拆单"));
    EXPECT_EQ(child<QLabel>(*chooser, "label")->text(), QStringLiteral("-"));
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(opened.isEmpty());

    // Nothing has been accepted yet, so the tick has to ask for parameters; the runner rejects and
    // the tick must go again.
    box->click();
    EXPECT_EQ(opened, QStringList{"定时拆单"});
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(chooser->strategyModel.strategyType.isEmpty());
}

TEST_F(LocalStrategyWidgetTest, AcceptedChoiceTicksShowsAndIsPreselectedNextTime)
{
    auto chooser = makeChooser();
    acceptDialogs = true;
    child<QComboBox>(*chooser, "comboBox")->setCurrentText(QStringLiteral("随机冰山"));
    EXPECT_EQ(opened, QStringList{"随机冰山"});
    EXPECT_TRUE(chooser->isStrategyChecked());
    EXPECT_EQ(chooser->strategyModel.strategyType, QStringLiteral("随机冰山"));
    // 5 and 2 are the runner's spin box values; the last part comes from the dialog's own starting
    // state, which the runner leaves alone.
    EXPECT_EQ(chooser->strategyModel.param, QStringLiteral("5;2;指"));
    EXPECT_EQ(child<QLabel>(*chooser, "label")->text(), QStringLiteral("5;2;指"));

    // Unticking keeps the choice; ticking again opens nothing.
    child<QCheckBox>(*chooser, "checkBox")->click();
    child<QCheckBox>(*chooser, "checkBox")->click();
    EXPECT_EQ(opened.size(), 1);

    auto next = makeChooser();
    EXPECT_EQ(child<QComboBox>(*next, "comboBox")->currentText(), QStringLiteral("随机冰山"));
}

TEST_F(LocalStrategyWidgetTest, CancelledComboChangeRevertsToTheAcceptedType)
{
    auto chooser = makeChooser();
    acceptDialogs = true;
    // Accepts the type already shown, which gives the later cancelled change something to go back
    // to.
    child<QPushButton>(*chooser, "pushButton")->click();
    EXPECT_EQ(chooser->strategyModel.strategyType, QStringLiteral("定时拆单"));
    acceptDialogs = false;
    QComboBox *combo = child<QComboBox>(*chooser, "comboBox");
    combo->setCurrentText(QStringLiteral("VWAP"));
    EXPECT_EQ(opened, (QStringList{"定时拆单", "VWAP"}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("定时拆单"));
    EXPECT_EQ(chooser->strategyModel.strategyType, QStringLiteral("定时拆单"));
    // The revert itself opened no dialog.
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(LocalStrategyWidgetTest, UnknownStoredDefaultLeavesTheFirstItem)
{
    // A stored type for which the combo has no item.
    StrategyParamStore::save(QStringLiteral("其他"), QStringLiteral("1"));
    auto chooser = makeChooser();
    EXPECT_EQ(child<QComboBox>(*chooser, "comboBox")->currentText(), QStringLiteral("定时拆单"));
}
