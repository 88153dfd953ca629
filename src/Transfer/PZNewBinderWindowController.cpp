/*
 * Builds a small fixed-size dialog on first request and keeps it for later ones. showModleWindow()
 * blocks in the dialog's own event loop until a button handler calls done(). The completion is
 * called from the "Done" handler, so it runs before showModleWindow() returns.
 */
#include "Transfer/PZNewBinderWindowController.h"

#include "Platform/LocalizedString.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

PZNewBinderWindowController::PZNewBinderWindowController(std::function<void(const QString&)> completion)
    : m_completionBlock(std::move(completion))
{
}

// Defined here, where QDialog is a complete type, because the unique_ptr member has to delete it.
PZNewBinderWindowController::~PZNewBinderWindowController() = default;

QDialog* PZNewBinderWindowController::window()
{
    if (!m_window)
        loadWindow();
    return m_window.get();
}

void PZNewBinderWindowController::loadWindow()
{
    m_window = std::make_unique<QDialog>();
    m_window->setObjectName(QStringLiteral("PZNewBinderWindow"));
    m_window->setFixedSize(360, 110);
    m_window->setWindowTitle(localizedString(QStringLiteral("Create a new binder")));
    // The field and the buttons are children of the dialog, which deletes them; the raw pointers
    // are null until this has run.
    m_titleTextField = new QLineEdit(m_window.get());
    m_titleTextField->setGeometry(20, 20, 320, 26);
    m_cancleButton = new QPushButton(localizedString(QStringLiteral("Cancel")), m_window.get());
    m_cancleButton->setGeometry(160, 66, 84, 28);
    m_doneButton = new QPushButton(localizedString(QStringLiteral("Done")), m_window.get());
    m_doneButton->setGeometry(256, 66, 84, 28);
    // Return in the text field presses "Done".
    m_doneButton->setDefault(true);
    connect(m_cancleButton, &QPushButton::clicked, this, &PZNewBinderWindowController::cancleButtonClick);
    connect(m_doneButton, &QPushButton::clicked, this, &PZNewBinderWindowController::doneButtonClick);
    // Only the two buttons end the dialog.
    connect(m_window.get(), &QDialog::rejected, this, [this] {
        if (m_window && m_window->isVisible())
            m_window->hide();
    });
}

void PZNewBinderWindowController::showModleWindow()
{
    QDialog* w = window();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = w->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        w->move(frame.topLeft());
    }
    w->setWindowModality(Qt::ApplicationModal);
    w->exec();
}

void PZNewBinderWindowController::cancleButtonClick()
{
    if (m_window)
        m_window->done(QDialog::Rejected);
}

void PZNewBinderWindowController::dismissModleWindow()
{
    cancleButtonClick();
}

void PZNewBinderWindowController::doneButtonClick()
{
    if (!m_window)
        return;
    // The name is read first, then the dialog is closed, so the completion runs with the dialog
    // already hidden and may open windows of its own. An empty name closes the dialog without
    // calling it.
    const QString name = m_titleTextField->text();
    m_window->done(QDialog::Accepted);
    if (m_completionBlock && !name.isEmpty())
        m_completionBlock(name);
}
