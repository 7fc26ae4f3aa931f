#pragma once
// Every map-site element the search engine looks for: the run's result pages, the open
// place's pane, its reviews and share dialog, and the consent pages. "tarn_idx" in a locator
// stands for a 1-based index (see indexed()).

#include <QString>
#include <QStringList>

namespace phv::search::run {

inline const QString SearchBoxLoading1 = QStringLiteral(
    "//div[contains(@class,'searchbox searchbox-shadow noprint clear-button-shown loading show-loading')]");
inline const QString SearchBoxLoading2 =
    QStringLiteral("//div[contains(@class,'searchbox searchbox-shadow id-searchbox noprint clear-button-shown loading "
                   "show-loading')]");
inline const QString LoadingPane = QStringLiteral("//div[@id='loading-pane-div']");
inline const QString ResultPaneLoading = QStringLiteral("//div[contains(@id,'pane__loading-pane-div')]");
inline const QString ListRegionLoading = QStringLiteral("//div[contains(@role,'region') and @tabindex='-1']");
inline const QString NoResultsClearFilters = QStringLiteral("//button[@jsaction='pane.filters.clearAll']");
inline const QString NoResultsAddPlace = QStringLiteral("//button[@jsaction='pane.bad-query.clickAddAPlace']");
inline const QString RangeStart = QStringLiteral("//div[@class='fontBodySmall']//span[1]/span[1]");
inline const QString RangeEnd = QStringLiteral("//div[@class='fontBodySmall']//span[1]/span[2]");
inline const QString ItemArticle = QStringLiteral("(//div[@role='feed']//div[@role='article'])[tarn_idx]");
inline const QString AnyArticle = QStringLiteral("//div[@role='article']");
inline const QString ItemLink =
    QStringLiteral("(//div[contains(@jsaction,'mouseover')]/a[contains(@jsaction,'focus:pane')])[tarn_idx]");
// A link item's rating and review count in the list, as a refresh compares them.
inline const QString ListRating = ItemLink + QStringLiteral("//div[@class='rating']/span[1]");
inline const QString ListReviewCount = ItemLink + QStringLiteral("//div[@class='rating']/span[2]");
inline const QString ItemBottomPane = QStringLiteral("((//div[@id='bottom-pane']//div[@role='link']))[tarn_idx]");
inline const QString ItemClass = QStringLiteral("section-result-content");
inline const QString PlaceCategory = QStringLiteral("(//span[contains(@class,'section-result-details')])[tarn_idx]");
inline const QString ShareButton = QStringLiteral("//button[contains(@jsaction,'placeActions.share')]");
// The open place's name; on a result page it means a single place is shown.
inline const QString PlaceHeading = QStringLiteral("//h1[contains(@class,'fontHead')]");
inline const QString ScrollPane = QStringLiteral("//div[contains(@role,'main')]/div[2]/div[1]");
inline const QString ScrollPaneWithDatePicker = QStringLiteral("//div[contains(@role,'main')]/div[3]/div[1]");
inline const QString DatePicker = QStringLiteral("//span[contains(@jsaction,'dateRange.startDatePickerClick')]");
inline const QString BackButton = QStringLiteral("//button[contains(@jsaction,'omnibox.back')]");
inline const QString SearchButton = QStringLiteral("//button[@id='searchbox-searchbutton']");
inline const QString MapFollowOff =
    QStringLiteral("//button[@aria-checked='false' and contains(@jsaction,'pane.queryOnPan')]");
inline const QString MapFollowOn =
    QStringLiteral("//button[@aria-checked='true' and contains(@jsaction,'pane.queryOnPan')]");
inline const QString ZoomOut = QStringLiteral("//button[@id='widget-zoom-out']");
inline const QString NextPage = QStringLiteral("//button[contains(@jsaction,'paginationSection.nextPage')]");
inline const QString PreviousPage = QStringLiteral("//button[contains(@jsaction,'paginationSection.previousPage')]");
inline const QString PageCaption = QStringLiteral("//div[@class='gm2-caption']/div/span/span[1]");
inline const QString TitleArticle = QStringLiteral("(//h3[contains(@class,'section-result-title')])[tarn_idx]");
inline const QString TitleLink = QStringLiteral("(//div[contains(@class,'fontHeadlineSmall')]/span)[tarn_idx]");
inline const QString Subtitle =
    QStringLiteral("((//div[contains(@class,'gm2-body-2')][1])//span[contains(@jsan,'gm2-body-2')][1])[tarn_idx]");
inline const QString ErrorBar = QStringLiteral("//div[@class='snackbar noprint snackbar-open']");

// The open place's pane (PlaceHarvester).
inline const QString PlacePane = QStringLiteral("//div[@class='id-content-container']//div[@id='pane']");
inline const QString PlaceCategoryButton = QStringLiteral("//button[@jsaction='pane.rating.category']");
// Where the header under the name ends (a CSS selector): the category button, the share
// button, the place's info items, its description and its reviews. A closed place's status
// stands before it, so the same words in a review or a description never count.
inline const QString PlaceHeaderEnd =
    QStringLiteral("button[jsaction='pane.rating.category'], button[jsaction*='share'], [data-item-id], "
                   "button[jsaction*='attributes.expand'], [data-review-id], [jsan*='data-review-id']");
inline const QString PlaceCategorySecond = QStringLiteral("(//span[@jsaction='pane.rating.moreReviews'])[2]/span/span");
// Appended to the place's result item.
inline const QString PlaceCategoryThirdSuffix = QStringLiteral("/div[2]/div/div[2]");
inline const QString PlaceRating =
    QStringLiteral("//div[contains(@jsaction,'pane.rating.moreReviews')]//span/span/span");
inline const QString PlaceReviewCount =
    QStringLiteral("//div[@role='button' and @jsaction='pane.rating.moreReviews']/span[2]");
inline const QString PlaceHoursText = QStringLiteral("//div[contains(@class,'fontBodyMedium')][1]/div[@aria-label]");
inline const QString PlaceHoursButton = QStringLiteral("//button[@data-item-id='oh']");
inline const QString PlaceHoursButtonSecond =
    QStringLiteral("//div[@role='button' and contains(@jsaction,'pane.openhours')]");
inline const QString PlaceHoursClose = QStringLiteral("//button[contains(@jsaction, 'pane.topappbar.back')]");
inline const QString PlaceHoursCloseSecond = QStringLiteral("//div[@role='main']//button[@aria-label='Back']");
inline const QString PlaceAddress = QStringLiteral("//button[@data-item-id='address']");
inline const QString PlacePlusCode = QStringLiteral("//button[contains(@data-item-id,'oloc')]");
inline const QString PlacePhone = QStringLiteral("//button[contains(@data-item-id,'phone:')]");
inline const QString PlaceWebsite = QStringLiteral("//a[@data-item-id='authority']");
inline const QString PlaceClaimLink = QStringLiteral("//a[@data-item-id='merchant']");
inline const QString PlaceMainImage = QStringLiteral("//button[contains(@jsaction,'pane.heroHeaderImage')]/img");
inline const QString PlaceDescriptionExpander =
    QStringLiteral("//button[contains(@jsaction,'pane.attributes.expand')]//span");
inline const QString HotelDetailsButton = QStringLiteral("//button[@jsaction='pane.hotels.moreDetails']");
inline const QString HotelDetailsText = QStringLiteral("//button//following::div[@aria-expanded='true']");

// The place's reviews (ReviewsReader); a hotel shows the date picker.
inline const QString ReviewItem =
    QStringLiteral("//div[contains(@class,'fontBodyMedium') and contains(@jsan,'data-review-id')][tarn_idx]");
// Appended to a review item.
inline const QString ReviewUser = QStringLiteral("//a[contains(@href,'contrib')]/div/span");
inline const QString ReviewStarImage = QStringLiteral("/div/div[3]/div[4]/div/span[@role='img'][1]");
inline const QString ReviewStarText = QStringLiteral("/div[@data-review-id]/div[3]/div[4]/div/span[1]");
inline const QString ReviewExpand = QStringLiteral("//button[@jsaction='pane.review.expandReview']");
inline const QString ReviewComment = QStringLiteral("//div[@class='MyEned']/span[2]");
inline const QString MoreReviews = QStringLiteral("//button[contains(@jsaction,'pane.rating.moreReviews')]");
inline const QString ReviewsLoadingOverlay =
    QStringLiteral("//div[@class='widget-pane widget-pane-visible widget-pane-content-disabled']");
inline const QString ReviewsScrollArea1 = QStringLiteral("//div[contains(@role,'main')]/div[2]");
inline const QString ReviewsScrollArea2 = QStringLiteral("//div[contains(@class,'section-scrollbox')]");
inline const QString ReviewsListContainer = QStringLiteral("(//div[@role='main'])[tarn_idx]/div[@tabindex='-1']");
inline const QString ReviewsBack = QStringLiteral("//button[@aria-label='Back' and contains(@jsaction,'touchcancel')]");

// The place's share dialog (CoordinatesReader).
inline const QString PaneShareButton = QStringLiteral("//button[contains(@jsaction,'pane.action.share')]");
inline const QString PlaceActionsShareButton =
    QStringLiteral("//button[contains(@jsaction,'pane.placeActions.share')]");
inline const QString ShareLinkBox = QStringLiteral("//input[contains(@jsaction,'pane.copyLink.clickInput')]");
inline const QString EmbedTab = QStringLiteral("//div[@role='tablist']/button[2]");
inline const QString EmbedCodeBox = QStringLiteral("//input[contains(@jsaction,'pane.embedMap.clickInput')]");
inline const QString DialogClose = QStringLiteral("//button[@jsaction='modal.close']");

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

namespace phv::search {

// The consent host without its last dot-separated label ("consent.example.com" ->
// "consent.example").
inline QString consentHostStem(const QString& consentHost)
{
    const int lastDot = consentHost.lastIndexOf(QLatin1Char('.'));
    return lastDot < 0 ? consentHost : consentHost.left(lastDot);
}

// The seven consent XPaths, in the order they are tried.
inline QStringList consentButtonXPaths(const QString& consentHost)
{
    const QString stem = consentHostStem(consentHost);
    return {
        QStringLiteral("//button[@class='widget-consent-button-later ripple-container']"),
        QStringLiteral("//*[@id='introAgreeButton']"),
        QStringLiteral("(//form[contains(@action,'") + consentHost + QStringLiteral("')]//input[@type='submit'])[1]"),
        QStringLiteral("(//form[contains(@action,'") + consentHost + QStringLiteral("/s')]//input[@type='submit'])"),
        QStringLiteral("//div[@id='introAgreeButton']"),
        QStringLiteral("//form[contains(@action,'") + stem + QStringLiteral("')]//button"),
        QStringLiteral("(//form[contains(@action,'") + stem + QStringLiteral("')]//button)[3]"),
    };
}

// The buttons pressed blindly when asked, in order.
inline QStringList genericConsentButtons()
{
    return {QStringLiteral("(//button)[1]"), QStringLiteral("(//button)[1]"), QStringLiteral("(//button)[3]"),
            QStringLiteral("(//button)[6]")};
}

} // namespace phv::search
