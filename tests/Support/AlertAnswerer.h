#pragma once
// Test support: answers the next application-modal alert with the button of
// `code` and keeps its message and button titles.
#include "Helpers/Views/PZAlertBlocks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QObject>
#include <QStringList>
#include <QTimer>

class AlertAnswerer : public QObject {
public:
    explicit AlertAnswerer(intptr_t code)
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, code, timer] {
            auto* alert = qobject_cast<PZAlertBlocks*>(QApplication::activeModalWidget());
            if (!alert || !alert->buttonWithCode(code))
                return;
            message = alert->text();
            for (int c = PZAlertBlocks::kFirstButtonReturn; alert->buttonWithCode(c); ++c)
                buttons << alert->buttonWithCode(c)->text();
            timer->stop();
            alert->buttonWithCode(code)->click();
        });
        timer->start(20);
    }
    QString message;
    QStringList buttons;
};
