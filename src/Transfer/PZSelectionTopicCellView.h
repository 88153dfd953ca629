/*
 * A row widget that hands out its child views through getters, so the controller fills in pictures
 * and title itself and the row holds no link to a binder. The check state is the one value kept
 * here.
 */
#pragma once
// One binder row of the picker: its cover or member pictures, its title and
// the check mark.
#include <QWidget>

class PZCoverImageView;
class QLabel;
class UWGroupChatPicView;

class PZSelectionTopicCellView : public QWidget {
    Q_OBJECT
public:
    explicit PZSelectionTopicCellView(QWidget* parent = nullptr);
    PZCoverImageView* coverImageView() const { return m_coverImageView; }
    UWGroupChatPicView* groupChatPicView() const { return m_groupChatPicView; }
    QLabel* selectedImageView() const { return m_selectedImageView; }
    QLabel* textField() const { return m_textField; }
    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }

    static constexpr int kRowHeight = 48;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PZCoverImageView* m_coverImageView;
    UWGroupChatPicView* m_groupChatPicView;
    QLabel* m_selectedImageView;
    QLabel* m_textField;
    // A new row starts unchecked; whoever builds it copies the entity's selection in with
    // setChecked.
    bool m_checked = false;
};
