#pragma once
// The entry of one data row of a PZSectionTableView. Rows are always resolved
// by position; the represented object is the caller's.
#include "Helpers/Views/PZSTSectionEntity.h"

#include <QVariant>

#include <memory>

struct PZSTDataEntity {
    std::shared_ptr<PZSTSectionEntity> sectionEntity;
    QVariant representedObject;

    static std::shared_ptr<PZSTDataEntity> dataEntity() { return std::make_shared<PZSTDataEntity>(); }
};
