#pragma once
// Facts about the computer, read on demand.
#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

#include "Helpers/Utilities/ProcessInfoRecord.h"

class UIDevice {
public:
    // Hardware address of the stable physical interface, 12 upper-case hex digits; empty when none.
    static QString macaddress();
    // IPv4 text of that interface; "[?]" when it has none.
    static QString getIPAddress();
    static bool IsWIFIConnection();
    static double availableMemory();
    static double totalsysMemory();
    static float getFreeDiskSpaceInBytes();
    static float getTotalDiskSpaceInBytes();
    static QVariant freeDiskSpace();
    static QVariant totalDiskSpace();
    static QString getSysInfoByName(const char* name);
    static QString platform();
    static QString hwmodel();
    static int64_t getSysInfo(uint32_t selector);
    static int64_t cpuFrequency();
    static int64_t busFrequency();
    static int64_t totalMemory();
    static int64_t userMemory();
    static int64_t maxSocketBufferSize();
    static int platformType();
    static int platformTypeFor(const QString& platform);
    static QString platformString();
    static QString platformCode();
    static QString platformStringForType(int type);
    static QString platformCodeForType(int type);
    static std::optional<ProcessInfoRecord> getProcessInfo();
};
