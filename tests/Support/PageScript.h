#pragma once
// Runs a script in a web page and waits for its result, as a test reads what
// a page shows. Header-only: the support folder is not a test of its own.
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

class PageScript {
public:
    // The script's result; an empty variant when it gave none within `timeoutMs`.
    static QVariant run(QWebEnginePage* page, const QString& script, int timeoutMs = 10000)
    {
        QVariant out;
        bool done = false;
        page->runJavaScript(script, [&](const QVariant& v) {
            out = v;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
            return QVariant();
        return out;
    }
};
