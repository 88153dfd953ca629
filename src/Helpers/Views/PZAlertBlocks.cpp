/*
 * Builds a message box and reports the pressed button to a handler as a number. A click stores
 * 1000 plus the button's position, and alertDidEnd() later passes that on: from the finished
 * signal for a sheet, after exec() for the modal form. Either way the box is then queued for
 * deletion, so callers should keep the returned QPointer, which turns null by itself, and not a
 * raw pointer.
 */
#include "Helpers/Views/PZAlertBlocks.h"

#include "Platform/LocalizedString.h"

#include <QLabel>
#include <QPushButton>

namespace {

// A value outside the enum gets the warning icon, just as Warning does.
QMessageBox::Icon iconForStyle(unsigned style)
{
    switch (style) {
    case PZAlertBlocks::Informational:
        return QMessageBox::Information;
    case PZAlertBlocks::Critical:
        return QMessageBox::Critical;
    default:
        return QMessageBox::Warning;
    }
}

}  // namespace

PZAlertBlocks::PZAlertBlocks(QWidget* parent, const QString& message, const QString& informativeText,
                             unsigned alertStyle, const QStringList& buttonTitles)
    : QMessageBox(parent)
{
    setIcon(iconForStyle(alertStyle));
    setTextFormat(Qt::PlainText);
    setText(message);
    // Must come before the loop over the labels: QMessageBox creates the label for this text only
    // when it is first set, and the loop reaches only labels that exist.
    if (!informativeText.isEmpty())
        setInformativeText(informativeText);
    // Messages carry names and errors from outside: never read them as markup.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    for (const QString& title : buttonTitles) {
        // Every button has the same role, so an answer is identified by its position in m_buttons
        // alone.
        QPushButton* button = addButton(title, QMessageBox::AcceptRole);
        m_buttons.append(button);
    }
    // Without titles there is still one button to end the box with, and it answers 1000.
    if (m_buttons.isEmpty())
        m_buttons.append(addButton(localizedString(QStringLiteral("OK")), QMessageBox::AcceptRole));
    if (!m_buttons.isEmpty())
        setDefaultButton(qobject_cast<QPushButton*>(m_buttons.first()));
    // QMessageBox emits buttonClicked before finished, so the code is in place when the handler
    // reads it. If the box ends without a click, the code stays 0.
    connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
        const qsizetype index = m_buttons.indexOf(button);
        if (index >= 0)
            m_returnCode = kFirstButtonReturn + index;
    });
}

// Reverses the numbering: 1001 gives index 1. The 0 of an unanswered alert gives a negative index
// and so null.
QAbstractButton* PZAlertBlocks::buttonWithCode(intptr_t code) const
{
    const intptr_t index = code - kFirstButtonReturn;
    if (index < 0 || index >= m_buttons.size())
        return nullptr;
    return m_buttons.at(index);
}

void PZAlertBlocks::alertDidEnd()
{
    if (m_handler)
        m_handler(m_returnCode);
}

QPointer<PZAlertBlocks> PZAlertBlocks::showSheetModalForWindow(QWidget* window, const QString& message,
                                                               const QString& informativeText, unsigned alertStyle,
                                                               const QStringList& buttonTitles, Handler handler)
{
    auto* alert = new PZAlertBlocks(window, message, informativeText, alertStyle, buttonTitles);
    alert->setHandler(std::move(handler));
    // A sheet blocks only its own window; with no window to attach to, the alert blocks the whole
    // application.
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // The alert lives until its handler has run.
    connect(alert, &QDialog::finished, alert, [alert](int) {
        alert->alertDidEnd();
        alert->deleteLater();
    });
    alert->open();
    return alert;
}

QPointer<PZAlertBlocks> PZAlertBlocks::showModalMessage(const QString& message, const QString& informativeText,
                                                        unsigned alertStyle, const QStringList& buttonTitles,
                                                        Handler handler)
{
    auto* alert = new PZAlertBlocks(nullptr, message, informativeText, alertStyle, buttonTitles);
    alert->setHandler(std::move(handler));
    alert->exec();
    alert->alertDidEnd();
    // Deferred deletion keeps the alert alive on return, so the caller can still read returnCode()
    // before going back to the event loop.
    alert->deleteLater();
    return alert;
}

QPointer<PZAlertBlocks> PZAlertBlocks::showModleMessage(const QString& message, const QString&)
{
    return showModalMessage(message, QString(), Warning, {localizedString(QStringLiteral("OK"))}, nullptr);
}
