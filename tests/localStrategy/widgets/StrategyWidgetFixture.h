/*
 * Gives the strategy widget tests a temporary data directory and short helpers that find, fill and
 * click a form's widgets by object name.
 */
#pragma once

#include "localStrategy/StrategyParamStore.h"
#include "util/DataDirectory.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWidget>

// A data directory of its own for config.ini, and lookups of the forms'
// widgets by their names.
class StrategyWidgetFixture : public ::testing::Test
{
protected:
    // dir is a member and so exists before this body runs; the path is set before a test can make
    // a widget that reads it.
    StrategyWidgetFixture() { DataDirectory::setPath(dir.path()); }
    // Runs before dir is destroyed, so the path never points at a removed directory.
    ~StrategyWidgetFixture() override { DataDirectory::setPath(QString()); }

    template <class W>
    static W *child(QWidget &parent, const char *name)
    {
        W *widget = parent.findChild<W *>(QString::fromLatin1(name));
        // Records the failure without stopping the test; the null still goes back to the caller,
        // so names must match the form.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static void setSpin(QWidget &parent, const char *name, int value) { child<QSpinBox>(parent, name)->setValue(value); }
    static QString message(QWidget &parent) { return child<QLabel>(parent, "label_9")->text(); }
    static void start(QWidget &parent) { child<QPushButton>(parent, "pushButton")->click(); }

    QTemporaryDir dir;
};
