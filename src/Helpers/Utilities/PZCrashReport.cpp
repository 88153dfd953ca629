/*
 * Stores a crash as a file while the process is dying and offers it for upload at the next start.
 * setUpCrashCatcher() prepares g_texts, registers crashSignalCallback(), moves the report of an
 * earlier run to the private temp folder and passes the waiting reports to the uploader. After a
 * crash the callback writes the stack text to one file, merges it with the prepared header into
 * the report and deletes the first. That path reads g_texts and uses plain system calls and stack
 * buffers, because the heap cannot be relied on there. The date arithmetic exists for the same
 * reason.
 */
#include "Helpers/Utilities/PZCrashReport.h"

#include "Helpers/Utilities/CrashCatcher.h"
#include "Helpers/Utilities/PZDateFormat.h"
#include "Helpers/Utilities/PZFileUtility.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Helpers/Utilities/PZSignalSafeText.h"
#include "Platform/Paths.h"
#include "Platform/StringFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The table covers eleven years; two clock changes a year make about 22 entries plus the initial
// one.
constexpr int kMaxTransitions = 64;
const char kSeparator[] = "\n\n\n\n\n --- STACK ---\n";
const char kHeaderEnd[] = "]\n\n\n\n";

// offset is in seconds east of UTC and holds from this moment until the next entry.
struct Transition {
    int64_t from;
    int32_t offset;
};

// Filled by prepareCrashReportTexts() and read during a crash. An empty path means not prepared
// yet, and the functions that write the files then do nothing.
struct PreparedTexts {
    char stackPath[PATH_MAX] = {};
    char reportPath[PATH_MAX] = {};
    char headerStart[2048] = {};
    Transition transitions[kMaxTransitions] = {};
    int transitionCount = 0;
    int firstDayOfWeek = 1;
    int minimalDays = 1;
};

PreparedTexts g_texts;

void copyInto(char* target, size_t capacity, const QByteArray& value)
{
    SignalSafeText::Buffer buffer(target, capacity);
    buffer.append(value.constData(), static_cast<size_t>(value.size()));
}

QString orNull(const QString& value)
{
    return value.isNull() ? QStringLiteral("(null)") : value;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March so that the leap day comes last. 1 March 2000 gives era 5, yoe
    // 0, doy 0 and so 5 * 146097 - 719468 = 11017.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year within the
    // 400-year era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y += m <= 2;
}

// 1 = Sunday ... 7 = Saturday.
int weekday(int64_t days)
{
    // Day 0 was a Thursday: (0 + 4) % 7 + 1 = 5. The second modulo keeps days before 1970 in
    // range, as % may give a negative result.
    return static_cast<int>(((days + 4) % 7 + 7) % 7) + 1;
}

int64_t firstWeekStart(int64_t year)
{
    const int64_t jan1 = daysFromCivil(year, 1, 1);
    // Days from the start of the week to 1 January. In 2025 that day is a Wednesday; with weeks
    // from Sunday and a minimum of 1, offset is 3 and the first week starts on 29 December 2024.
    const int offset = (weekday(jan1) - g_texts.firstDayOfWeek + 7) % 7;
    const int64_t start = jan1 - offset;
    return (7 - offset) >= g_texts.minimalDays ? start : start + 7;
}

// Finds the year that owns the week of the given day, which near New Year can differ from the
// calendar year by one.
int64_t weekYear(int64_t days, int64_t year)
{
    if (days >= firstWeekStart(year + 1))
        return year + 1;
    if (days >= firstWeekStart(year))
        return year;
    return year - 1;
}

int32_t offsetAt(int64_t seconds)
{
    int32_t offset = g_texts.transitionCount > 0 ? g_texts.transitions[0].offset : 0;
    for (int i = 0; i < g_texts.transitionCount; ++i) {
        // Entries ascend in time, so the last one not after the given moment wins.
        if (g_texts.transitions[i].from <= seconds)
            offset = g_texts.transitions[i].offset;
    }
    return offset;
}

bool isRegularFileNoFollow(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isRegularFolderNoFollow(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A rename, or a copy and removal when the two folders lie on different file systems.
bool moveReport(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::rename(source.constData(), target.constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    const int in = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (!SignalSafeText::writeAll(out, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    // close can report a write error that came late, so its result counts before the source is
    // given up.
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (!ok) {
        ::unlink(target.constData());
        return false;
    }
    return ::unlink(source.constData()) == 0;
}

// Removes what is there and creates the file anew, never through a link.
int createFreshFile(const char* path)
{
    ::unlink(path);
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

QString lastCrashReportPath()
{
    return userDataFolder() + QStringLiteral("/lastcrash.exception");
}

QString lastCrashStackPath()
{
    return userDataFolder() + QStringLiteral("/lastcrash.exception.stack");
}

void prepareCrashReportTexts(UserDefaults* defaults)
{
    copyInto(g_texts.stackPath, sizeof g_texts.stackPath, QFile::encodeName(lastCrashStackPath()));
    copyInto(g_texts.reportPath, sizeof g_texts.reportPath, QFile::encodeName(lastCrashReportPath()));
    // The date stays open here: the crash adds it, then kHeaderEnd closes the bracket.
    const QString start = StringFormat::fill(
        QStringLiteral("ProductName: [%@]\nProduct Version: [%@]\nProduct Builder Number: [%@]\nDate: ["),
        productName(), orNull(productVersion()), orNull(productBuildNumber()));
    copyInto(g_texts.headerStart, sizeof g_texts.headerStart, start.toUtf8());

    // The offsets of the local zone for the coming years, so that a crash needs no zone lookup.
    const QDateTime from = QDateTime::currentDateTimeUtc().addYears(-1);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    int count = 0;
    // INT64_MIN makes this entry match any earlier time, so offsetAt() has a value before the
    // first change.
    g_texts.transitions[count++] = {INT64_MIN, zone.offsetFromUtc(from)};
    const auto transitions = zone.transitions(from, from.addYears(11));
    for (const auto& t : transitions) {
        if (count >= kMaxTransitions)
            break;
        g_texts.transitions[count++] = {t.atUtc.toSecsSinceEpoch(), t.offsetFromUtc};
    }
    g_texts.transitionCount = count;

    const PZDateFormat::WeekRules rules = PZDateFormat::currentWeekRules(defaults);
    g_texts.firstDayOfWeek = rules.firstDayOfWeek;
    g_texts.minimalDays = rules.minimalDaysInFirstWeek;
}

// Gives the same form as the pattern in crashFileDate(), including its week-based year, without
// allocating. With a zero offset and the default week rules of g_texts, second 0 becomes
// 1970-01-01.00.00.00.
size_t formatCrashFileDate(int64_t secondsSinceEpoch, char* out, size_t capacity)
{
    const int64_t local = secondsSinceEpoch + offsetAt(secondsSinceEpoch);
    // Rounds down for times before 1970 too: local -1 gives day -1 and second 86399 of it.
    const int64_t days = (local >= 0 ? local : local - 86399) / 86400;
    const int64_t secondOfDay = local - days * 86400;
    int64_t year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days, year, month, day);
    SignalSafeText::Buffer text(out, capacity);
    text.appendPadded(weekYear(days, year), 4);
    text.append("-");
    text.appendPadded(month, 2);
    text.append("-");
    text.appendPadded(day, 2);
    text.append(".");
    text.appendPadded(secondOfDay / 3600, 2);
    text.append(".");
    text.appendPadded(secondOfDay / 60 % 60, 2);
    text.append(".");
    text.appendPadded(secondOfDay % 60, 2);
    return text.length();
}

QString crashFileDate()
{
    QString date = PZDateFormat::formatPattern(QDateTime::currentDateTime(), QStringLiteral("YYYY-MM-dd.HH.mm.ss"));
    date.replace(u' ', u'_');
    date.remove(u',');
    date.replace(u':', u'_');
    return date;
}

const char* savePendingCrashReportText()
{
    CrashCatcher& catcher = CrashCatcher::sharedInstance();
    if (!catcher.hasPendingCrashReport() || !g_texts.stackPath[0])
        return nullptr;
    const int fd = createFreshFile(g_texts.stackPath);
    if (fd >= 0) {
        catcher.writePendingCrashReport(fd);
        ::close(fd);
    }
    // Points into g_texts, so nothing is to be freed. The path is returned even if the file could
    // not be made; crashSignalCallback() checks with access.
    return g_texts.stackPath;
}

void writeCrashReportFile(const char* stackPath)
{
    if (!stackPath || !g_texts.reportPath[0])
        return;
    const int in = ::open(stackPath, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return;
    const int out = createFreshFile(g_texts.reportPath);
    if (out < 0) {
        ::close(in);
        return;
    }
    char date[64];
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const size_t dateLength = formatCrashFileDate(now.tv_sec, date, sizeof date);
    SignalSafeText::writeAll(out, g_texts.headerStart, SignalSafeText::length(g_texts.headerStart));
    SignalSafeText::writeAll(out, date, dateLength);
    SignalSafeText::writeAll(out, kHeaderEnd, sizeof kHeaderEnd - 1);
    SignalSafeText::writeAll(out, kSeparator, sizeof kSeparator - 1);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (!SignalSafeText::writeAll(out, buffer, static_cast<size_t>(n)))
            break;
    }
    ::close(out);
    ::close(in);
}

void crashSignalCallback(void*)
{
    CrashCatcher& catcher = CrashCatcher::sharedInstance();
    if (!catcher.hasPendingCrashReport())
        return;
    // The stack file must exist until the report is written, as writeCrashReportFile() copies from
    // it; the pending record is cleared last.
    const char* stackPath = savePendingCrashReportText();
    if (!stackPath || ::access(stackPath, F_OK) != 0)
        return;
    writeCrashReportFile(stackPath);
    ::unlink(stackPath);
    catcher.purgePendingCrashReport();
}

// Returns the new path, or a null string when there is no report or it could not be moved. The
// date in the name is that of the move.
QString moveLastCrashReportForUpload()
{
    const QString source = lastCrashReportPath();
    if (!isRegularFileNoFollow(source))
        return QString();
    // Only our own 0700 folder: a name in a shared folder could be planted by anyone.
    const QString folder = Paths::privateTempFolder();
    if (!Paths::createPrivateFolder(folder))
        return QString();
    const QString target = folder + u'/'
        + StringFormat::fill(QStringLiteral("osx.desktop.%@.crash.%@.exception"), orNull(productVersion()), crashFileDate());
    const QByteArray targetName = QFile::encodeName(target);
    struct stat st;
    // Clears whatever holds the name: rename cannot replace a folder with a file, and the copying
    // branch of moveReport() needs the name free.
    if (::lstat(targetName.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode) ? !QDir(target).removeRecursively() : ::unlink(targetName.constData()) != 0)
            return QString();
    }
    if (!moveReport(source, target))
        return QString();
    return target;
}

bool isStoredCrashReportName(const QString& name)
{
    // Matched by hand: a name filter would compile a regular expression.
    static constexpr QLatin1String prefix("osx.desktop.");
    static constexpr QLatin1String suffix(".exception");
    // The length test keeps prefix and suffix from sharing the dot: osx.desktop.exception has 21
    // characters, below 12 + 10, and would otherwise give the slice a length of -1.
    if (name.size() < prefix.size() + suffix.size() || !name.startsWith(prefix) || !name.endsWith(suffix))
        return false;
    return QStringView(name).sliced(prefix.size(), name.size() - prefix.size() - suffix.size()).contains(u".crash.");
}

QStringList storedCrashReports()
{
    const QString folder = Paths::privateTempFolder();
    if (!isRegularFolderNoFollow(folder))
        return {};
    QStringList reports;
    // QDir::Time puts the newest first, which setUpCrashCatcher() relies on when it drops reports
    // from the end.
    const QFileInfoList found = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Time);
    for (const QFileInfo& info : found)
        if (isStoredCrashReportName(info.fileName()) && isRegularFileNoFollow(info.filePath()))
            reports << info.filePath();
    return reports;
}

QString setUpCrashCatcher(const CrashReportUploader& upload, void* context, UserDefaults* defaults)
{
    CrashCatcher& catcher = CrashCatcher::sharedInstance();
    catcher.enable();
    prepareCrashReportTexts(defaults);
    // Registered after the texts are prepared, since the callback needs the paths in g_texts.
    catcher.setCrashCallbacks({0, context, crashSignalCallback});
    const QString moved = moveLastCrashReportForUpload();
    const bool movedExists = !moved.isEmpty() && isFilePathExist(moved);
    // Reports the service did not take before (busy, or out of reach) wait
    // for another try; only the newest few, so a run of crashes cannot fill the disk.
    QStringList sending = storedCrashReports();
    // Taken out and put in front, so that the report just moved appears once and goes first.
    sending.removeAll(moved);
    if (movedExists)
        sending.prepend(moved);
    while (sending.size() > kCrashReportsKept)
        QFile::remove(sending.takeLast());
    if (!upload)
        return QString();
    for (const QString& report : std::as_const(sending)) {
        // report is captured by value because the answer may come after the loop has ended. A
        // report not taken stays on disk, where storedCrashReports() can find it at the next
        // start.
        upload(report, [report](bool taken) {
            if (taken)
                QFile::remove(report);
        });
    }
    return movedExists ? moved : QString();
}
