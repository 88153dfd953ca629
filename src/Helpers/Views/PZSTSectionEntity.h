#pragma once
// The header entry of one section of a PZSectionTableView.
#include <QtGlobal>

#include <memory>

struct PZSTSectionEntity {
    // The flat table row of the section's header.
    qint64 index = 0;
    // Whether the section's data rows are in the flat list.
    bool isExpand = true;

    static std::shared_ptr<PZSTSectionEntity> sectionEntity() { return std::make_shared<PZSTSectionEntity>(); }
};
