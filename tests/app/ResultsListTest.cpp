// The results list: a virtual table over the record-line array, its titles, widths,
// colours, and the sorted view a header click gives.

#include "AppTestSupport.h"

#include "app/ConfigWindow.h"
#include "app/MainWindow.h"
#include "app/ResultsColumns.h"
#include "app/ResultsModel.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace phv;
using namespace phv::ui;

namespace {

QString recordLine(int row)
{
    QStringList fields;
    for (int column = 0; column < 24; ++column)
        fields << QStringLiteral("r%1c%2").arg(row).arg(column);
    return fields.join(QLatin1Char('\n'));
}

struct MainOnly
{
    MainOnly()
    {
        test::prepareContext(context, QStringLiteral("English"));
        main = std::make_unique<MainWindow>(context, locations, filters);
    }
    AppContext context;
    LocationChoices locations;
    FilterLists filters;
    std::unique_ptr<MainWindow> main;
};

} // namespace

TEST(ResultsListTest, TitlesComeFromTheMessageTable)
{
    MainOnly w;
    ResultsModel* model = w.main->resultsModel();
    ASSERT_EQ(model->columnCount(), 24);
    const QStringList expected = {
        "Name", "Category", "Rating", "Nº Reviews", "ReviewsText", "Hours", "Description", "Plus Code", "Address",
        "City", "Province", "Url", "Telephone", "email", "Claim", "Latitude", "Longitude", "Url in Maps", "Iframe",
        "Image Url", "id", "Day N.", "Saved", "hash"};
    for (int column = 0; column < 24; ++column)
        EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString().trimmed(), expected[column]) << column;
    w.main->setFirstColumnTitle(QStringLiteral("Name (3)"));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name (3)"));
}

TEST(ResultsListTest, CellsComeFromTheRecordLines)
{
    MainOnly w;
    RecordLines& store = w.main->recordLines();
    store.lines = {recordLine(0), QString(), QStringLiteral("only\nthree\nfields"), QStringLiteral("line\rbreak")};
    w.main->setResultRowCount(5); // one row more than the array holds
    ResultsModel* model = w.main->resultsModel();
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("r0c0"));
    EXPECT_EQ(model->data(model->index(0, 23)).toString(), QStringLiteral("r0c23"));
    EXPECT_EQ(model->data(model->index(1, 3)).toString(), QString());
    EXPECT_EQ(model->data(model->index(2, 2)).toString(), QStringLiteral("fields"));
    EXPECT_EQ(model->data(model->index(2, 3)).toString(), QString());
    EXPECT_EQ(model->data(model->index(3, 0)).toString(), QStringLiteral("line break"));
    EXPECT_EQ(model->data(model->index(4, 0)).toString(), QString());

    // Alternating row colours and the text colour.
    EXPECT_EQ(model->data(model->index(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(250, 250, 240));
    EXPECT_EQ(model->data(model->index(1, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 238, 210));
    EXPECT_EQ(model->data(model->index(2, 5), Qt::BackgroundRole).value<QBrush>().color(), QColor(250, 250, 240));
    EXPECT_EQ(model->data(model->index(1, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(90, 0, 10));

    // A row update with grow shows one more row; rebuild empties everything.
    store.setLine(5, recordLine(5));
    w.main->resultRowChanged(5, true);
    EXPECT_EQ(w.main->resultRowCount(), 6);
    EXPECT_EQ(model->data(model->index(5, 1)).toString(), QStringLiteral("r5c1"));
    w.main->rebuildResults();
    EXPECT_EQ(w.main->resultRowCount(), 0);
    EXPECT_EQ(store.lineCount(), 0);
}

TEST(ResultsListTest, HeaderClickMovesOnlyTheSortMark)
{
    MainOnly w;
    RecordLines& store = w.main->recordLines();
    for (int row = 0; row < 5; ++row)
        store.lines << recordLine(4 - row);
    w.main->setResultRowCount(5);
    w.main->show();
    QTableView* view = w.main->resultsView();
    QHeaderView* header = view->horizontalHeader();
    const int x = header->sectionViewportPosition(0) + 5;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    const Qt::SortOrder first = header->sortIndicatorOrder();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    EXPECT_NE(header->sortIndicatorOrder(), first);
    ResultsModel* model = w.main->resultsModel();
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(model->data(model->index(row, 0)).toString(), QStringLiteral("r%1c0").arg(4 - row));
}

// A header click sorts what the list shows; the record lines stay in harvest order, so that
// the run can go on rewriting row N as record N.
TEST(ResultsListTest, HeaderClickSortsTheViewAndRowsRewrittenByIndexFollow)
{
    MainOnly w;
    RecordLines& store = w.main->recordLines();
    const auto line = [](const QString& name, const QString& reviews) {
        QStringList fields = recordLine(0).split(QLatin1Char('\n'));
        fields[0] = name;
        fields[3] = reviews;
        return fields.join(QLatin1Char('\n'));
    };
    store.lines = {line("delta", "10"), line("Alpha", "9"), line("charlie", "100"), line("bravo", "2")};
    w.main->setResultRowCount(4);
    w.context.config.opiniones = 1; // shows the "Nº Reviews" column
    w.main->setColumnWidths();
    w.main->show();
    QTableView* view = w.main->resultsView();
    QHeaderView* header = view->horizontalHeader();
    const auto click = [&](int column) {
        ASSERT_FALSE(view->isColumnHidden(column));
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    const auto shown = [&](int column) {
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts << view->model()->index(row, column).data().toString();
        return texts;
    };

    // "Nº Reviews" compares as numbers: 9 before 10, 100 last; a second click turns it round.
    click(3);
    EXPECT_EQ(shown(3), QStringList({"2", "9", "10", "100"}));
    EXPECT_EQ(header->sortIndicatorSection(), 3);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click(3);
    EXPECT_EQ(shown(3), QStringList({"100", "10", "9", "2"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // Another column starts ascending again; names compare without regard to case.
    click(0);
    EXPECT_EQ(shown(0), QStringList({"Alpha", "bravo", "charlie", "delta"}));
    // Colours alternate by the row shown, not by the record behind it.
    EXPECT_EQ(view->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(250, 250, 240));
    EXPECT_EQ(view->model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 238, 210));
    // The record lines did not move.
    EXPECT_EQ(ResultsModel::field(store.lines.at(0), 0), QStringLiteral("delta"));
    EXPECT_EQ(ResultsModel::field(store.lines.at(3), 0), QStringLiteral("bravo"));

    // The run rewrites record 2 by index and adds record 4: both show in their sorted place.
    view->selectRow(3); // "delta", record 0
    store.setLine(2, line("aaron", "5"));
    w.main->resultRowChanged(2, false);
    store.setLine(4, line("beth", "7"));
    w.main->resultRowChanged(4, true);
    EXPECT_EQ(shown(0), QStringList({"aaron", "Alpha", "beth", "bravo", "delta"}));
    // The selection stays with its record.
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().data().toString(), QStringLiteral("delta"));

    // Rebuilding the list drops the order and the mark.
    w.main->rebuildResults();
    store.lines = {line("zed", "1"), line("amy", "2")};
    w.main->setResultRowCount(2);
    EXPECT_EQ(shown(0), QStringList({"zed", "amy"}));
    EXPECT_FALSE(header->isSortIndicatorShown());
}

TEST(ResultsListTest, ColumnWidthsFollowTheSettings)
{
    AppContext context;
    test::prepareContext(context, QStringLiteral("English"));
    STRconfig& config = context.config;
    QVector<int> widths = resultColumnWidths(config, 1010);
    EXPECT_EQ(widths[8], 180);
    EXPECT_EQ(widths[9], 150);
    EXPECT_EQ(widths[20], 20);
    config.direccion = 0;
    config.localidad = 0;
    widths = resultColumnWidths(config, 1010);
    EXPECT_EQ(widths[8], 0);
    EXPECT_EQ(widths[9], 0);

    STRconfig none;
    EXPECT_EQ(resultColumnWidths(none, 1010)[0], 300); // wide list
    EXPECT_EQ(resultColumnWidths(none, 150)[0], 140);  // narrow list never below 140
    // 1.5 × 200 - (20 + 50 + 50) - 30 = 150
    EXPECT_EQ(resultColumnWidths(none, 200)[0], 150);

    MainOnly w;
    w.context.config.direccion = 0;
    w.main->setColumnWidths();
    EXPECT_TRUE(w.main->resultsView()->isColumnHidden(8));
    EXPECT_FALSE(w.main->resultsView()->isColumnHidden(0));
}

TEST(ResultsListTest, HundredThousandRowsStayVirtual)
{
    MainOnly w;
    RecordLines& store = w.main->recordLines();
    store.lines.reserve(100000);
    for (int row = 0; row < 100000; ++row)
        store.lines << recordLine(row);
    const int childrenBefore = w.main->resultsView()->findChildren<QObject*>().size();
    w.main->setResultRowCount(100000);
    w.main->show();
    QTableView* view = w.main->resultsView();
    view->scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.main->resultsModel()->rowCount(), 100000);
    // No widget or object per row: the view asks the model for visible cells only.
    EXPECT_EQ(view->findChildren<QObject*>().size(), childrenBefore);
    EXPECT_EQ(w.main->resultsModel()->data(w.main->resultsModel()->index(99999, 2)).toString(),
              QStringLiteral("r99999c2"));
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view->rowAt(view->viewport()->height() - 2) > 99000, true);
}

// After a refresh the list can show only the places the project's change report calls new or
// changed, matched on name and address; off again, every row is back.
TEST(ResultsListTest, TheChangesFilterShowsOnlyNewOrChangedPlaces)
{
    MainOnly w;
    QTemporaryDir project;
    w.context.proyecto.rutaPROYECTO = project.path() + QLatin1Char('/');
    QFile report(project.filePath(QStringLiteral("changes.jsonl")));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write("{\"status\":\"unchanged\",\"placeId\":\"\",\"name\":\"Same\",\"address\":\"Calle 1\"}\n"
                 "{\"status\":\"changed\",\"placeId\":\"\",\"name\":\"Moved\",\"address\":\"Plaza 2\"}\n"
                 "{\"status\":\"new\",\"placeId\":\"\",\"name\":\"Fresh\",\"address\":\"Calle 3\"}\n"
                 "{\"status\":\"closed\",\"placeId\":\"\",\"name\":\"Shut\",\"address\":\"Calle 4\"}\n"
                 "{\"status\":\"changed\",\"placeId\":\"\",\"name\":\"Twin\",\"address\":\"Calle 9\"}\n");
    report.close();
    const auto line = [](const QString& name, const QString& address) {
        QStringList fields = recordLine(0).split(QLatin1Char('\n'));
        fields[0] = name;
        fields[8] = address;
        return fields.join(QLatin1Char('\n'));
    };
    RecordLines& store = w.main->recordLines();
    store.lines = {line("Same", "Calle 1"), line("Moved", "Plaza 2"), line("Fresh", "Calle 3"),
                   line("Shut", "Calle 4"), line("Twin", "Calle 5")};
    w.main->setResultRowCount(5);
    auto* filter = w.main->findChild<QCheckBox*>(QStringLiteral("Gadget_Principal_CheckSoloCambios"));
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->isHidden()) << "no filter before a refresh";
    w.main->show();
    w.main->showChangesFilter(true);
    EXPECT_TRUE(filter->isVisible());
    EXPECT_EQ(filter->text(), QStringLiteral("Only new or changed"));
    QTableView* view = w.main->resultsView();
    const auto names = [&] {
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts << view->model()->index(row, 0).data().toString();
        return texts;
    };
    EXPECT_EQ(names().size(), 5);
    filter->click();
    EXPECT_EQ(names(), QStringList({"Moved", "Fresh"})) << "the same name at another address is another place";
    w.main->showChangesFilter(false);
    EXPECT_EQ(names().size(), 5);
    EXPECT_FALSE(filter->isChecked());
}
