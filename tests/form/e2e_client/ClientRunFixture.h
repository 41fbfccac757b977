#pragma once

#include "ClientRunLog.h"

#include "support/SimulatorProcess.h"

#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class MainForm;
class NormalInputWidget;

// The client program as a trader uses it, on a display of its own: started
// with the program's own wiring against one simulator of every server it
// talks to (upgrade service, IP lookup, market data with a session open now,
// broker front), its windows driven with mouse and key events by the
// script, which runs in the main window's event loop; the client is closed
// through its close button at the script's end. Data folder, log and
// client.sqlite are the test's own.
class ClientRunFixture : public ::testing::Test
{
protected:
    // Only guards against a hang: a loaded machine may take many seconds for
    // a login or a market-data start that takes a fraction of one alone.
    static constexpr int kLimitMs = 90000;

    void SetUp() override;
    void TearDown() override;

    // Start-up as main runs it, then the script; the program's exit code.
    // The client logs as main sets it up, into the data folder's "logs"
    // and nowhere else: a run fails when anything reached the terminal, or
    // when its log holds an ERROR line no failure asks for (ClientRunLog).
    int runClient();
    // The log the run wrote.
    ClientRunLog runLog() const;
    virtual void script(MainForm &form) = 0;

    // The record of every order insert the broker front received, oldest first.
    QList<QJsonObject> orderInserts() const;

    // Types the instrument into the order entry and waits for its quote and,
    // for another instrument than the entry's, its registration and its
    // snapshot, which puts a typed price back to "对手价".
    static void chooseInstrument(NormalInputWidget *entry, const QString &id);

    QTemporaryDir dataDir;
    SimulatorProcess sim;

private:
    int runStartup();
    void closeClient(MainForm &form);
};
