#pragma once
// Heights, selection and clicks of a PZSectionTableView, by section and row.
#include "Helpers/Views/IndexPath.h"

class PZSectionTableView;

class PZSectionTableViewDelegate {
public:
    virtual ~PZSectionTableViewDelegate() = default;
    virtual double tableViewHeightOfRowInSection(PZSectionTableView* table, qint64 row, qint64 section) = 0;
    // How many data rows from this one on have its height: the table asks the
    // first of them only. Long lists of like rows answer more than one.
    virtual qint64 tableViewRowsOfSameHeightInSection(PZSectionTableView*, qint64 /*row*/, qint64 /*section*/) { return 1; }
    virtual double tableViewHeightForHeaderInSection(PZSectionTableView* table, qint64 section) = 0;
    virtual bool tableViewShouldSelectAtIndexPath(PZSectionTableView*, const IndexPath&) { return true; }
    virtual void tableViewDidSelectedAtPath(PZSectionTableView*, const IndexPath&) {}
    virtual void tableViewDoubleClickAtPath(PZSectionTableView*, const IndexPath&) {}
};
