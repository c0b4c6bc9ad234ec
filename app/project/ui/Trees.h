// The two trees of the main window's left panel, filled from the disk: the calculations list
// (one entry per calculation directory of the project) and the results tree (one node per
// result file of the current calculation, its columns as children), with the pictures of their
// entries. Refilling keeps every entry that is still there as it is (children, expansion, check
// box), so the once-a-second refresh during a calculation does not disturb the user.
//
//     Project::FillCalcsTree(*calcsTree, projectDir);  // after a calculation is made or deleted;
//                                                      // true: refill again while runs go on
//     Project::FillResultsTree(*resultsTree, resDir);  // on selection and every tick
//     Project::UpdatePlottedMarks(*resultsTree,
//         [&](const QString& column) { return config.HasCurve(column.toStdString()); },
//         expand, treeExpanded);
//     Project::ResultNodeIcon(*item) == Project::TResultIcon::PlottedColumn ...
//
// The order of a file's children is the order of its columns: a column node's index among its
// siblings plus one is its column number in the file. Icons carry a normal and a selected
// picture (QIcon::Selected), drawn for device pixel ratios 1 and 2.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QIcon;
class QTreeWidget;
class QTreeWidgetItem;

namespace Project {

// Which picture a node shows.
// IncompleteCalc: a calculation whose run did not finish (project/calcdir/RunStateFile.h).
enum class TResultIcon { None, File, Column, PlottedColumn, Calc, IncompleteCalc };

// Brings one level in step with the listing (see project/TreeSync.h): the top-level items of
// tree when parent is null, else the children of parent. New items get the text and are passed
// to initNew.
void SyncTreeLevel(QTreeWidget& tree, QTreeWidgetItem* parent,
                   const std::vector<std::string>& listing,
                   const std::function<void(QTreeWidgetItem&)>& initNew);

// The calculations list in step with the calculation directories of projectDir. New entries
// get an unticked check box. Every entry's picture follows its run-state file: a calculation
// that did not finish (stopped, broken off, refused, ended without a record) gets its own
// picture and a tool tip that says why; one without the file shows as a calculation. Repainting
// is held off meanwhile. True when some calculation's record says it is running and its process
// lives (or runs on another host): only a refill shows when that run ends, since its directory
// need not change.
bool FillCalcsTree(QTreeWidget& tree, const QString& projectDir);

// The results tree in step with resDir: level 1 the entries, level 2 the column names of each
// file (a file without readable columns keeps the children it has). New files get the file
// picture, new columns the column picture; plotted marks are UpdatePlottedMarks' work.
void FillResultsTree(QTreeWidget& tree, const QString& resDir);

// Marks every column node plotted or not by hasCurve(column name). With expand, also opens
// every level-1 node when treeExpanded, else closes it; without expand, leaves them as they are.
void UpdatePlottedMarks(QTreeWidget& tree, const std::function<bool(const QString&)>& hasCurve,
                        bool expand, bool treeExpanded);

// The picture an item of these trees shows (None for items made elsewhere).
TResultIcon ResultNodeIcon(const QTreeWidgetItem& item);
// The icon of that kind (normal and selected picture); a null icon for None.
QIcon TreeIcon(TResultIcon kind);

} // namespace Project
