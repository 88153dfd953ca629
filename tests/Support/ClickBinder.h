#pragma once
// Test support: checks a binder's box in the binder picker as a user's click
// on its row would, once the picker lists it.
#include "Transfer/PZTopicSelectionTableView.h"
#include "Transfer/PZTopicSelectionViewController.h"

#include <QScrollBar>
#include <QTest>

// False when the picker did not list the binder within ten seconds.
inline bool clickBinder(PZTopicSelectionViewController* picker, const QString& name)
{
    qint64 row = -1;
    const bool listed = QTest::qWaitFor([&] {
        const QList<PZBoardEntityPtr>& rows = picker->contentArray();
        for (qint64 i = 0; i < rows.size(); ++i)
            if (rows.at(i)->userBoard && rows.at(i)->userBoard->getBoardName() == name)
                row = i;
        return row >= 0;
    },
                                        10000);
    if (!listed)
        return false;
    PZTopicSelectionTableView* table = picker->tableView();
    table->scrollRowToVisible(row);
    const QPoint content = table->rectOfRow(row).center();
    const QPoint viewport(content.x() - table->horizontalScrollBar()->value(), content.y() - table->verticalScrollBar()->value());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, viewport);
    return true;
}
