#pragma once
// Crash report files: written in the crashing process into the user data
// folder, moved at the next launch into the private temporary folder and
// handed to the session for upload.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>

class UserDefaults;

// Hands a report to the session; `told` hears later whether the service took it.
using CrashReportTold = std::function<void(bool taken)>;
using CrashReportUploader = std::function<qint32(const QString& path, CrashReportTold told)>;

// Installs the catcher and hands a report left by the previous run to `upload`
// (the session's uploadCrashReportWithPath), with the reports of earlier runs
// that the service did not take then. A report taken is removed; of those left
// only the newest kCrashReportsKept stay. Returns the path of the previous run's
// report, or an empty string when there was none to upload. `defaults` keep the
// locale's week rules between runs (see PZDateFormat::currentWeekRules).
QString setUpCrashCatcher(const CrashReportUploader& upload, void* context = nullptr, UserDefaults* defaults = nullptr);
constexpr int kCrashReportsKept = 5;

// The reports waiting in the private temporary folder, newest first.
QStringList storedCrashReports();

// Whether a file name is that of a stored report: osx.desktop.*.crash.*.exception.
bool isStoredCrashReportName(const QString& name);

// Prepares, before any crash, every text the crash-time steps write.
void prepareCrashReportTexts(UserDefaults* defaults = nullptr);

// Crash-time steps, async-signal-safe.
void crashSignalCallback(void* context);
const char* savePendingCrashReportText();
void writeCrashReportFile(const char* stackPath);

// The file left by the previous run, moved into the private temporary folder;
// empty when there is none or the move did not work.
QString moveLastCrashReportForUpload();

// "YYYY-MM-dd.HH.mm.ss" of now, with " " and ":" as "_" and "," removed.
QString crashFileDate();
// The same text for `secondsSinceEpoch`, made without allocating from the prepared
// time zone and week rules; safe in a signal handler. Returns the length written.
size_t formatCrashFileDate(int64_t secondsSinceEpoch, char* out, size_t capacity);

QString lastCrashReportPath();
QString lastCrashStackPath();
