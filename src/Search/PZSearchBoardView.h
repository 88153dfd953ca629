#pragma once
// A binder row: its cover, or for a private conversation the pictures of up
// to four members; the name; and the button that expands the binder into its
// matches (a spinner while they are searched).
#include "Helpers/Views/PZCoverImageView.h"
#include "Helpers/Views/PZCursorButton.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "Helpers/Views/UWGroupChatPicView.h"
#include "Search/PZSearchResultCell.h"

#include <QList>

class PZSearchBoardView : public PZSearchResultCell {
    Q_OBJECT
public:
    struct MemberPicture {
        QImage image;
        bool online = false;
    };

    explicit PZSearchBoardView(QWidget* parent = nullptr);

    PZCoverImageView* coverImageView() const { return m_cover; }
    // Null until members are shown.
    UWGroupChatPicView* groupChatPicView() const { return m_group; }
    PZCursorButton* moreButton() const { return m_more; }
    // Null until the binder is first searched.
    PZSpinningIndicatorView* progressIndicator() const { return m_progress; }
    // The cover, the group picture hidden.
    void setPicture(const QImage& cover) override;
    // The members' pictures, the cover hidden.
    void showMembers(const QList<MemberPicture>& members);
    // The binder item's expansion state decides button and spinner.
    void showState(qint64 state);

private:
    PZSpinningIndicatorView* spinner();
    void hideSpinner();

    PZCoverImageView* m_cover;
    UWGroupChatPicView* m_group = nullptr;
    PZCursorButton* m_more;
    PZSpinningIndicatorView* m_progress = nullptr;
};
