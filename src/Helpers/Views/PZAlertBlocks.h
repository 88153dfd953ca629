#pragma once
// The one way to ask the user a question or tell a failure: an alert, as a
// sheet on a window or application-modal, whose answer goes to a handler as
// the code of the pressed button (1000 for the first title, 1001, ...).
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>

class PZAlertBlocks : public QMessageBox {
    Q_OBJECT
public:
    using Handler = std::function<void(intptr_t returnCode)>;

    enum AlertStyle : unsigned { Warning = 0,
                                 Informational = 1,
                                 Critical = 2 };
    static constexpr intptr_t kFirstButtonReturn = 1000;

    // Returns at once; the handler runs when the sheet ends. The alert deletes
    // itself afterwards.
    static QPointer<PZAlertBlocks> showSheetModalForWindow(QWidget* window, const QString& message,
                                                           const QString& informativeText, unsigned alertStyle,
                                                           const QStringList& buttonTitles, Handler handler);
    // Application-modal; the handler runs before this returns.
    static QPointer<PZAlertBlocks> showModalMessage(const QString& message, const QString& informativeText,
                                                    unsigned alertStyle, const QStringList& buttonTitles,
                                                    Handler handler);
    // A warning with the single button "OK"; the title is not shown.
    static QPointer<PZAlertBlocks> showModleMessage(const QString& message, const QString& title);

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // The button that answers `code`; null for a code no button has.
    QAbstractButton* buttonWithCode(intptr_t code) const;
    // The code of the button that ended the alert; 0 while it runs.
    intptr_t returnCode() const { return m_returnCode; }

private:
    PZAlertBlocks(QWidget* parent, const QString& message, const QString& informativeText, unsigned alertStyle,
                  const QStringList& buttonTitles);
    void alertDidEnd();

    Handler m_handler;
    QList<QAbstractButton*> m_buttons;
    intptr_t m_returnCode = 0;
};
