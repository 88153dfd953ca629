#pragma once
// The top-level window of a web window controller: tells its controller when
// the user closes it and when it gains or loses focus.
#include <QMainWindow>

class PZWebContentWindowController;

class PZWebContentWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PZWebContentWindow(PZWebContentWindowController* controller);

    // The controller's own close: no question is asked.
    void closeWithoutAsking();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    PZWebContentWindowController* m_controller;
    bool m_closingWithoutAsking = false;
};
