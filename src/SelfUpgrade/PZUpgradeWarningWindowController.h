#pragma once
// Offers a downloaded update: "Later" and "Install" (Return). The scheduler
// connects the two buttons itself; closing the window or Escape counts as Later.
#include <QObject>
#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;

class PZUpgradeWarningWindowController : public QObject {
    Q_OBJECT
public:
    explicit PZUpgradeWarningWindowController(QObject* parent = nullptr);
    ~PZUpgradeWarningWindowController() override;

    QString upgradedVersion() const { return m_upgradedVersion; }
    void setUpgradedVersion(const QString& version);

    QDialog* window() const { return m_window; }
    QPushButton* laterButton() const { return m_laterButton; }
    QPushButton* installButton() const { return m_installButton; }
    QLabel* warningTextField() const { return m_warningTextField; }

    void showWindow();
    // Takes the window away without counting as an answer.
    void close();

    static QString warningText(const QString& version);

private:
    void windowDidLoad();

    QPointer<QDialog> m_window;
    QPushButton* m_laterButton = nullptr;
    QPushButton* m_installButton = nullptr;
    QLabel* m_warningTextField = nullptr;
    QString m_upgradedVersion;
    bool m_closing = false;
};
