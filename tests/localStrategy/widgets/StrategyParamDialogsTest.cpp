/*
 * Checks the four parameter dialogs by filling their spin boxes, combos and check boxes by name
 * and clicking the start button, without ever running them modally. A valid form closes as
 * accepted, puts its type and a semicolon-separated parameter string into strategyModel and saves
 * both through StrategyParamStore; a refused one shows a message and changes neither. The tables
 * pair a factory with a fill function, so one loop can make fresh dialogs of different classes.
 * What is stored goes to the data directory the fixture sets up for each test.
 */
#include "StrategyWidgetFixture.h"

#include "localStrategy/widgets/straIceBergDialog.h"
#include "localStrategy/widgets/straSplitTimeDialog.h"
#include "localStrategy/widgets/straTWapDialog.h"
#include "localStrategy/widgets/straVWapDialog.h"

#include <QCheckBox>
#include <QFile>

namespace {
using StrategyParamDialogsTest = StrategyWidgetFixture;
}

TEST_F(StrategyParamDialogsTest, FormsCarryTheirTitlesAndSizes)
{
    straIceBergDialog iceberg;
    straSplitTimeDialog split;
    straTWapDialog twap;
    straVWapDialog vwap;
    const struct
    {
        // Points at the dialogs on the stack above, which must therefore be declared before the
        // table.
        QDialog *dialog;
        QString title;
        QSize size;
    } cases[] = {{&iceberg, "随机冰山", {221, 328}},
                 {&split, "定时拆单", {221, 328}},
                 {&twap, "TWAP", {274, 328}},
                 {&vwap, "VWAP", {264, 328}}};
    for (const auto &c : cases) {
        EXPECT_EQ(c.dialog->windowTitle(), c.title);
        EXPECT_EQ(c.dialog->size(), c.size) << c.title.toStdString();
        EXPECT_EQ(child<QPushButton>(*c.dialog, "pushButton")->text(), QStringLiteral("开始使用"));
    }
}

TEST_F(StrategyParamDialogsTest, ValidationMessagesKeepTheDialogOpen)
{
    const struct
    {
        // A factory rather than a dialog, so that each form is created only when its case runs and
        // starts from the stored state of that moment.
        std::function<std::unique_ptr<StrategyParamDialog>()> make;
        std::function<void(QDialog &)> fill;
        QString message;
    } cases[] = {
        {[] { return std::make_unique<straIceBergDialog>(); },
         [](QDialog &d) { setSpin(d, "spinBox", 2), setSpin(d, "spinBox_2", 3); },
         "单笔上限(数量)必须大于单笔下限(数量)！"},
        {[] { return std::make_unique<straIceBergDialog>(); },
         [](QDialog &d) { setSpin(d, "spinBox", 2), setSpin(d, "spinBox_2", 0); }, "单笔下限(数量)必须大于0！"},
        {[] { return std::make_unique<straSplitTimeDialog>(); },
         [](QDialog &d) { setSpin(d, "spinBox", 0), setSpin(d, "spinBox_2", 2); }, "间隔时间必须大于0！"},
        {[] { return std::make_unique<straSplitTimeDialog>(); },
         [](QDialog &d) { setSpin(d, "spinBox", 5), setSpin(d, "spinBox_2", 0); }, "每笔数量必须大于0！"},
        {[] { return std::make_unique<straTWapDialog>(); },
         [](QDialog &d) { setSpin(d, "spinBox_3", 3), setSpin(d, "spinBox_4", 5); }, "报单下限不能大于报单上限！"},
        {[] { return std::make_unique<straVWapDialog>(); }, [](QDialog &d) { setSpin(d, "spinBox_2", 0); },
         "每笔数量必须大于0！"},
    };
    for (const auto &c : cases) {
        std::unique_ptr<StrategyParamDialog> dialog = c.make();
        c.fill(*dialog);
        start(*dialog);
        EXPECT_EQ(message(*dialog), c.message);
        // A QDialog's result is Rejected until it is accepted, so this shows that the click did
        // not close the form as accepted.
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_TRUE(dialog->strategyModel.param.isEmpty());
    }
    // Checked once after all cases: a single refused start that saved its type would show here.
    EXPECT_TRUE(StrategyParamStore::defaultStrategy().isEmpty());
}

// The parameter string is built from the fields in a fixed order, and these cases pin that order
// for each dialog. Fields a case does not set show their defaults: the VWAP case sets three spin
// boxes to 0, 2 and 3 and expects 0;2;1;1;3, so the two middle values come from the form itself.
TEST_F(StrategyParamDialogsTest, AcceptedParametersAreSavedAndReloaded)
{
    const struct
    {
        std::function<std::unique_ptr<StrategyParamDialog>()> make;
        std::function<void(QDialog &)> fill;
        QString type;
        QString param;
    } cases[] = {
        {[] { return std::make_unique<straIceBergDialog>(); },
         [](QDialog &d) {
             // 3 and 3 are on the boundary: equal limits are accepted, while 2 and 3 are refused
             // in the validation test.
             setSpin(d, "spinBox", 3), setSpin(d, "spinBox_2", 3);
             child<QComboBox>(d, "comboBox")->setCurrentIndex(2);
         },
         "随机冰山", "3;3;排"},
        {[] { return std::make_unique<straSplitTimeDialog>(); },
         [](QDialog &d) {
             // Gives 5;2;对;1;追;3: the first two spin boxes, the combo's entry at index 3 in short
             // form, the third spin box, the ticked check box and the limit chosen in comboBox_2.
             setSpin(d, "spinBox", 5), setSpin(d, "spinBox_2", 2), setSpin(d, "spinBox_3", 1);
             child<QComboBox>(d, "comboBox")->setCurrentIndex(3);
             child<QCheckBox>(d, "checkBox")->setChecked(true);
             child<QComboBox>(d, "comboBox_2")->setCurrentText("3");
         },
         "定时拆单", "5;2;对;1;追;3"},
        {[] { return std::make_unique<straTWapDialog>(); },
         [](QDialog &d) {
             // The four spin boxes fill the first four parts in order and the combo the last;
             // equal limits of 4 and 4 pass.
             setSpin(d, "spinBox", 60), setSpin(d, "spinBox_2", 5), setSpin(d, "spinBox_3", 4),
                 setSpin(d, "spinBox_4", 4);
             child<QComboBox>(d, "comboBox")->setCurrentIndex(1);
         },
         "TWAP", "60;5;4;4;市"},
        {[] { return std::make_unique<straVWapDialog>(); },
         [](QDialog &d) { setSpin(d, "spinBox", 0), setSpin(d, "spinBox_2", 2), setSpin(d, "spinBox_5", 3); },
         "VWAP", "0;2;1;1;3"},
    };
    for (const auto &c : cases) {
        std::unique_ptr<StrategyParamDialog> dialog = c.make();
        c.fill(*dialog);
        start(*dialog);
        // On failure the dialog's own message tells which check refused the values.
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << message(*dialog).toStdString();
        EXPECT_EQ(dialog->strategyModel.strategyType, c.type);
        EXPECT_EQ(dialog->strategyModel.param, c.param);
        // The default follows the latest accepted dialog, so it changes with each case, while the
        // parameters are kept per type.
        EXPECT_EQ(StrategyParamStore::defaultStrategy(), c.type);
        EXPECT_EQ(StrategyParamStore::param(c.type), c.param);

        // Reopened, the dialog shows the same and saves the same again.
        std::unique_ptr<StrategyParamDialog> again = c.make();
        // Started without filling anything in, so the same string can come only from what the
        // first dialog stored.
        start(*again);
        EXPECT_EQ(again->strategyModel.param, c.param);
    }
}

// config.ini damaged by hand: each dialog says its stored parameters may not
// have been read, and its start runs the strategy with what was entered but
// leaves the file as it is.
TEST_F(StrategyParamDialogsTest, ADamagedParameterFileIsSaidAndLeftAlone)
{
    // The first two lines are well formed; the section header without its closing bracket is what
    // damages the file.
    const QByteArray damaged = "[STRATEGY]\nDEFUALT_STRATEGY=TWAP\n[broken\n";
    {
        // The inner scope closes the file, which flushes it, before a dialog reads it.
        QFile file(dir.filePath("config.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    const std::function<std::unique_ptr<StrategyParamDialog>()> makers[] = {
        [] { return std::make_unique<straIceBergDialog>(); },
        [] { return std::make_unique<straSplitTimeDialog>(); },
        [] { return std::make_unique<straTWapDialog>(); },
        [] { return std::make_unique<straVWapDialog>(); },
    };
    for (const auto &make : makers) {
        std::unique_ptr<StrategyParamDialog> dialog = make();
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        // Read before the start click: the notice has to be there as soon as the dialog is made.
        EXPECT_EQ(message(*dialog), StrategyParamStore::unreadText());
        // 3 in both boxes passes the checks of all four dialogs: equal limits for the iceberg, and
        // an interval and a lot size above 0 for the others. TWAP's own limits stay at their
        // defaults.
        setSpin(*dialog, "spinBox", 3);
        setSpin(*dialog, "spinBox_2", 3);
        start(*dialog);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->strategyModel.param.isEmpty());
    }
    QFile file(dir.filePath("config.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, so even a rewrite that kept the readable entries would fail.
    EXPECT_EQ(file.readAll(), damaged);
}

TEST_F(StrategyParamDialogsTest, SplitTimeDefaultsAndChaseTicksSwitch)
{
    straSplitTimeDialog dialog;
    EXPECT_EQ(child<QSpinBox>(dialog, "spinBox")->value(), 0);
    EXPECT_EQ(child<QComboBox>(dialog, "comboBox")->currentText(), QStringLiteral("指定价"));
    EXPECT_EQ(child<QComboBox>(dialog, "comboBox_2")->currentText(), QStringLiteral("10"));
    EXPECT_EQ(child<QComboBox>(dialog, "comboBox_2")->count(), 49);
    QSpinBox *ticks = child<QSpinBox>(dialog, "spinBox_3");
    EXPECT_TRUE(ticks->isEnabled());
    // Index 0 is already current, and setting it again would emit no change signal; going through
    // 1 makes the dialog react to the choice of 0.
    child<QComboBox>(dialog, "comboBox")->setCurrentIndex(1);
    child<QComboBox>(dialog, "comboBox")->setCurrentIndex(0);
    EXPECT_FALSE(ticks->isEnabled());
    // The combo still stands at index 0 here, so it is the check box alone that enables the ticks
    // again.
    child<QCheckBox>(dialog, "checkBox")->setChecked(true);
    EXPECT_TRUE(ticks->isEnabled());
}
