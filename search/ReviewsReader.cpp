#include "search/ReviewsReader.h"

#include "common/PlaceRecord.h"
#include "search/PlaceHarvester.h"
#include "search/RunLocators.h"
#include "search/SearchContext.h"

namespace phv::search {
namespace {

constexpr int HotelReviewLimit = 3;
constexpr int MaxMoreReviewsClicks = 100;
constexpr int BackClickAtPass = 40;
constexpr int OverlayLooks = 31;
constexpr int SettleLooks = 41;
constexpr int LoadMoreTries = 3;
constexpr int ItemLooks = 5;
constexpr int CloseAttempts = 51;

// Waits for the loading overlay to go, looking at most `looks` times.
void waitForOverlay(SearchContext& c, int looks)
{
    for (int look = 0; look < looks; ++look) {
        c.wait(100);
        if (!c.page.find(run::ReviewsLoadingOverlay))
            return;
    }
}

// Opens the full reviews list. False when its button never went away.
bool openFullList(SearchContext& c)
{
    for (int j = 0; j <= MaxMoreReviewsClicks; ++j) {
        if (!c.page.find(run::MoreReviews))
            return true;
        c.wait(50);
        c.page.click(run::MoreReviews, 10);
        c.wait(250);
        waitForOverlay(c, OverlayLooks);
        c.wait(250);
        for (int look = 0; look < SettleLooks; ++look) {
            c.waitForPageLoad();
            c.wait(250);
            if (j == BackClickAtPass) {
                c.page.click(run::ReviewsBack, 1);
                c.waitForPageLoad();
                c.wait(800);
                break;
            }
            if (!c.page.find(run::ReviewsLoadingOverlay))
                break;
        }
    }
    return false;
}

void scrollAllAreas(SearchContext& c, const QString& container)
{
    c.page.scrollBottom(run::ReviewsScrollArea1, 10);
    c.page.scrollBottom(run::ReviewsScrollArea2, 10);
    c.page.scrollBottom(container, 10);
}

void closeFullList(SearchContext& c)
{
    for (int attempt = 1;; ++attempt) {
        c.wait(200);
        if (c.page.find(run::ReviewsBack)) {
            c.page.click(run::ReviewsBack, 1);
            c.wait(200);
            c.waitForPageLoad();
            c.wait(200);
            return;
        }
        if (c.page.find(run::BackButton))
            return;
        if (c.page.find(run::SearchButton) || attempt >= CloseAttempts)
            return;
    }
}

} // namespace

QString starsFromLabel(const QString& label)
{
    const QString trimmed = label.trimmed();
    int digits = 0;
    while (digits < trimmed.size() && trimmed.at(digits).isDigit())
        ++digits;
    return QString::number(digits == 0 ? 0 : trimmed.left(digits).toLongLong());
}

QString reviewElement(const QString& user, const QString& stars, const QString& comment)
{
    return QStringLiteral("<review><user>") + place::xmlEscape(user) + QStringLiteral("</user><stars>") +
           place::xmlEscape(stars) + QStringLiteral("</stars><userComment>") + place::xmlEscape(comment) +
           QStringLiteral("</userComment></review>");
}

QString readReviews(SearchContext& context, bool mainReviewsOnly, bool onlyWithComment)
{
    SearchContext& c = context;
    c.trace(QStringLiteral("MAPS_OPINIONES()"), -1);
    c.wait(200);
    // A local copy: the hotel limit never outlives the call.
    int limit = c.config().opinionesLimite;
    bool mainOnly = mainReviewsOnly;

    const bool hotel = c.page.find(run::DatePicker);
    if (hotel && mainOnly) {
        limit = HotelReviewLimit;
        mainOnly = false;
    }

    QString container = run::indexed(run::ReviewsListContainer, 2);
    if (!c.page.find(container))
        container = run::indexed(run::ReviewsListContainer, 1);

    if (!mainOnly) {
        if (!openFullList(c))
            return {};
        c.page.scrollBottom(container, 10);
    }
    if (hotel)
        scrollAllAreas(c, container);

    QString collected;
    for (int i = 1;; ++i) {
        const QString item = run::indexed(run::ReviewItem, i);

        if (i > 1 && !mainOnly && !c.page.find(item)) {
            for (int attempt = 0; attempt < LoadMoreTries; ++attempt) {
                if (c.page.find(run::ReviewsScrollArea1)) {
                    scrollAllAreas(c, container);
                    c.wait(50);
                    if (c.page.find(item))
                        break;
                }
                c.wait(200);
            }
        }
        bool present = false;
        for (int look = 0; look < ItemLooks; ++look) {
            if (look > 0)
                c.wait(150);
            if (c.page.find(item)) {
                present = true;
                break;
            }
        }
        if (!present)
            break;

        const QString user = c.page.text(item + run::ReviewUser);
        QString stars;
        if (c.page.find(item + run::ReviewStarImage))
            stars = starsFromLabel(c.page.attribute(item + run::ReviewStarImage, QStringLiteral("aria-label")));
        else
            stars = c.page.text(item + run::ReviewStarText).trimmed();
        c.wait(10);

        if (c.page.find(item + run::ReviewExpand)) {
            c.page.click(item + run::ReviewExpand, 10);
            c.waitForPageLoad();
        }
        const QString comment = cleanMultilineText(c.page.innerText(item + run::ReviewComment));

        const QString before = collected;
        if (!(comment.isEmpty() && onlyWithComment))
            collected += reviewElement(user, stars, comment);
        c.wait(20);

        if (collected.size() > place::MaxReviewsTextLength) {
            collected = before;
            c.trace(QStringLiteral("Límite en tamaño de opiniones encontrado (32700 chars)"), 1);
            break;
        }
        // The limit counts the reviews examined, skipped ones included.
        if (c.stopRequested() || (limit != 0 && i >= limit))
            break;
    }

    const QString block =
        collected.isEmpty() ? QString() : QStringLiteral("<reviews>") + collected + QStringLiteral("</reviews>");
    c.wait(100);
    c.waitForPageLoad();
    if (!mainOnly)
        closeFullList(c);
    return block;
}

} // namespace phv::search
