#pragma once
// What a PZSectionTableView asks about its sections and rows.
#include <QtGlobal>

class PZSectionTableView;
class QWidget;
class TableRowView;

class PZSectionTableViewDataSource {
public:
    virtual ~PZSectionTableViewDataSource() = default;
    virtual qint64 numberOfSectionsInTableView(PZSectionTableView* table) = 0;
    virtual qint64 tableViewNumberOfRowsInSection(PZSectionTableView* table, qint64 section) = 0;
    virtual bool tableViewIsExpandInSection(PZSectionTableView* table, qint64 section) = 0;
    // The table takes over the views it is given.
    virtual QWidget* tableViewViewForSection(PZSectionTableView* table, qint64 section) = 0;
    virtual QWidget* tableViewViewForRowInSection(PZSectionTableView* table, qint64 row, qint64 section) = 0;
    // Null: the default row view.
    virtual TableRowView* tableViewRowViewForRowInSection(PZSectionTableView* table, qint64 row, qint64 section) = 0;
};
