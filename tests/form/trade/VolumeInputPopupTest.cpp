#include "form/trade/InstrumentIDValidator.h"
#include "form/trade/VolumeInputPopup.h"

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
        popup->show();
        selected.clear();
        button->click();
        EXPECT_FALSE(popup->isVisible());
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected.at(0).at(0).toInt(), c.second);
    }
    EXPECT_EQ(popup->findChildren<QPushButton *>().size(), 9);
}

TEST(VolumeInputPopupTest, WithoutASenderButtonOnlyHides)
{
    QWidget owner;
    auto *popup = new VolumeInputPopup(&owner);
    owner.show();
    popup->show();
    QSignalSpy selected(popup, &VolumeInputPopup::volumeSelected);
    popup->volumeButtonClickedSlot(false);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(selected.count(), 0);

    // A button whose volume is missing or below 1 gives nothing either.
    auto *stray = new QPushButton("x", popup);
    stray->setProperty(VolumeInputPopup::kVolumeProperty, 0);
    QObject::connect(stray, &QPushButton::clicked, popup, &VolumeInputPopup::volumeButtonClickedSlot);
    stray->click();
    EXPECT_EQ(selected.count(), 0);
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
        EXPECT_EQ(validator.validate(input, pos), c.state) << c.input.toStdString();
        EXPECT_EQ(input, c.input);
        EXPECT_EQ(pos, 2);
    }

    QLineEdit edit;
    edit.setValidator(new InstrumentIDValidator(&edit, ids));
    QSignalSpy finished(&edit, &QLineEdit::editingFinished);
    QTest::keyClicks(&edit, "rb24");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(edit.text(), "rb24");
    QTest::keyClicks(&edit, "10");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(finished.count(), 1);
}
