// The downloaded plug-in configuration and its scrambled package record.
#include "Upgrade/PZPluginConfig.h"
#include "Upgrade/PluginPackageText.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The copy adds the closing zero that the fuzzer's buffer lacks. The package parser gets no
    // length, so from "ab\0cd" it can take only "ab" as text, while the configuration parser below
    // gets all five bytes.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PluginPackageRecord record;
    if (parsePluginPackageText(bytes.c_str(), &record) == 1) {
        for (const auto& field : record.fields) {
            if (field[PluginPackageRecord::kFieldLength - 1] != 0 || field[PluginPackageRecord::kFieldLength - 2] != 0)
                __builtin_trap();  // every field keeps two closing zeros
        }
    }
    PZPluginConfig config;
    // The name and folder are checked only after Accepted; other results promise nothing about
    // them.
    if (config.parse(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(size))) == PZPluginConfig::Result::Accepted
        && (!PZPluginConfig::isSingleComponent(config.applicationName) || !PZPluginConfig::isRelativeFolder(config.applicationFolder)))
        __builtin_trap();
    return 0;
}
