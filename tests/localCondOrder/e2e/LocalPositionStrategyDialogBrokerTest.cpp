/*
 * Takes a roll-over from the dialog's widgets to the front: the fixture's trader data and engine
 * are handed to the dialog as services, its order button is clicked, and the engine's roll-over 0
 * is then followed until the three lots have moved from rb2405 to rb2409.
 */
#include "localCondOrder/LocalPositionStrategyDialog.h"

#include "localCondOrder/manager/e2e/RollOverBrokerFixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

using LocalPositionStrategyDialogBrokerTest = RollOverBrokerFixture;

// The user opens the dialog on the live position, keeps what it proposes
// (the whole closable volume into the next contract) and submits; the
// roll-over completes at the front.
TEST_F(LocalPositionStrategyDialogBrokerTest, RollOverEnteredInTheDialogCompletes)
{
    loginDemo();
    startEngine();
    LocalPositionStrategyDialog::Services services;
    services.traderData = traderData.get();
    services.instruments = &instruments;
    services.products = &products;
    services.engine = engine.get();
    // Drops the registration and never calls the callback, so the dialog gets no quotes through
    // this service.
    services.registrar = [](IQuoteDataListener *, QStringList, QStringList, MarketManager::RegistCallback) {};
    QStringList notices;
    services.notice = [&notices](QWidget *, const QString &text) { notices.append(text); };
    PositionKey key;
    key.accountId = QStringLiteral("1");
    key.instrumentId = QStringLiteral("rb2405");
    {
        LocalPositionStrategyDialog dialog(nullptr, key, services);
        ASSERT_EQ(dialog.findChild<QComboBox *>("comboBox_7")->currentText(), "SHFE-rb2409");
        ASSERT_EQ(dialog.findChild<QSpinBox *>("spinBox")->value(), 3);
        dialog.findChild<QSpinBox *>("spinBox_2")->setValue(3);
        dialog.findChild<QSpinBox *>("spinBox_3")->setValue(2);
        dialog.findChild<QPushButton *>("btnOrder")->click();
        // Polled because the click may return before the dialog is accepted; EXPECT rather than
        // ASSERT lets a failure go on to print the notices below.
        EXPECT_TRUE(waitFor([&] { return dialog.result() == QDialog::Accepted; }));
    }
    EXPECT_TRUE(notices.isEmpty()) << notices.join("\n").toStdString();
    quoteBoth();
    ASSERT_TRUE(waitFor([&] { return rollOver(0).state == PositionStrategyState_Completed; }, 20000))
        << rollOver(0).memo.toStdString();
    EXPECT_EQ(heldAtFront("rb2405"), 0);
    EXPECT_EQ(heldAtFront("rb2409"), 3);
}
