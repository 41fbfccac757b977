#include "form/trade/DoubleSpinBoxPriceEx.h"
#include "form/trade/OrderVolumeSpinBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A window with the box and a button beside it, shown and active, as an
// order entry is while the trader types.
struct BoxWindow
{
    explicit BoxWindow(QAbstractSpinBox *typedBox)
        : box(typedBox)
    {
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(box);
        button = new QPushButton(QStringLiteral("下单"), &window);
        layout->addWidget(button);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void type(const QString &keys)
    {
        QTest::mouseClick(editor(), Qt::LeftButton);
        EXPECT_TRUE(box->hasFocus());
        QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor(), Qt::Key_Delete);
        QTest::keyClicks(editor(), keys);
    }

    QLineEdit *editor() const { return box->findChild<QLineEdit *>(); }

    QWidget window;
    QAbstractSpinBox *box;
    QPushButton *button = nullptr;
};

OrderVolumeSpinBox *volumeBox()
{
    auto *box = new OrderVolumeSpinBox;
    box->setRange(1, 100000);
    box->setValue(1);
    return box;
}

DoubleSpinBoxPriceEx *priceBox()
{
    auto *box = new DoubleSpinBoxPriceEx;
    box->setRange(-1000000, 1000000);
    box->setDecimals(0);
    box->setValue(3501);
    return box;
}

// What the trader typed stays in the box whatever takes the focus or the
// window from it, until the trader or the program writes the box again.
TEST(TypedSpinBoxesTest, WhatIsTypedStaysTyped)
{
    QWidget otherWindow;
    otherWindow.show();
    const struct
    {
        const char *name;
        std::function<void(BoxWindow &)> leave;
    } ways[] = {
        {"a click on a button", [](BoxWindow &w) { QTest::mouseClick(w.button, Qt::LeftButton); }},
        {"Enter", [](BoxWindow &w) { QTest::keyClick(w.editor(), Qt::Key_Return); }},
        {"another window", [&](BoxWindow &) { QApplication::setActiveWindow(&otherWindow); }},
        {"hidden and shown",
         [](BoxWindow &w) {
             w.window.hide();
             w.window.show();
         }},
    };
    const struct
    {
        std::function<QAbstractSpinBox *()> make;
        const char *keys;
    } entries[] = {
        {volumeBox, "0"}, {volumeBox, "-3"}, {volumeBox, ""},   {volumeBox, "abc"},   {volumeBox, "1O"},
        {priceBox, ""},   {priceBox, "-3"},  {priceBox, "abc"}, {priceBox, "1e20"},   {priceBox, "3990.9"},
    };
    for (const auto &entry : entries) {
        for (const auto &way : ways) {
            SCOPED_TRACE(std::string(entry.keys) + " / " + way.name);
            BoxWindow w(entry.make());
            w.type(QString::fromUtf8(entry.keys));
            ASSERT_EQ(w.box->text(), QString::fromUtf8(entry.keys));
            way.leave(w);
            EXPECT_EQ(w.box->text(), QString::fromUtf8(entry.keys));
            QApplication::setActiveWindow(&w.window);
        }
    }
}

// The program writing a value, and the arrows, write the box as ever.
TEST(TypedSpinBoxesTest, ProgramAndArrowsStillWriteTheBox)
{
    {
        auto *box = volumeBox();
        BoxWindow w(box);
        w.type("0");
        QTest::mouseClick(w.button, Qt::LeftButton);
        // The same value the box held before the keys.
        box->setValue(1);
        EXPECT_EQ(box->text(), "1");
        w.type("0");
        QTest::keyClick(w.editor(), Qt::Key_Up);
        EXPECT_EQ(box->text(), "1");
        QTest::keyClick(w.editor(), Qt::Key_Up);
        EXPECT_EQ(box->text(), "2");
    }
    {
        auto *box = priceBox();
        BoxWindow w(box);
        w.type("3990.9");
        // What an owner does when the box is left: the price on the tick.
        QObject::connect(box, &QAbstractSpinBox::editingFinished, box, [box] { box->setValue(3991); });
        QTest::mouseClick(w.button, Qt::LeftButton);
        EXPECT_EQ(box->text(), "3991");
    }
}

} // namespace
