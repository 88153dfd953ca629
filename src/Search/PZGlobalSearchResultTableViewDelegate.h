#pragma once
// The pointer over the search result table, in the table's viewport coordinates.
#include <QPoint>

class PZGlobalSearchResultTableView;

class PZGlobalSearchResultTableViewDelegate {
public:
    virtual ~PZGlobalSearchResultTableViewDelegate() = default;
    virtual void globalSearchResultTableViewMouseMovedIntoLocation(PZGlobalSearchResultTableView*, const QPoint&) = 0;
    virtual void globalSearchResultTableViewMouseMovedOutOfViewToLoc(PZGlobalSearchResultTableView*, const QPoint&) = 0;
    virtual void globalSearchResultTableViewMouseDownAtLocation(PZGlobalSearchResultTableView*, const QPoint&) = 0;
};
