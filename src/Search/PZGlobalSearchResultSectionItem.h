#pragma once
// One section of the search results: its title, kind and rows in display
// order (an expanded binder's sub-items directly below it, "More..." last).
#include "Search/PZGlobalSearchResultEntry.h"
#include "Search/PZGlobalSearchResultRows.h"

#include <QString>

class PZGlobalSearchResultSectionItem {
public:
    enum Type : qint64 { Contacts = 0,
                         Binders = 1 };

    QString title;
    PZGlobalSearchResultRows allSubItems;
    qint64 type = Contacts;
    // Folded by its header button; a new search starts unfolded.
    bool expanded = true;
};

using PZGlobalSearchResultSectionItemPtr = std::shared_ptr<PZGlobalSearchResultSectionItem>;
