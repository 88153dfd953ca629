#pragma once
// One listed SDK object: a contact, team or binder, or a binder's chat, page,
// to-do or member shown under it once the binder is expanded.
#include "Search/PZGlobalSearchResultEntry.h"
#include "Search/PZGlobalSearchResultSectionItem.h"

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

class SdkObject;
class PZGlobalSearchResultItem;
using PZGlobalSearchResultItemPtr = std::shared_ptr<PZGlobalSearchResultItem>;

class PZGlobalSearchResultItem : public PZGlobalSearchResultEntry {
public:
    // Expansion states of a binder item.
    enum State : qint64 { NoExpansion = 0,
                          Collapsed = 1,
                          Searching = 2,
                          Expanded = 3 };

    // The title chosen by the object's kind.
    static PZGlobalSearchResultItemPtr resultItemWithObject(const std::shared_ptr<SdkObject>& object);
    // A binder's item whose shown name is known already.
    static PZGlobalSearchResultItemPtr resultItemWithBinder(const std::shared_ptr<SdkObject>& board, const QString& shownName);
    ~PZGlobalSearchResultItem() override;

    void addSubItem(const PZGlobalSearchResultItemPtr& item) { subItems.append(item); }
    template <class T>
    std::shared_ptr<T> object() const
    {
        return std::dynamic_pointer_cast<T>(obj);
    }

    // The picture chosen by the object's kind, read from its file on first
    // use: a search lists thousands of binders and shows a screenful.
    QImage image() const;

    std::shared_ptr<SdkObject> obj;
    QString title;
    QList<PZGlobalSearchResultItemPtr> subItems;
    bool isSubItem = false;
    qint64 state = NoExpansion;
    // A page's number in its binder, as it came with the page.
    bool pageIndexKnown = false;
    std::optional<QString> pageIndex;
    // Only on the first row of a section: where a flat list shows the section's title.
    std::weak_ptr<PZGlobalSearchResultSectionItem> sectionItem;

private:
    mutable QImage m_image;
    mutable bool m_imageMade = false;
};
