/*
 * Checks that a VisibleQuoteRegistration runs one registrar call at a time while the visible ids
 * change, are hidden or go away. Calls run on another thread, and the registrar's gate holds one
 * open so that a test can act in the meantime. The moved and settled counters tell which follow-up
 * ran once the call was answered.
 */
#include "form/market/VisibleQuoteRegistration.h"

#include "QuoteTestData.h"
#include "RecordingRegistrar.h"
#include "support/WaitFor.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A registration over a gated recording registrar, with its follow-ups
// counted.
class VisibleQuoteRegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The quote handler does nothing, since these tests look at ids and not at quotes.
        registration = std::make_unique<VisibleQuoteRegistration>(&owner, registrar,
                                                                  [](const InstrumentQuoteModel &) {});
        registration->setFollowUps([this] { ++moved; }, [this] { ++settled; });
    }

    QObject owner;
    std::shared_ptr<RecordingRegistrar> registrar = std::make_shared<RecordingRegistrar>();
    std::unique_ptr<VisibleQuoteRegistration> registration;
    int moved = 0;
    int settled = 0;
};

TEST_F(VisibleQuoteRegistrationTest, WindowMovedWhileOutIsRegisteredAfterTheAnswer)
{
    using Outcome = VisibleQuoteRegistration::Outcome;
    registrar->store(quoteTestQuote("b", 3600));
    EXPECT_EQ(registration->update({"a", "b"}), Outcome::Registering);
    ASSERT_TRUE(waitFor([&] { return settled == 1; }));
    // The parentheses keep the macro from splitting its argument at the comma inside the braces.
    EXPECT_EQ(registrar->watchedIds(), (QStringList{"a", "b"}));

    registrar->closeGate();
    EXPECT_EQ(registration->update({"b", "c"}), Outcome::Registering);
    ASSERT_TRUE(waitFor([&] { return registrar->runningCount() == 1; }));
    // Kept ids get their stored quotes at once, on this thread.
    EXPECT_EQ(registrar->notifiedIds(), QStringList{"b"});
    // A call is still out, so the new window starts none: the count stays at 2.
    EXPECT_EQ(registration->update({"c", "d"}), Outcome::Registering);
    EXPECT_EQ(registrar->callCount(), 2);
    registrar->openGate();
    // The answer finds that the window has moved, so moved runs in place of settled, and the next
    // update registers c and d.
    ASSERT_TRUE(waitFor([&] { return moved == 1; }));
    EXPECT_EQ(registration->update({"c", "d"}), Outcome::Registering);
    ASSERT_TRUE(waitFor([&] { return settled == 2; }));
    EXPECT_EQ(registrar->watchedIds(), (QStringList{"c", "d"}));
    EXPECT_EQ(registration->update({"c", "d"}), Outcome::Unchanged);
    EXPECT_EQ(registrar->mostAtOnce(), 1);
}

TEST_F(VisibleQuoteRegistrationTest, HiddenWhileOutKeepsNothing)
{
    using Outcome = VisibleQuoteRegistration::Outcome;
    registrar->closeGate();
    registration->update({"a", "b"});
    ASSERT_TRUE(waitFor([&] { return registrar->runningCount() == 1; }));
    // A move is noted first, yet hiding overrides it: moved stays at 0 below.
    registration->markMoved();
    registration->hide();
    EXPECT_EQ(registration->update({"b", "c"}), Outcome::Held);
    registrar->openGate();
    // The second call drops the ids of the first. A call is counted when it starts, so its end is
    // awaited as well.
    ASSERT_TRUE(waitFor([&] { return settled == 1 && registrar->callCount() == 2 && registrar->runningCount() == 0; }));
    EXPECT_EQ(moved, 0);
    EXPECT_TRUE(registrar->watchedIds().isEmpty());
    EXPECT_TRUE(registration->registeredIds().isEmpty());

    registration->show();
    EXPECT_EQ(registration->update({"b", "c"}), Outcome::Registering);
    ASSERT_TRUE(waitFor([&] { return settled == 2; }));
    EXPECT_EQ(registrar->watchedIds(), (QStringList{"b", "c"}));
    // Destruction deregisters too, and the fixture still holds the registrar to observe it.
    registration.reset();
    ASSERT_TRUE(waitFor([&] { return registrar->watchedIds().isEmpty(); }));
}

} // namespace
