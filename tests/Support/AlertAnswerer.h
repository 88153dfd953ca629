#pragma once
// Test support: answers the next alert (the application-modal one, else any
// message box shown) with one of its buttons, and keeps its message and button
// titles. It watches from its construction until it has answered or is gone.
#include "Helpers/Views/PZAlertBlocks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class AlertAnswerer : public QObject {
public:
    // The button that answers `code` (PZAlertBlocks::kFirstButtonReturn and on).
    explicit AlertAnswerer(intptr_t code)
        : AlertAnswerer([code](QMessageBox* box) -> QAbstractButton* {
            auto* alert = qobject_cast<PZAlertBlocks*>(box);
            return alert ? alert->buttonWithCode(code) : nullptr;
        })
    {
    }
    // The button titled `title`.
    explicit AlertAnswerer(const QString& title)
        : AlertAnswerer([title](QMessageBox* box) -> QAbstractButton* {
            for (QAbstractButton* button : box->buttons())
                if (button->text() == title)
                    return button;
            return nullptr;
        })
    {
    }
    // A standard button (QMessageBox::Yes).
    explicit AlertAnswerer(QMessageBox::StandardButton which)
        : AlertAnswerer([which](QMessageBox* box) { return box->button(which); })
    {
    }

    QString message;
    QStringList buttons;

private:
    using Pick = std::function<QAbstractButton*(QMessageBox*)>;

    explicit AlertAnswerer(Pick pick)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, pick = std::move(pick)] {
            QMessageBox* box = shown();
            QAbstractButton* button = box ? pick(box) : nullptr;
            if (!button)
                return;
            m_timer.stop();
            message = box->text();
            buttons = titles(box);
            button->click();
        });
        m_timer.start(20);
    }

    static QMessageBox* shown()
    {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            return box;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                return box;
        return nullptr;
    }

    // In the order the alert numbers them, else as the box holds them.
    static QStringList titles(QMessageBox* box)
    {
        QStringList out;
        if (auto* alert = qobject_cast<PZAlertBlocks*>(box)) {
            for (intptr_t c = PZAlertBlocks::kFirstButtonReturn; alert->buttonWithCode(c); ++c)
                out << alert->buttonWithCode(c)->text();
            return out;
        }
        for (QAbstractButton* button : box->buttons())
            out << button->text();
        return out;
    }

    QTimer m_timer;
};
