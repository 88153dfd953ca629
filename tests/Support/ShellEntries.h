#pragma once
// The three places of the shell a capture starts from, as the rows of a
// test's table (column "entry"): 0 the menu item, 1 the timeline's attach bar,
// 2 the web client's toolbar. Header-only: the support folder is not a test
// of its own.
#include <QTest>

class ShellEntries {
public:
    static void addRows()
    {
        QTest::addColumn<int>("entry");
        QTest::newRow("menu item") << 0;
        QTest::newRow("attach bar") << 1;
        QTest::newRow("web toolbar") << 2;
    }
};
