/*
 * Covers the pad of preset volumes, the choice of where it opens, and the validator for instrument
 * ids. The pad tests press real buttons and watch volumeSelected together with visibility, since a
 * choice both hides the pad and reports a volume. Placement is tested as plain geometry without
 * widgets. The validator is called directly first and then through a line edit, where its state
 * decides whether Enter finishes the input.
 */
#include "form/trade/InstrumentIDValidator.h"
#include "form/trade/VolumeInputPopup.h"
#include "form/trade/VolumePopupPlacement.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(VolumeInputPopupTest, EachButtonHidesThePanelAndGivesItsVolume)
{
    const std::pair<QString, int> cases[] = {{"1", 1},   {"2", 2},   {"3", 3},   {"5", 5},  {"10", 10},
                                             {"20", 20}, {"50", 50}, {"80", 80}, {"100", 100}};
    QWidget owner;
    auto *popup = new VolumeInputPopup(&owner);
    EXPECT_FALSE(popup->isWindow());
    // A child widget paints no background of its own by default, so without this the owner's
    // controls would show through the pad.
    EXPECT_TRUE(popup->autoFillBackground());
    owner.show();
    QSignalSpy selected(popup, &VolumeInputPopup::volumeSelected);
    for (const auto &c : cases) {
        QPushButton *button = nullptr;
        for (QPushButton *candidate : popup->findChildren<QPushButton *>()) {
            if (candidate->text() == c.first)
                button = candidate;
        }
        ASSERT_NE(button, nullptr) << c.first.toStdString();
        // Shown again in every round because the previous click hid it.
        popup->show();
        selected.clear();
        button->click();
        EXPECT_FALSE(popup->isVisible());
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected.at(0).at(0).toInt(), c.second);
    }
    // Together with the loop this proves that there is no button beyond the nine in the table.
    EXPECT_EQ(popup->findChildren<QPushButton *>().size(), 9);
}

TEST(VolumeInputPopupTest, WithoutASenderButtonOnlyHides)
{
    QWidget owner;
    auto *popup = new VolumeInputPopup(&owner);
    owner.show();
    popup->show();
    QSignalSpy selected(popup, &VolumeInputPopup::volumeSelected);
    // Called directly and not through a signal, so the slot has no sender to read a volume from.
    popup->volumeButtonClickedSlot(false);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(selected.count(), 0);

    // A button whose volume is missing or below 1 gives nothing either.
    auto *stray = new QPushButton("x", popup);
    stray->setProperty(VolumeInputPopup::kVolumeProperty, 0);
    // This time the slot does have a sender, so it is the volume of 0 that keeps the signal back.
    QObject::connect(stray, &QPushButton::clicked, popup, &VolumeInputPopup::volumeButtonClickedSlot);
    stray->click();
    EXPECT_EQ(selected.count(), 0);
}

// Open, the pad closes on a key and on a press anywhere but on itself and on
// its volume box, and the press still reaches what it was aimed at.
TEST(VolumeInputPopupTest, ClosesOnTypingAndOnAPressElsewhere)
{
    QWidget owner;
    owner.resize(300, 300);
    auto *box = new QLineEdit(&owner);
    box->setGeometry(10, 10, 80, 20);
    auto *elsewhere = new QPushButton("x", &owner);
    elsewhere->setGeometry(200, 200, 60, 30);
    auto *popup = new VolumeInputPopup(&owner);
    popup->setVolumeBox(box);
    // The pad covers x 10 to 130 and y 40 to 160, clear of the box above it and of the button at
    // 200, 200, so both can be clicked while it is open.
    popup->setGeometry(10, 40, 120, 120);
    owner.show();
    QSignalSpy selected(popup, &VolumeInputPopup::volumeSelected);
    QSignalSpy clicked(elsewhere, &QPushButton::clicked);

    popup->show();
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(popup->isVisible());
    QTest::keyClick(box, Qt::Key_7);
    EXPECT_FALSE(popup->isVisible());
    // The key that closes the pad must still arrive in the box.
    EXPECT_EQ(box->text(), "7");

    popup->show();
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(selected.count(), 0);

    // Closed, it watches nothing.
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);
}

TEST(VolumePopupPlacementTest, BesideTheBoxClearOfTheOrderButtons)
{
    const QRect owner(0, 0, 420, 360);
    const QRect box(10, 150, 100, 20);
    const QSize pad(120, 120);
    const QRect buttons(0, 280, 420, 60);
    struct Case
    {
        const char *name;
        QRect box;
        QList<QRect> keepClear;
        std::optional<QPoint> at;
    } cases[] = {
        {"below when clear", QRect(10, 40, 100, 20), {buttons}, QPoint(10, 60)},
        {"above when below covers a button", box, {buttons}, QPoint(10, 30)},
        {"right when above leaves the owner", QRect(10, 20, 100, 20), {QRect(0, 41, 110, 10)}, QPoint(110, 20)},
        {"left as the last side", QRect(290, 20, 100, 20), {QRect(290, 41, 100, 10)}, QPoint(170, 20)},
        {"closed when no side fits", QRect(10, 20, 400, 20), {QRect(0, 41, 420, 10)}, std::nullopt},
    };
    for (const Case &c : cases) {
        // The sides are tried in the order below, above, right, left. For the box at y 150, below
        // would span 170 to 290 and cover the buttons at 280, so the pad goes to 150 - 120 = 30.
        // For the box at x 290, the right side would end at 390 + 120 = 510, past the owner's 420,
        // which leaves 290 - 120 = 170.
        EXPECT_EQ(VolumePopupPlacement::place(c.box, pad, owner, c.keepClear), c.at) << c.name;
    }
}

TEST(InstrumentIDValidatorTest, OnlyAnExactIdIsAcceptable)
{
    const QStringList ids = {"rb2410", "IF2409", "SP a2409&a2501"};
    struct Case
    {
        QString input;
        QValidator::State state;
    };
    const Case cases[] = {
        {"rb2410", QValidator::Acceptable},    {"IF2409", QValidator::Acceptable},
        {"SP a2409&a2501", QValidator::Acceptable}, {"RB2410", QValidator::Intermediate},
        {"rb24", QValidator::Intermediate},    {"", QValidator::Intermediate},
        {"zz9999", QValidator::Intermediate},  {"rb2410 ", QValidator::Intermediate},
    };
    InstrumentIDValidator validator(nullptr, ids);
    for (const Case &c : cases) {
        QString input = c.input;
        int pos = 2;
        // validate() takes both arguments by reference and could rewrite them, so the text and the
        // cursor position are checked to be untouched. Unknown ids are Intermediate, not Invalid,
        // because a line edit refuses keys that lead to Invalid.
        EXPECT_EQ(validator.validate(input, pos), c.state) << c.input.toStdString();
        EXPECT_EQ(input, c.input);
        EXPECT_EQ(pos, 2);
    }

    QLineEdit edit;
    edit.setValidator(new InstrumentIDValidator(&edit, ids));
    QSignalSpy finished(&edit, &QLineEdit::editingFinished);
    QTest::keyClicks(&edit, "rb24");
    QTest::keyClick(&edit, Qt::Key_Return);
    // A line edit does not emit editingFinished on Enter while its text is only Intermediate;
    // adding "10" completes rb2410 and lets it through.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(edit.text(), "rb24");
    QTest::keyClicks(&edit, "10");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(finished.count(), 1);
}
