/*
 * Answers questions about the machine by reading /proc, /sys and system calls afresh each time,
 * without caching. Failed reads surface as neutral results such as zero, an empty text or an
 * invalid QVariant, not as errors. The platform functions form a chain: the machine name from
 * uname is turned into a numeric type by a table, and that type into a display name or a code.
 */
#include "Helpers/Utilities/UIDevice.h"

#include "Helpers/Utilities/PZCommonUtility.h"
#include "Helpers/Utilities/PZNetworkInterface.h"
#include "Platform/Paths.h"

#include <QFile>

#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// A missing file and an empty first line look alike to callers; toLongLong turns both into 0.
QByteArray readFirstLine(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readLine().trimmed();
}

// Values of /proc/meminfo in kB by key.
qint64 meminfoKilobytes(const char* key)
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the key match whole, so that a longer key with the same start is passed
    // over.
    const QByteArray prefix = QByteArray(key) + ':';
    // /proc files report no size: read them whole rather than testing for their end.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        // From "MemTotal:   16384 kB" this cuts the key, trims the padding and takes the text
        // before the next space, giving 16384.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Fills st only when it returns true, so callers must test the result before reading it.
bool fileSystemOf(const QString& path, struct statvfs* st)
{
    return !path.isEmpty() && ::statvfs(QFile::encodeName(path).constData(), st) == 0;
}

struct PlatformRow {
    const char* text;
    enum { Equals,
           BeginsWith } test;
    int code;
};

// The first matching row wins, so the bare iPhone, iPod and iPad prefixes must stay below the
// specific ones. For example iPhone3,1 meets the iPhone3 row and gives 7, while iPhone5,2 falls
// through to the iPhone row and gives 16.
const PlatformRow kPlatformRows[] = {
    {"iFPGA", PlatformRow::Equals, 19},
    {"iPhone1,1", PlatformRow::Equals, 4},
    {"iPhone1,2", PlatformRow::Equals, 5},
    {"iPhone2", PlatformRow::BeginsWith, 6},
    {"iPhone3", PlatformRow::BeginsWith, 7},
    {"iPhone4", PlatformRow::BeginsWith, 8},
    {"iPod1,1", PlatformRow::Equals, 9},
    {"iPod2,1", PlatformRow::Equals, 10},
    {"iPod3,1", PlatformRow::Equals, 11},
    {"iPod4,1", PlatformRow::Equals, 12},
    {"iPad1,1", PlatformRow::Equals, 13},
    {"iPad2,1", PlatformRow::Equals, 14},
    {"AppleTV2,1", PlatformRow::Equals, 15},
    {"iPhone", PlatformRow::BeginsWith, 16},
    {"iPod", PlatformRow::BeginsWith, 17},
    {"iPad", PlatformRow::BeginsWith, 18},
};

}  // namespace

QString UIDevice::macaddress()
{
    return PZNetworkInterface::primaryHardwareAddress();
}

QString UIDevice::getIPAddress()
{
    const QString address = PZNetworkInterface::primaryIPv4Address();
    return address.isEmpty() ? QStringLiteral("[?]") : address;
}

bool UIDevice::IsWIFIConnection()
{
    return PZNetworkInterface::anyInterfaceHasIPv4();
}

double UIDevice::availableMemory()
{
    // Converts kB to MB: 2048 kB gives 2.0. The -1 for an unreadable file or an absent key becomes
    // 0.0.
    const qint64 kb = meminfoKilobytes("MemFree");
    return kb < 0 ? 0.0 : double(kb) / 1024.0;
}

double UIDevice::totalsysMemory()
{
    const qint64 kb = meminfoKilobytes("MemTotal");
    return kb < 0 ? 0.0 : double(kb) / 1024.0;
}

float UIDevice::getFreeDiskSpaceInBytes()
{
    struct statvfs st;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. A float holds
    // about seven significant digits, so large sizes are rounded; freeDiskSpace gives an exact
    // integer, though for the home folder's file system.
    return fileSystemOf(documentsDirectory(), &st) ? float(st.f_bavail) * float(st.f_frsize) : 0.0f;
}

float UIDevice::getTotalDiskSpaceInBytes()
{
    struct statvfs st;
    return fileSystemOf(documentsDirectory(), &st) ? float(st.f_blocks) * float(st.f_frsize) : 0.0f;
}

QVariant UIDevice::freeDiskSpace()
{
    struct statvfs st;
    // An invalid QVariant tells a failed query apart from a full disk, which gives 0.
    if (!fileSystemOf(Paths::homeFolder(), &st))
        return QVariant();
    return QVariant::fromValue<qulonglong>(qulonglong(st.f_bavail) * st.f_frsize);
}

QVariant UIDevice::totalDiskSpace()
{
    struct statvfs st;
    if (!fileSystemOf(Paths::homeFolder(), &st))
        return QVariant();
    return QVariant::fromValue<qulonglong>(qulonglong(st.f_blocks) * st.f_frsize);
}

QString UIDevice::getSysInfoByName(const char* name)
{
    // A null name becomes an empty key, which matches no branch and gives a null string.
    const QByteArray key(name ? name : "");
    if (key == "hw.machine") {
        struct utsname u;
        return ::uname(&u) == 0 ? QString::fromUtf8(u.machine) : QString();
    }
    if (key == "hw.model")
        return QString::fromUtf8(readFirstLine("/sys/devices/virtual/dmi/id/product_name"));
    if (key == "kern.hostname") {
        struct utsname u;
        return ::uname(&u) == 0 ? QString::fromUtf8(u.nodename) : QString();
    }
    return QString();
}

QString UIDevice::platform()
{
    return getSysInfoByName("hw.machine");
}

QString UIDevice::hwmodel()
{
    return getSysInfoByName("hw.model");
}

int64_t UIDevice::getSysInfo(uint32_t selector)
{
    // The hardware group's values are 32-bit integers.
    int64_t value = 0;
    switch (selector) {
    case 5:  // physical memory
        value = int64_t(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
        break;
    case 6:  // user memory
        value = int64_t(::sysconf(_SC_AVPHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
        break;
    case 15:  // CPU frequency in Hz
        // The kernel gives this figure in kHz, hence the factor 1000; without the file the result
        // is 0.
        value = readFirstLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq").toLongLong() * 1000;
        break;
    // Selectors without a case answer 0, among them the 14 that busFrequency passes.
    default:
        return 0;
    }
    // Keeps the low 32 bits as a signed number: 1 GiB stays 1073741824, but 3 GiB comes out as
    // -1073741824.
    return static_cast<int64_t>(static_cast<int32_t>(value));
}

int64_t UIDevice::cpuFrequency()
{
    return getSysInfo(15);
}

int64_t UIDevice::busFrequency()
{
    return getSysInfo(14);
}

int64_t UIDevice::totalMemory()
{
    return getSysInfo(5);
}

int64_t UIDevice::userMemory()
{
    return getSysInfo(6);
}

int64_t UIDevice::maxSocketBufferSize()
{
    return readFirstLine("/proc/sys/net/core/rmem_max").toLongLong();
}

int UIDevice::platformTypeFor(const QString& platform)
{
    for (const PlatformRow& row : kPlatformRows) {
        const QLatin1String text(row.text);
        if (row.test == PlatformRow::Equals ? platform == text : platform.startsWith(text))
            return row.code;
    }
    // Tried only after the table: i686 and x86_64 both give 1, while aarch64 gives 0.
    if (platform.endsWith(QLatin1String("86")) || platform == QLatin1String("x86_64"))
        return 1;
    return 0;
}

int UIDevice::platformType()
{
    return platformTypeFor(platform());
}

// Types 2 and 3 never come from platformTypeFor; they matter only to callers passing a number of
// their own.
QString UIDevice::platformStringForType(int type)
{
    switch (type) {
    case 19: return QStringLiteral("iFPGA");
    case 4: return QStringLiteral("iPhone 1G");
    case 5: return QStringLiteral("iPhone 3G");
    case 6: return QStringLiteral("iPhone 3GS");
    case 7: return QStringLiteral("iPhone 4");
    case 8: return QStringLiteral("iPhone 5");
    case 9: return QStringLiteral("iPod touch 1G");
    case 10: return QStringLiteral("iPod touch 2G");
    case 11: return QStringLiteral("iPod touch 3G");
    case 12: return QStringLiteral("iPod touch 4G");
    case 13: return QStringLiteral("iPad 1G");
    case 14: return QStringLiteral("iPad 2G");
    case 15: return QStringLiteral("Apple TV 2G");
    case 16: return QStringLiteral("Unknown iPhone");
    case 17: return QStringLiteral("Unknown iPod");
    case 1:
    case 2: return QStringLiteral("iPhone Simulator");
    case 3: return QStringLiteral("iPad Simulator");
    default: return QStringLiteral("Unknown iOS device");
    }
}

QString UIDevice::platformCodeForType(int type)
{
    switch (type) {
    case 19: return QStringLiteral("Unknown iOS device");
    case 4: return QStringLiteral("M68");
    case 5: return QStringLiteral("N82");
    case 6: return QStringLiteral("N88");
    case 7: return QStringLiteral("N89");
    case 8: return QStringLiteral("Unknown iPhone");
    case 9: return QStringLiteral("N45");
    case 10: return QStringLiteral("N72");
    case 11: return QStringLiteral("N18");
    case 12: return QStringLiteral("N80");
    case 13: return QStringLiteral("K48");
    case 14: return QStringLiteral("Unknown iPad");
    case 15: return QStringLiteral("K66");
    case 16: return QStringLiteral("Unknown iPhone");
    case 17: return QStringLiteral("Unknown iPod");
    case 18: return QStringLiteral("Unknown iPad");
    case 1: return QStringLiteral("iPhone Simulator");
    default: return QStringLiteral("Unknown iOS device");
    }
}

// On an x86_64 machine the chain gives type 1 and so "iPhone Simulator"; on aarch64 it gives type
// 0 and the default text.
QString UIDevice::platformString()
{
    return platformStringForType(platformType());
}

QString UIDevice::platformCode()
{
    return platformCodeForType(platformType());
}

std::optional<ProcessInfoRecord> UIDevice::getProcessInfo()
{
    return std::nullopt;
}
