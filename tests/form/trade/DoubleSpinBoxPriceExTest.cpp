/*
 * Checks a price spin box that takes numbers as well as price names such as "对手价". The box parses
 * a number itself and asks the attached provider what a name is worth; without a provider a name
 * has no price. Validation, conversion and key-by-key typing are tested apart, and the last test
 * covers the table from index to name.
 */
#include "form/trade/DoubleSpinBoxPriceEx.h"
#include "form/trade/ISpinBoxPriceProvider.h"
#include "form/trade/PriceTypeText.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Names are worth 3500 and values are written with one decimal, like an
// order-entry widget with a quote.
class FixedProvider : public ISpinBoxPriceProvider
{
public:
    double valueFromText(const QString &text, bool *ok) override
    {
        asked << text;
        // The caller may pass no flag, so it is written only when there is one.
        if (ok)
            *ok = known;
        return known ? 3500.0 : -1.0;
    }
    QString textFromValue(double value) override { return QString::number(value, 'f', 1); }

    bool known = true;
    // Records the texts looked up, so a test can prove that a number was not sent here.
    QStringList asked;
};

} // namespace

TEST(DoubleSpinBoxPriceExTest, Validate)
{
    struct Case
    {
        QString input;
        QValidator::State state;
    };
    const Case cases[] = {
        {"排队价", QValidator::Acceptable},
        {"对手价", QValidator::Acceptable},
        {"市价", QValidator::Acceptable},
        {"最新价", QValidator::Acceptable},
        {"超价", QValidator::Acceptable},
        {"", QValidator::Intermediate},
        {"排", QValidator::Intermediate},
        {"最新", QValidator::Intermediate},
        {"3512", QValidator::Acceptable},
        {"-12.5", QValidator::Acceptable},
        {"0.0001", QValidator::Acceptable},
        // Anything else is kept as typed for the order path to refuse
        // naming the field: a dropped key would change the number ("1e20"
        // typed key by key became 120).
        {"-", QValidator::Intermediate},
        {".", QValidator::Intermediate},
        {"--", QValidator::Intermediate},
        {"abc", QValidator::Intermediate},
        {"1e", QValidator::Intermediate},
        {"1e20", QValidator::Acceptable},
        {"价", QValidator::Intermediate},
        {"对手价x", QValidator::Intermediate},
        {"12a", QValidator::Intermediate},
    };
    FixedProvider provider;
    DoubleSpinBoxPriceEx box;
    box.provider = &provider;
    DoubleSpinBoxPriceEx bare;
    for (const Case &c : cases) {
        QString input = c.input;
        int pos = 0;
        EXPECT_EQ(box.validate(input, pos), c.state) << c.input.toStdString();
        // validate takes the text by reference and could rewrite it; this holds it to leaving the
        // input as typed.
        EXPECT_EQ(input, c.input);
        // Without a provider a name is no price; numbers go as with one.
        const bool named = c.state == QValidator::Acceptable && !c.input.at(0).isDigit() && c.input.at(0) != '-';
        // The condition above tests the state first, so the empty input, which is Intermediate,
        // never has its first character read.
        EXPECT_EQ(bare.validate(input, pos), named ? QValidator::Intermediate : c.state) << c.input.toStdString();
    }
}

TEST(DoubleSpinBoxPriceExTest, ValueAndTextWithAndWithoutProvider)
{
    struct Case
    {
        bool withProvider;
        bool providerKnows;
        QString text;
        // -1 means no price, be it for an empty text, a name without a provider or a name the
        // provider does not know.
        double value;
    };
    const Case cases[] = {
        {false, false, "3512", 3512.0},
        {false, false, "对手价", -1.0},
        {false, false, "", -1.0},
        {true, true, "3512", 3512.0},
        {true, true, "对手价", 3500.0},
        {true, false, "对手价", -1.0},
    };
    for (const Case &c : cases) {
        DoubleSpinBoxPriceEx box;
        FixedProvider provider;
        provider.known = c.providerKnows;
        if (c.withProvider)
            box.provider = &provider;
        EXPECT_EQ(box.valueFromText(c.text), c.value) << c.text.toStdString() << c.withProvider;
        // A number never reaches the provider.
        if (c.text == "3512") {
            EXPECT_TRUE(provider.asked.isEmpty());
        }
    }

    DoubleSpinBoxPriceEx bare;
    // The range is widened first because a value outside it would be clamped; the one decimal then
    // turns -3512.24 into -3512.2 in the editor.
    bare.setRange(-1000000, 1000000);
    bare.setDecimals(1);
    bare.setValue(-3512.24);
    EXPECT_EQ(bare.textFromValue(3512), "3512.0");
    EXPECT_EQ(bare.findChild<QLineEdit *>()->text(), "-3512.2");

    FixedProvider provider;
    DoubleSpinBoxPriceEx box;
    box.provider = &provider;
    box.setRange(-1000000, 1000000);
    // This box is given no decimal count, so the single decimal in "3512.0" comes from the
    // provider's textFromValue.
    box.setValue(3512);
    EXPECT_EQ(box.textFromValue(3512), "3512.0");
    EXPECT_EQ(box.findChild<QLineEdit *>()->text(), "3512.0");
}

TEST(DoubleSpinBoxPriceExTest, TypingKeepsEveryKey)
{
    FixedProvider provider;
    DoubleSpinBoxPriceEx box;
    box.provider = &provider;
    box.setRange(-1000000, 1000000);
    QLineEdit *editor = box.findChild<QLineEdit *>();
    editor->clear();
    // Each insert is validated with the text so far. A line edit drops a change its validator
    // calls Invalid, so "1e" has to be Intermediate for the 2 and the 0 to arrive.
    for (const char *key : {"1", "e", "2", "0"})
        editor->insert(key);
    EXPECT_EQ(editor->text(), "1e20");
    editor->clear();
    for (const char *key : {"-", "5", "-"})
        editor->insert(key);
    EXPECT_EQ(editor->text(), "-5-");
    editor->clear();
    editor->insert("超");
    editor->insert("x");
    EXPECT_EQ(editor->text(), "超x");
}

TEST(DoubleSpinBoxPriceExTest, PriceTypeText)
{
    // Indexes on either side of 0 to 4 give an empty text and not a neighbour's name.
    const std::pair<int, QString> cases[] = {{0, "排队价"}, {1, "对手价"}, {2, "市价"}, {3, "最新价"},
                                             {4, "超价"}, {5, ""}, {-1, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(priceTypeText(c.first), c.second) << c.first;
}
