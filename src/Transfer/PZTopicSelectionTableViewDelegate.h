/*
 * Carries pointer events from the picker's table to its owner, which needs no subclass of the
 * table for them.
 */
#pragma once
#include <QPoint>

class PZTopicSelectionTableView;

class PZTopicSelectionTableViewDelegate {
public:
    virtual ~PZTopicSelectionTableViewDelegate() = default;
    // Locations in the table's viewport.
    virtual void topicSelectionTableViewMouseMovedIntoLocation(PZTopicSelectionTableView* table, const QPoint& location) = 0;
    // The location can be beyond the viewport's edges, and is (-1, -1) once the pointer has left.
    virtual void topicSelectionTableViewMouseMovedOutOfViewToLoc(PZTopicSelectionTableView* table, const QPoint& location) = 0;
    virtual void topicSelectionTableViewMouseDownAtLocation(PZTopicSelectionTableView* table, const QPoint& location) = 0;
};
