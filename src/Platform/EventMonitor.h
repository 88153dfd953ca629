#pragma once
// Event monitors. A local monitor sees the chosen events of every object of
// this application before they are delivered; a global one reports that the
// user went elsewhere (the application lost focus). A monitor lives until it
// is removed or deleted.
#include <QEvent>
#include <QList>
#include <QObject>
#include <functional>

class EventMonitor : public QObject {
    Q_OBJECT
public:
    // Return true to swallow the event.
    using LocalHandler = std::function<bool(QObject* watched, QEvent* event)>;
    using GlobalHandler = std::function<void()>;

    static EventMonitor* addLocalMonitor(const QList<QEvent::Type>& types, LocalHandler handler,
                                         QObject* parent = nullptr);
    static EventMonitor* addGlobalMonitor(GlobalHandler handler, QObject* parent = nullptr);
    // Stops the monitor at once (it is deleted later, so a handler may remove
    // its own monitor) and sets the pointer to null; a null pointer is fine.
    static void removeMonitor(EventMonitor*& monitor);

    ~EventMonitor() override;
    bool isGlobal() const { return m_global; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EventMonitor(bool global, QObject* parent);
    void applicationStateChanged(Qt::ApplicationState state);
    void focusChanged(bool focused);

    bool m_global = false;
    bool m_reported = false;
    bool m_active = true;
    QList<QEvent::Type> m_types;
    LocalHandler m_local;
    GlobalHandler m_globalHandler;
};
