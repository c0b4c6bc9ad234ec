/*
 * Keeps tree widgets in step with what is on disk without rebuilding them. SyncTreeLevel compares
 * one level's item texts with a listing through PlanTreeSync, deletes the items that are no longer
 * listed and appends the new ones. Items that are kept therefore keep their children, expansion
 * and check state. FillCalcsTree and FillResultsTree run it per level and then refresh icons and
 * tool tips; the icon kind is stored in a data role so SetIcon skips unchanged icons. Calculation
 * run states are read through a cache that lives as a child object of the tree between fills. Each
 * fill suspends repainting through TUpdatesLock.
 */
#include "project/ui/Trees.h"

#include "base/DecimalMark.h"
#include "project/ProjectLock.h"
#include "project/TreeSync.h"
#include "project/calcdir/RunStateCache.h"
#include "project/calcdir/RunStateFile.h"
#include "results/ColumnMeaning.h"
#include "results/ResultListing.h"

#include <QDir>
#include <QTreeWidget>

namespace Project {

namespace {

// Which picture an item shows is kept beside the icon, so it can be asked for without
// comparing pictures.
constexpr int IconKindRole = Qt::UserRole + 17;

// Refills run every tick, so an icon whose kind is already set is not assigned again. The kind is
// stored so that ResultNodeIcon can report it.
void SetIcon(QTreeWidgetItem& item, TResultIcon kind) {
    if (ResultNodeIcon(item) == kind) return;
    item.setIcon(0, TreeIcon(kind));
    item.setData(0, IconKindRole, static_cast<int>(kind));
}

std::vector<std::string> ChildTexts(QTreeWidget& tree, QTreeWidgetItem* parent) {
    // A null parent means the tree's top level, both here and in SyncTreeLevel.
    const int count = parent ? parent->childCount() : tree.topLevelItemCount();
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* item = parent ? parent->child(i) : tree.topLevelItem(i);
        texts.push_back(item->text(0).toStdString());
    }
    return texts;
}

// Holds off repainting of the tree while it is changed.
class TUpdatesLock {
public:
    // The destructor restores the earlier state rather than switching updates on, so a lock taken
    // while updates are already off keeps them off.
    explicit TUpdatesLock(QTreeWidget& tree) : Tree(tree), WasEnabled(tree.updatesEnabled()) {
        Tree.setUpdatesEnabled(false);
    }
    ~TUpdatesLock() { Tree.setUpdatesEnabled(WasEnabled); }
    TUpdatesLock(const TUpdatesLock&) = delete;
    TUpdatesLock& operator=(const TUpdatesLock&) = delete;

private:
    QTreeWidget& Tree;
    bool WasEnabled;
};

// The run-state records of the last fill, kept as a child of the tree as long as it lives.
class TRunStates : public QObject {
public:
    static constexpr const char* Name = "RunStates";
    explicit TRunStates(QObject* parent) : QObject(parent) { setObjectName(Name); }
    // Finds the direct child with this name or creates one on the first call. The tree owns it, so
    // the cache lasts across fills and is deleted with the tree.
    static TRunStateCache& Of(QTreeWidget& tree) {
        if (auto* own = tree.findChild<QObject*>(Name, Qt::FindDirectChildrenOnly))
            return static_cast<TRunStates*>(own)->Cache;
        return (new TRunStates(&tree))->Cache;
    }
    TRunStateCache Cache;
};

// The picture and the tool tip of a calculation from how its run went; true while it runs.
bool MarkRunState(QTreeWidgetItem& item, const std::string& calcDir, const std::string& host,
                  char decimalSeparator, TRunStateCache& cache) {
    // Without a record the item shows the plain calculation icon and an empty tool tip, which
    // clears one left from an earlier fill.
    TResultIcon icon = TResultIcon::Calc;
    QString why;
    bool running = false;
    if (const TRunStateRecord* record = cache.Read(calcDir)) {
        const TRunOutcome outcome = RunOutcome(*record, host);
        why = QString::fromStdString(RunStateText(*record, outcome, decimalSeparator));
        // Only Incomplete and Lost outcomes change the icon; any other outcome, including Running,
        // keeps the calculation icon.
        if (outcome == TRunOutcome::Incomplete || outcome == TRunOutcome::Lost)
            icon = TResultIcon::IncompleteCalc;
        running = outcome == TRunOutcome::Running;
    }
    SetIcon(item, icon);
    item.setToolTip(0, why);
    return running;
}

} // namespace

void SyncTreeLevel(QTreeWidget& tree, QTreeWidgetItem* parent,
                   const std::vector<std::string>& listing,
                   const std::function<void(QTreeWidgetItem&)>& initNew) {
    // plan.Kept has one flag per current item, in order. plan.Added lists the names to create.
    const TSyncPlan plan = PlanTreeSync(ChildTexts(tree, parent), listing);
    // Deleted from the back, so the indices of the entries still to be looked at stay valid.
    for (int i = static_cast<int>(plan.Kept.size()) - 1; i >= 0; --i) {
        if (plan.Kept[static_cast<std::size_t>(i)]) continue;
        // takeChild or takeTopLevelItem detaches the item, and delete frees it together with its
        // children.
        delete (parent ? parent->takeChild(i) : tree.takeTopLevelItem(i));
    }
    QList<QTreeWidgetItem*> added;
    added.reserve(static_cast<qsizetype>(plan.Added.size()));
    for (const std::string& name : plan.Added) {
        auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(name)});
        if (initNew) initNew(*item);
        added << item;
    }
    if (added.isEmpty()) return;
    // New items are appended after all kept ones in a single call.
    if (parent)
        parent->addChildren(added);
    else
        tree.addTopLevelItems(added);
}

bool FillCalcsTree(QTreeWidget& tree, const QString& projectDir) {
    const TUpdatesLock lock(tree);
    // Setting a check state is what gives new calculation entries their check box; kept entries
    // keep the tick the user set.
    SyncTreeLevel(tree, nullptr, ListCalcDirs(projectDir.toStdString()),
                  [](QTreeWidgetItem& item) { item.setCheckState(0, Qt::Unchecked); });
    const std::string host = TProjectLock::HostName();
    // The decimal character comes from the system setting, so numbers in run-state tool tips match
    // the user's locale.
    const char separator = Base::DecimalChar(Base::SystemDecimalMark());
    const QDir base(projectDir);
    TRunStateCache& cache = TRunStates::Of(tree);
    bool running = false;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem& item = *tree.topLevelItem(i);
        // Each directory is looked up by its path under projectDir. A single running calculation
        // makes the whole result true.
        if (MarkRunState(item, base.filePath(item.text(0)).toStdString(), host, separator, cache))
            running = true;
    }
    // EndPass is called once, after every entry's record has been read in this pass.
    cache.EndPass();
    return running;
}

void FillResultsTree(QTreeWidget& tree, const QString& resDir) {
    const TUpdatesLock lock(tree);
    const std::string dir = resDir.toStdString();
    const std::vector<std::string> entries = Results::ListResultEntries(dir);
    SyncTreeLevel(tree, nullptr, entries,
                  [](QTreeWidgetItem& item) { SetIcon(item, TResultIcon::File); });
    // After the sync the top level reads exactly as the listing.
    const QDir base(resDir);
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree.topLevelItem(i);
        const std::string file = node->text(0).toStdString();
        // The file's tool tip is rewritten on every fill; an unknown table gets an empty text.
        node->setToolTip(0, QString::fromStdString(Results::TableMeaning(file)));
        const std::vector<std::string> columns =
            Results::ResultColumnNames(base.filePath(node->text(0)).toStdString());
        if (columns.empty()) continue; // unreadable now: what it showed before stays
        // Column nodes keep the file's column order, which is what makes a child's index plus one
        // its column number.
        SyncTreeLevel(tree, node, columns,
                      [](QTreeWidgetItem& item) { SetIcon(item, TResultIcon::Column); });
        // What each column means and in which unit, where the engine's label does not say.
        for (int c = 0; c < node->childCount(); ++c) {
            QTreeWidgetItem* column = node->child(c);
            // Column names are passed as read; ColumnMeaning trims their padding itself.
            column->setToolTip(0, QString::fromStdString(
                                      Results::ColumnMeaning(file, column->text(0).toStdString())));
        }
    }
}

void UpdatePlottedMarks(QTreeWidget& tree, const std::function<bool(const QString&)>& hasCurve,
                        bool expand, bool treeExpanded) {
    const TUpdatesLock lock(tree);
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree.topLevelItem(i);
        if (expand) node->setExpanded(treeExpanded);
        for (int c = 0; c < node->childCount(); ++c) {
            QTreeWidgetItem* column = node->child(c);
            // An empty hasCurve marks every column as not plotted.
            const bool plotted = hasCurve && hasCurve(column->text(0));
            SetIcon(*column, plotted ? TResultIcon::PlottedColumn : TResultIcon::Column);
        }
    }
}

TResultIcon ResultNodeIcon(const QTreeWidgetItem& item) {
    const QVariant kind = item.data(0, IconKindRole);
    // Items never passed to SetIcon have no stored kind and report None.
    return kind.isValid() ? static_cast<TResultIcon>(kind.toInt()) : TResultIcon::None;
}

} // namespace Project
