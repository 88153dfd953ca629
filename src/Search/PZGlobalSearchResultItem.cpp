/*
 * Wraps an SDK object as a row's item, choosing title and picture by the object's run-time type.
 * The title is set when the item is made, the picture only at the first image() call.
 */
#include "Search/PZGlobalSearchResultItem.h"

#include "Helpers/Categories/CUserBoardExtension.h"
#include "Helpers/Categories/CUserContactExtention.h"
#include "Platform/Bundle.h"
#include "SDK/CBoardComment.h"
#include "SDK/CBoardPage.h"
#include "SDK/CObjectFeed.h"
#include "SDK/CUserBoard.h"
#include "SDK/CUserContact.h"

namespace {

QImage pagePicture(const CBoardPagePtr& page)
{
    switch (page->getType()) {
    case 20:
    case 60:
        return Bundle::image(QStringLiteral("search_webpage"));
    case 70:
        return Bundle::image(QStringLiteral("search_note"));
    default:
        break;
    }
    // A thumbnail that is named but cannot be read falls through to the general page picture.
    if (!page->getThumbnailPath().isEmpty()) {
        const QImage thumbnail(page->getThumbnailPath());
        if (!thumbnail.isNull())
            return thumbnail;
    }
    return Bundle::image(QStringLiteral("search_page"));
}

}  // namespace

PZGlobalSearchResultItemPtr PZGlobalSearchResultItem::resultItemWithObject(const std::shared_ptr<SdkObject>& object)
{
    // Kinds not tested below, such as pages, and chats without a comment keep an empty title; the
    // caller has to fill it in.
    auto item = std::make_shared<PZGlobalSearchResultItem>();
    item->obj = object;
    if (const auto contact = std::dynamic_pointer_cast<CUserContact>(object)) {
        item->title = contact->getName();
    } else if (const auto board = std::dynamic_pointer_cast<CUserBoard>(object)) {
        item->title = CUserBoardExtension::displayName(board);
    } else if (const auto feed = std::dynamic_pointer_cast<CObjectFeed>(object)) {
        if (const CBoardCommentPtr comment = feed->getBoardComment())
            item->title = comment->getText();
    }
    return item;
}

// Takes the name as given and so spares working out displayName() again; PZGlobalSearchResultRows
// makes its binder items this way.
PZGlobalSearchResultItemPtr PZGlobalSearchResultItem::resultItemWithBinder(const std::shared_ptr<SdkObject>& board,
                                                                           const QString& shownName)
{
    auto item = std::make_shared<PZGlobalSearchResultItem>();
    item->obj = board;
    item->title = shownName;
    return item;
}

QImage PZGlobalSearchResultItem::image() const
{
    if (m_imageMade)
        return m_image;
    // Set before the picture is looked for, so a null result is remembered too and not sought
    // again. Kinds without a branch below keep a null picture.
    m_imageMade = true;
    if (const auto contact = object<CUserContact>())
        m_image = CUserContactExtention::getProfileImage(contact);
    else if (const auto board = object<CUserBoard>())
        m_image = CUserBoardExtension::getThumbnailImage(board);
    else if (object<CObjectFeed>())
        m_image = Bundle::image(QStringLiteral("search_chat"));
    else if (const auto page = object<CBoardPage>())
        m_image = pagePicture(page);
    return m_image;
}

PZGlobalSearchResultItem::~PZGlobalSearchResultItem() = default;
