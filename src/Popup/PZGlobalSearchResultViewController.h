#pragma once
// The popover's search results. Until the search behind it exists it keeps
// the key, reports its busy state and height to the view that hosts it, and
// shows its message instead of an empty table.
#include <QLabel>
#include <QString>
#include <QTimer>
#include <QWidget>

class PZGlobalSearchResultViewControllerActionDelegate;
class PZGlobalSearchResultViewControllerUIDelegate;

class PZGlobalSearchResultViewController : public QWidget {
    Q_OBJECT
public:
    // The height of the results with no rows.
    static constexpr double kEmptyHeight = 100;

    // Neither delegate is owned; their owners clear them before they go.
    PZGlobalSearchResultViewController(PZGlobalSearchResultViewControllerActionDelegate* actionDelegate,
                                       PZGlobalSearchResultViewControllerUIDelegate* uiDelegate,
                                       QWidget* parent = nullptr);

    void setActionDelegate(PZGlobalSearchResultViewControllerActionDelegate* delegate) { m_actionDelegate = delegate; }
    PZGlobalSearchResultViewControllerActionDelegate* actionDelegate() const { return m_actionDelegate; }
    void setUIDelegate(PZGlobalSearchResultViewControllerUIDelegate* delegate) { m_uiDelegate = delegate; }
    PZGlobalSearchResultViewControllerUIDelegate* uiDelegate() const { return m_uiDelegate; }

    void searchContentForKey(const QString& key);
    QString searchContentKey() const { return m_searchContentKey; }
    // Reports the wanted height again.
    void resizeContentWindow();
    // Back to idle: no key, no results.
    void cleanup();

    QString messageText() const { return m_messageTextField->text(); }
    bool isSearching() const { return m_searchDone.isActive(); }

private:
    void finishSearch();
    void updateContentSize();

    PZGlobalSearchResultViewControllerActionDelegate* m_actionDelegate;
    PZGlobalSearchResultViewControllerUIDelegate* m_uiDelegate;
    QLabel* m_messageTextField;
    QString m_searchContentKey;
    QTimer m_searchDone;
};
