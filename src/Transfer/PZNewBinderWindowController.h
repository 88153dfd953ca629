#pragma once
// Asks for the name of a binder to create and hands it to the completion on
// "Done"; it does not talk to the SDK itself.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QLineEdit;
class QPushButton;

class PZNewBinderWindowController : public QObject {
    Q_OBJECT
public:
    explicit PZNewBinderWindowController(std::function<void(const QString&)> completion);
    ~PZNewBinderWindowController() override;

    QDialog* window();
    // Centres the dialog and runs it application-modally until it is closed.
    void showModleWindow();
    void cancleButtonClick();
    void doneButtonClick();
    void dismissModleWindow();

    QLineEdit* titleTextField() const { return m_titleTextField; }
    QPushButton* cancleButton() const { return m_cancleButton; }
    QPushButton* doneButton() const { return m_doneButton; }

private:
    void loadWindow();

    std::function<void(const QString&)> m_completionBlock;
    std::unique_ptr<QDialog> m_window;
    QLineEdit* m_titleTextField = nullptr;
    QPushButton* m_cancleButton = nullptr;
    QPushButton* m_doneButton = nullptr;
};
