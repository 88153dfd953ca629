#pragma once
// The contents of the manual check's window: a busy indicator and a message.
#include <QObject>

#include <memory>

class QLabel;
class QProgressBar;
class QWidget;

class PZManualUpgradeProgressViewController : public QObject {
    Q_OBJECT
public:
    PZManualUpgradeProgressViewController();
    ~PZManualUpgradeProgressViewController() override;

    QWidget* view() const { return m_view; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    QLabel* textField() const { return m_textField; }

    void showMessage(const QString& text);
    void stopIndicator();

private:
    QWidget* m_view = nullptr;
    QProgressBar* m_progressIndicator = nullptr;
    QLabel* m_textField = nullptr;
};
