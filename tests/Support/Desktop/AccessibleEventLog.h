#pragma once
// The elements that told the accessibility bus they were shown. Qt leaves
// pop-up windows (menus, popovers) out of an application's list of windows;
// a screen reader finds them through these events, and so do we.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

class AccessibleEventLog : public QObject {
    Q_OBJECT
public:
    explicit AccessibleEventLog(QObject* parent = nullptr);
    // Asks the applications on `bus` to report shown elements, and listens.
    bool start(QDBusConnection bus);
    // (service, path) of every element reported, first report first.
    const QList<QPair<QString, QString>>& sources() const { return m_sources; }

public slots:
    void onEvent(const QDBusMessage& message);

private:
    QList<QPair<QString, QString>> m_sources;
    QSet<QString> m_seen;
};
