/*
 * Builds the window on first request, places the picker's view in it and turns the three button
 * clicks into delegate calls. window() creates the widgets and then calls windowDidLoad, which
 * needs them all in place. The picker exists from construction on and owns its view, so the
 * destructor has to take that view out before the window goes.
 */
#include "Transfer/PZTopicSelectionWindowController.h"

#include "Helpers/Categories/ButtonTextColor.h"
#include "Helpers/Categories/ColorPlenzo.h"
#include "Platform/LocalizedString.h"
#include "Transfer/PZTopicSelectionViewController.h"
#include "Transfer/PZTopicSelectionWindowControllerDelegate.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

PZTopicSelectionWindowController::PZTopicSelectionWindowController(QObject* parent)
    : QObject(parent)
    , m_topicSelectionViewController(std::make_unique<PZTopicSelectionViewController>())
{
}

PZTopicSelectionWindowController::~PZTopicSelectionWindowController()
{
    // The picker's view sits in the window; the picker deletes it.
    if (m_window && m_contentContainer && m_topicSelectionViewController->view()->parent() == m_contentContainer)
        m_topicSelectionViewController->view()->setParent(nullptr);
    // The window has no parent that would delete it. If it is already gone, the QPointer is null
    // and the delete does nothing.
    delete m_window;
}

void PZTopicSelectionWindowController::setDelegate(PZTopicSelectionWindowControllerDelegate* delegate)
{
    m_delegate = delegate;
}

QWidget* PZTopicSelectionWindowController::window()
{
    // The QPointer turns null when the window is destroyed, so this test tells whether a live
    // window exists.
    if (!m_window) {
        m_window = new QWidget(nullptr, Qt::Window);
        m_window->setWindowTitle(localizedString(QStringLiteral("Select a binder")));
        auto* layout = new QVBoxLayout(m_window);
        m_contentContainer = new QWidget(m_window);
        m_contentContainer->setMinimumSize(360, 400);
        layout->addWidget(m_contentContainer, 1);
        auto* buttons = new QHBoxLayout;
        m_topicNewButton = new QPushButton(m_window);
        m_topicNewButton->setFlat(true);
        m_cancleButton = new QPushButton(m_window);
        m_saveButton = new QPushButton(m_window);
        buttons->addWidget(m_topicNewButton);
        buttons->addStretch();
        buttons->addWidget(m_cancleButton);
        buttons->addWidget(m_saveButton);
        layout->addLayout(buttons);
        connect(m_saveButton, &QPushButton::clicked, this, &PZTopicSelectionWindowController::saveButtonClick);
        connect(m_cancleButton, &QPushButton::clicked, this, &PZTopicSelectionWindowController::cancleButtonClick);
        connect(m_topicNewButton, &QPushButton::clicked, this, &PZTopicSelectionWindowController::topicNewButtonClick);
        // Comes last, since it fills the container and labels the buttons made above.
        windowDidLoad();
    }
    return m_window;
}

void PZTopicSelectionWindowController::windowDidLoad()
{
    auto* content = new QVBoxLayout(m_contentContainer);
    content->setContentsMargins(0, 0, 0, 0);
    // Loads the picker's view if needed; adding it to the layout makes the container its parent,
    // which the destructor checks for.
    content->addWidget(m_topicSelectionViewController->view());
    m_saveButton->setText(localizedString(QStringLiteral("Save")));
    m_cancleButton->setText(localizedString(QStringLiteral("Cancel")));
    m_topicNewButton->setText(localizedString(QStringLiteral("Create a new binder")));
    ButtonTextColor::setTextColor(m_topicNewButton, ColorPlenzo::plenzoBlueColor());
}

void PZTopicSelectionWindowController::showWindow()
{
    // Goes through window() so that the first call builds it; after that m_window can be used
    // directly.
    window()->show();
    m_window->raise();
    m_window->activateWindow();
}

void PZTopicSelectionWindowController::saveButtonClick()
{
    // The selection is read at the moment of the click. Without a delegate nothing happens, and
    // the window stays open either way unless the delegate closes it.
    if (PZTopicSelectionWindowControllerDelegate* d = m_delegate.get())
        d->topicSelectionViewControllerDidSelectedBoards(this, m_topicSelectionViewController->selectedBoard());
}

void PZTopicSelectionWindowController::cancleButtonClick()
{
    // The check marks stay as they are; resetting them is left to the delegate.
    if (PZTopicSelectionWindowControllerDelegate* d = m_delegate.get())
        d->topicSelectionWindowControllerCancle(this);
}

void PZTopicSelectionWindowController::topicNewButtonClick()
{
    // Only reports the click; the picker's createNewTopic is not called from here.
    if (PZTopicSelectionWindowControllerDelegate* d = m_delegate.get())
        d->topicSelectionWindowControllerCreateNewBoard(this);
}
