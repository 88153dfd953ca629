// Info.plist files of downloaded bundles.
#include "Platform/PropertyList.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool ok = false;
    const QVariant value = PropertyList::valueFromXml(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), &ok);
    // The flag and the value must agree both ways: success with an invalid value traps, and so
    // does failure with a valid one.
    if (ok != value.isValid())
        __builtin_trap();
    return 0;
}
