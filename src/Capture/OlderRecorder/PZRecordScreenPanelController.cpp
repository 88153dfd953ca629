/*
 * Shows a number of seconds beside a start and a stop button, and passes the clicks to a delegate
 * without acting on them. The window is built when first asked for; the time is kept apart from
 * it, so it can be set before or after.
 */
#include "Capture/OlderRecorder/PZRecordScreenPanelController.h"

#include "Capture/OlderRecorder/PZRecordScreenPanelControllerDelegate.h"
#include "Platform/LocalizedString.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

PZRecordScreenPanelController::PZRecordScreenPanelController(QObject* parent)
    : QObject(parent)
{
}

// Defined here, where QWidget is a complete type, as the unique_ptr needs that to delete the
// window.
PZRecordScreenPanelController::~PZRecordScreenPanelController() = default;

QWidget* PZRecordScreenPanelController::window() const
{
    // The getter is const for callers but has to build the window once, hence the cast.
    if (!m_window)
        const_cast<PZRecordScreenPanelController*>(this)->loadWindow();
    return m_window.get();
}

void PZRecordScreenPanelController::loadWindow()
{
    // The window has no parent and is owned by m_window. The label and the buttons are its
    // children, so their plain pointers last as long as it does.
    m_window = std::make_unique<QWidget>(nullptr, Qt::Tool);
    m_window->setObjectName(windowNibName());
    m_timeIndicatorTextField = new QLabel(m_window.get());
    m_timeIndicatorTextField->setMinimumWidth(60);
    m_timeIndicatorTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_startRecordButton = new QPushButton(localizedString(QStringLiteral("Start")), m_window.get());
    m_stopRecordButton = new QPushButton(localizedString(QStringLiteral("Stop")), m_window.get());
    auto* layout = new QHBoxLayout(m_window.get());
    layout->addWidget(m_timeIndicatorTextField);
    layout->addWidget(m_startRecordButton);
    layout->addWidget(m_stopRecordButton);
    connect(m_startRecordButton, &QPushButton::clicked, this, &PZRecordScreenPanelController::startRecordButtonClick);
    connect(m_stopRecordButton, &QPushButton::clicked, this, &PZRecordScreenPanelController::stopRecordButtonClick);
    // A time set before the window was made shows at once.
    m_timeIndicatorTextField->setText(QString::number(m_recordingTime));
}

void PZRecordScreenPanelController::setRecordingTime(quint64 seconds)
{
    // The value is stored even without a label, and loadWindow picks it up later. It appears as
    // plain seconds: 75 reads "75".
    m_recordingTime = seconds;
    if (m_timeIndicatorTextField)
        m_timeIndicatorTextField->setText(QString::number(seconds));
}

void PZRecordScreenPanelController::startRecordButtonClick()
{
    // The delegate is looked up at each click; without one the click does nothing.
    if (auto* delegate = m_delegate.get())
        delegate->recordScreenPanelControllerStartRecord(this);
}

void PZRecordScreenPanelController::stopRecordButtonClick()
{
    if (auto* delegate = m_delegate.get())
        delegate->recordScreenPanelControllerStopRecord(this);
}
