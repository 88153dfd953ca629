#pragma once
// Told of every click on a row of a PZTableView, once the click has ended.
#include <QtGlobal>

class PZTableView;

class ExtendedTableViewDelegate {
public:
    virtual ~ExtendedTableViewDelegate() = default;
    virtual void tableViewDidClickedRow(PZTableView* table, qint64 row) = 0;
};
