#pragma once
// Crash files sent by clients, kept under <data>/crash-reports/ by number.
// Only the newest are kept: within a number, a sum of bytes and an age.
#include <QJsonArray>
#include <QString>

class ServiceDatabase;

class CrashReportStore {
public:
    static constexpr qint64 kMaxReportSize = 16 * 1024 * 1024;

    static constexpr qint64 kMaxAgeMs = qint64(30) * 24 * 60 * 60 * 1000;
    struct Limits {
        int reports = 50;
        qint64 bytes = 32 * 1024 * 1024;
    };

    // Drops at once what is beyond `limits`.
    CrashReportStore(ServiceDatabase& db, const QString& folder, Limits limits);

    QString folder() const { return m_folder; }
    // A fresh path for an upload under way, inside the folder.
    QString temporaryPath() const;
    // Moves a finished upload into place and records it. The client's file name
    // is kept as text only; it never becomes part of a path.
    bool add(const QString& temporaryPath, const QString& clientFileName, const QString& app);
    QJsonArray list() const;

private:
    // Removes the reports beyond the limits, oldest first; the newest stays.
    void prune();

    ServiceDatabase& m_db;
    QString m_folder;
    Limits m_limits;
};
