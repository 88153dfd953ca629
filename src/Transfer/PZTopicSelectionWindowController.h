#pragma once
// A plain window around a binder picker with "Save", "Cancel" and "Create a
// new binder"; every button goes to the delegate, which decides everything.
#include "Helpers/Utilities/PZDelegatePointer.h"

#include <QObject>
#include <QWidget>
#include <QPointer>

#include <memory>

class PZTopicSelectionViewController;
class PZTopicSelectionWindowControllerDelegate;
class QPushButton;

class PZTopicSelectionWindowController : public QObject {
    Q_OBJECT
public:
    explicit PZTopicSelectionWindowController(QObject* parent = nullptr);
    ~PZTopicSelectionWindowController() override;

    void setDelegate(PZTopicSelectionWindowControllerDelegate* delegate);
    // Loads the window on first use.
    QWidget* window();
    void showWindow();

    QWidget* contentContainer() const { return m_contentContainer; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancleButton() const { return m_cancleButton; }
    QPushButton* topicNewButton() const { return m_topicNewButton; }
    PZTopicSelectionViewController* topicSelectionViewController() const { return m_topicSelectionViewController.get(); }

    void saveButtonClick();
    void cancleButtonClick();
    void topicNewButtonClick();

private:
    void windowDidLoad();

    PZDelegatePointer<PZTopicSelectionWindowControllerDelegate> m_delegate;
    std::unique_ptr<PZTopicSelectionViewController> m_topicSelectionViewController;
    QPointer<QWidget> m_window;
    QWidget* m_contentContainer = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancleButton = nullptr;
    QPushButton* m_topicNewButton = nullptr;
};
