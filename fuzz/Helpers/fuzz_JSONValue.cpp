// JSON texts from push messages, the web bridge and configuration files.
#include "Helpers/Categories/StringExtension.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QVariant value = StringExtension::JSONValue(text);
    if (value.isValid() && value.metaType().id() != QMetaType::QVariantMap
        && value.metaType().id() != QMetaType::QVariantList)
        __builtin_trap();  // only containers may come back
    return 0;
}
