#pragma once
// Runs a view's fill once, when the view is first shown. A timeline row made
// while the popover is hidden reads its texts (and the date formats behind
// them, megabytes of locale data) only once someone can see it.
#include <QObject>

#include <functional>

class QWidget;

class PZFillOnShow : public QObject {
    Q_OBJECT
public:
    // At once when the view is already shown, else at its first show. The
    // fill goes with the view when it is never shown.
    static void fillWhenShown(QWidget* view, std::function<void()> fill);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PZFillOnShow(QWidget* view, std::function<void()> fill);

    std::function<void()> m_fill;
};
