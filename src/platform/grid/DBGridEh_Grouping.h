#pragma once
// Grouping of a data grid's rows by field values. The rows stay the dataset's
// rows: the first row of each group carries the bands of the groups that start
// there above its cells, so every grid row is still one record. A click on a
// band's box collapses or expands its group. The group panel above the titles
// names the levels.

#include <QObject>
#include <QString>
#include <QStringList>
#include <set>
#include <vector>

class QLabel;
class QPainter;
class QPoint;
class QWidget;

namespace grid {

class TDBGridEh;

struct TGridGroupLevelEh {
    QString FieldName;
    bool Descending = false;
};

class TGridDataGroupingEh : public QObject {
    Q_OBJECT
public:
    explicit TGridDataGroupingEh(TDBGridEh* grid);
    ~TGridDataGroupingEh() override;

    bool Active() const { return FActive; }
    void SetActive(bool value);
    const std::vector<TGridGroupLevelEh>& GroupLevels() const { return FLevels; }
    void AddGroupLevel(const QString& fieldName, bool descending = false);
    void ClearGroupLevels();
    // Grouping shows when active with at least one level.
    bool IsGroupingWorks() const { return FActive && !FLevels.empty(); }

    bool GroupPanelVisible() const { return FPanelVisible; }
    void SetGroupPanelVisible(bool value);
    QWidget* GroupPanel() const { return FPanel; }
    int GroupPanelHeight() const;

    // New groups start expanded (or collapsed).
    bool DefaultStateExpanded() const { return FDefaultExpanded; }
    void SetDefaultStateExpanded(bool value);

    // The group levels as a sort order: "FIELD1;FIELD2 DESC".
    QString GroupLevelsOrder() const;

    // --- the groups shown, in row order (a group of an outer level comes before
    // the groups it holds)
    struct TGroup {
        int Level = 0;
        int FirstRow = 0;
        int RowCount = 0;
        QString Key;     // the values of the levels up to this one
        QString Text;    // what its band says: "Caption: value"
    };
    const std::vector<TGroup>& Groups() const { return FGroups; }
    bool GroupExpanded(int groupIndex) const;
    void SetGroupExpanded(int groupIndex, bool expanded);
    void ExpandAll();
    void CollapseAll();
    // Height of a band, and of the bands shown above a row.
    int BandHeight() const;
    int BandsHeight(int row) const;
    // The group whose band is at a viewport point; -1 when none.
    int GroupAt(const QPoint& viewportPos) const;

    // Finds the groups again from the rows (done on every change of the data).
    void Rebuild();
    void PaintBands(QPainter& painter) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LevelsChanged();
    void ApplyRowHeights();
    void UpdatePanel();
    bool Collapsed(const QString& key) const;
    bool OuterCollapsed(const TGroup& group) const;

    TDBGridEh* FGrid;
    bool FActive = false;
    bool FPanelVisible = false;
    bool FDefaultExpanded = true;
    std::vector<TGridGroupLevelEh> FLevels;
    std::vector<TGroup> FGroups;
    std::vector<int> FRowFirstGroup;   // index of the first group starting at a row, -1 none
    std::vector<int> FRowBands;        // bands shown above a row
    std::vector<char> FRowContent;     // the row's cells are shown (no collapsed group holds it)
    std::set<QString> FToggled;        // groups not in the default state
    bool FHeightsSet = false;          // rows carry heights of their own
    QWidget* FPanel;
    QLabel* FPanelText;
};

} // namespace grid
