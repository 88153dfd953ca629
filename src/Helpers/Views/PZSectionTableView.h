#pragma once
// A table of expandable sections: each section is a header row followed by
// its data rows, a collapsed section shows only its header. Its own data
// source and delegate are asked by [section, row]; the arithmetic is in
// PZSectionTableLayout.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Helpers/Views/PZSectionTableLayout.h"
#include "Helpers/Views/PZSectionTableViewDataSource.h"
#include "Helpers/Views/PZSectionTableViewDelegate.h"
#include "Helpers/Views/PZTableView.h"

class PZSectionTableView : public PZTableView,
                           private TableViewDataSource,
                           private TableViewDelegate,
                           private ExtendedTableViewDelegate {
    Q_OBJECT
public:
    explicit PZSectionTableView(QWidget* parent = nullptr);

    // Neither is owned; owners clear them before they go.
    void setSectionDelegate(PZSectionTableViewDelegate* delegate) { m_sectionDelegate = delegate; }
    PZSectionTableViewDelegate* sectionDelegate() const { return m_sectionDelegate; }
    void setSectionDataSource(PZSectionTableViewDataSource* dataSource) { m_sectionDataSource = dataSource; }
    PZSectionTableViewDataSource* sectionDataSource() const { return m_sectionDataSource; }

    const PZSectionTableLayout& layout() const { return m_layout; }
    qint64 sectionsCount() const { return m_layout.sectionsCount(); }

    void reloadAllData();
    void reloadRowAtIndexPath(const IndexPath& path);
    void selectRowAtIndexPath(const IndexPath& path);
    // Reloads the data rows of every section, for any section index inside the table.
    void reloadDataForSection(qint64 section);
    void insertRowsAtIndexPaths(const QList<IndexPath>& paths, int animation = AnimationNone);
    void deleteRowsAtIndexPath(const IndexPath& path, qint64 number, int animation = AnimationNone);
    void expandSection(qint64 section, bool expand);
    bool isExpandForSection(qint64 section) const { return m_layout.isExpandForSection(section); }
    // A header row gives [section, 0].
    std::optional<IndexPath> indexPathForView(const QWidget* view) const;
    std::optional<IndexPath> indexPathForAtPoint(const QPoint& contentPoint) const;
    TableRowView* rowViewAtPoth(const IndexPath& path, bool makeIfNecessary);
    QWidget* sectionViewAtIndex(qint64 section, bool makeIfNecessary);

protected:
    // The table answers its own questions from the flat list.
    qint64 numberOfRowsInTableView(TableView* table) override;
    QWidget* tableViewViewForTableColumnRow(TableView* table, int column, qint64 row) override;
    TableRowView* tableViewRowViewForRow(TableView* table, qint64 row) override;
    double tableViewHeightOfRow(TableView* table, qint64 row) override;
    bool tableViewIsGroupRow(TableView* table, qint64 row) override;
    qint64 tableViewRowsLikeRow(TableView* table, qint64 row) override;
    bool tableViewShouldSelectRow(TableView* table, qint64 row) override;
    void tableViewDidClickedRow(PZTableView* table, qint64 row) override;
    void doubleClickTableView();

private:
    PZDelegatePointer<PZSectionTableViewDelegate> m_sectionDelegate;
    PZSectionTableViewDataSource* m_sectionDataSource = nullptr;
    PZSectionTableLayout m_layout;
};
