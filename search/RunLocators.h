#pragma once
// The map-site elements the search run and the result pages rely on.

#include <QString>

namespace phv::search::run {

inline const QString SearchBoxLoading1 = QStringLiteral(
    "//div[contains(@class,'searchbox searchbox-shadow noprint clear-button-shown loading show-loading')]");
inline const QString SearchBoxLoading2 = QStringLiteral(
    "//div[contains(@class,'searchbox searchbox-shadow id-searchbox noprint clear-button-shown loading show-loading')]");
inline const QString ResultPaneLoading = QStringLiteral("//div[contains(@id,'pane__loading-pane-div')]");
inline const QString ListRegionLoading = QStringLiteral("//div[contains(@role,'region') and @tabindex='-1']");
inline const QString NoResultsClearFilters = QStringLiteral("//button[@jsaction='pane.filters.clearAll']");
inline const QString NoResultsAddPlace = QStringLiteral("//button[@jsaction='pane.bad-query.clickAddAPlace']");
inline const QString RangeStart = QStringLiteral("//div[@class='fontBodySmall']//span[1]/span[1]");
inline const QString RangeEnd = QStringLiteral("//div[@class='fontBodySmall']//span[1]/span[2]");
inline const QString ItemArticle = QStringLiteral("(//div[@role='feed']//div[@role='article'])[tarn_idx]");
inline const QString AnyArticle = QStringLiteral("//div[@role='article']");
inline const QString ItemLink = QStringLiteral("(//div[contains(@jsaction,'mouseover')]/a[contains(@jsaction,'focus:pane')])[tarn_idx]");
inline const QString ItemBottomPane = QStringLiteral("((//div[@id='bottom-pane']//div[@role='link']))[tarn_idx]");
inline const QString ItemClass = QStringLiteral("section-result-content");
inline const QString PlaceCategory = QStringLiteral("(//span[contains(@class,'section-result-details')])[tarn_idx]");
inline const QString ShareButton = QStringLiteral("//button[contains(@jsaction,'placeActions.share')]");
// The open place's name (the place harvester's name locator): a single place is shown.
inline const QString PlaceHeading = QStringLiteral("//h1[contains(@class,'fontHead')]");
inline const QString ScrollPane = QStringLiteral("//div[contains(@role,'main')]/div[2]/div[1]");
inline const QString ScrollPaneWithDatePicker = QStringLiteral("//div[contains(@role,'main')]/div[3]/div[1]");
inline const QString DatePicker = QStringLiteral("//span[contains(@jsaction,'dateRange.startDatePickerClick')]");
inline const QString BackButton = QStringLiteral("//button[contains(@jsaction,'omnibox.back')]");
inline const QString SearchButton = QStringLiteral("//button[@id='searchbox-searchbutton']");
inline const QString MapFollowOff = QStringLiteral("//button[@aria-checked='false' and contains(@jsaction,'pane.queryOnPan')]");
inline const QString MapFollowOn = QStringLiteral("//button[@aria-checked='true' and contains(@jsaction,'pane.queryOnPan')]");
inline const QString ZoomOut = QStringLiteral("//button[@id='widget-zoom-out']");
inline const QString NextPage = QStringLiteral("//button[contains(@jsaction,'paginationSection.nextPage')]");
inline const QString PreviousPage = QStringLiteral("//button[contains(@jsaction,'paginationSection.previousPage')]");
inline const QString PageCaption = QStringLiteral("//div[@class='gm2-caption']/div/span/span[1]");
inline const QString TitleArticle = QStringLiteral("(//h3[contains(@class,'section-result-title')])[tarn_idx]");
inline const QString TitleLink = QStringLiteral("(//div[contains(@class,'fontHeadlineSmall')]/span)[tarn_idx]");
inline const QString Subtitle = QStringLiteral(
    "((//div[contains(@class,'gm2-body-2')][1])//span[contains(@jsan,'gm2-body-2')][1])[tarn_idx]");
inline const QString ErrorBar = QStringLiteral("//div[@class='snackbar noprint snackbar-open']");

// A locator with "tarn_idx" replaced by a place index.
inline QString indexed(const QString& locator, int index)
{
    QString text = locator;
    return text.replace(QStringLiteral("tarn_idx"), QString::number(index));
}
// The list XPath: a result item locator without its index.
inline QString listXPath(const QString& itemLocator)
{
    QString text = itemLocator;
    return text.remove(QStringLiteral("[tarn_idx]"));
}

} // namespace phv::search::run
