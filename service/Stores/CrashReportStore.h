#pragma once
// Crash files sent by clients, kept under <data>/crash-reports/ by number.
#include <QJsonArray>
#include <QString>

class ServiceDatabase;

class CrashReportStore {
public:
    static constexpr qint64 kMaxReportSize = 16 * 1024 * 1024;

    CrashReportStore(ServiceDatabase& db, const QString& folder);

    QString folder() const { return m_folder; }
    // A fresh path for an upload under way, inside the folder.
    QString temporaryPath() const;
    // Moves a finished upload into place and records it. The client's file name
    // is kept as text only; it never becomes part of a path.
    bool add(const QString& temporaryPath, const QString& clientFileName, const QString& app);
    QJsonArray list() const;

private:
    ServiceDatabase& m_db;
    QString m_folder;
};
