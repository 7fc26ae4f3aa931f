/*
 * Opens one search result, waits for its detail pane and copies what the pane shows into a
 * PlaceRecord. harvestPlace runs the steps in a fixed order: open, settle, name, main fields,
 * location, duplicate check, and the remaining fields only for a place that passed. The pane can
 * still show the previous place for a while, so the last name, address and place id are kept
 * between calls and compared with what is read; consecutive places must therefore go through the
 * same object. Fields are looked for a few times with short waits, and a missing one stays empty
 * without failing the place.
 */
#include "search/PlaceHarvester.h"

#include "core/FilterLists.h"
#include "browser/BrowserSession.h"
#include "project/files/DuplicateKeys.h"
#include "common/MessageIds.h"
#include "common/PlaceRecord.h"
#include "search/BlockCheck.h"
#include "search/CoordinatesReader.h"
#include "search/PlaceIdentity.h"
#include "search/RunLocators.h"
#include "search/SearchContext.h"

#include <QDate>
#include <QRegularExpression>

namespace phv::search {
namespace {

constexpr int FirstLookOnly = 1;
constexpr int ResultLooks = 3;
constexpr int MaxClicks = 19;
// settle() waits 500 ms on each pass, so its recovery starts on pass 1001, after more than 500
// seconds without a pane.
constexpr int RecoveryAfterPasses = 1000;
constexpr int NameLooks = 20;
constexpr int FieldLooks = 2;
constexpr int HoursPasses = 4;
constexpr int MaxHoursPaneCloses = 101;
constexpr int RecoveryLoadLimitMs = 100;
constexpr int PlaceIdLooks = 5;

} // namespace

// "Calle Mayor 1, 28013 Madrid" leaves "28013 Madrid" after the last comma; the five leading
// digits are skipped and the rest trimmed to "Madrid". An address without a comma is treated as
// one part, and one ending in a comma gives an empty province.
QString provinceFromAddress(const QString& address)
{
    static const QRegularExpression lastPart(QStringLiteral("([^,]*)$"));
    const QRegularExpressionMatch match = lastPart.match(address);
    QString part = match.hasMatch() ? match.captured(1).trimmed() : QString();
    if (part.isEmpty() || !part.at(0).isDigit())
        return part;
    int first = 0;
    while (first < part.size() && part.at(first).isDigit())
        ++first;
    if (first == part.size())
        return part;
    return part.mid(first).trimmed();
}

// Works on the first blank-separated word only and keeps its separators: "(1.234) reseñas" gives
// "1.234". The length checks leave a lone bracket as it is instead of emptying it.
QString reviewCountFromText(const QString& text)
{
    QString count = text.trimmed().section(QLatin1Char(' '), 0, 0).trimmed();
    if (count.size() >= 2 && count.startsWith(QLatin1Char('(')))
        count.remove(0, 1);
    if (count.size() >= 2 && count.endsWith(QLatin1Char(')')))
        count.chop(1);
    return count;
}

QString localityFromPlusCode(const QString& plusCode)
{
    // A plus code shown alone, without a town after it, has no blank and so names no locality.
    const int blank = plusCode.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : plusCode.mid(blank).trimmed();
}

QString hoursFromLabel(const QString& label)
{
    const int dot = label.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    QString hours = label.left(dot);
    hours.replace(QLatin1Char('\t'), QLatin1Char('\r'));
    return hours;
}

QString cleanMultilineText(const QString& text)
{
    QString clean = text;
    clean.replace(QLatin1Char('\t'), QStringLiteral("    "));
    // CR LF has to be replaced before the lone LF, or each Windows line end would become two CRs.
    clean.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    clean.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    clean = clean.trimmed();
    while (clean.endsWith(QLatin1Char('\r')))
        clean.chop(1);
    return clean.trimmed();
}

QString harvestResultText(HarvestResult result)
{
    switch (result) {
    case HarvestResult::Ok:
        return QStringLiteral("OK");
    case HarvestResult::Duplicate:
        return QStringLiteral("DUPLICADA");
    case HarvestResult::Failed:
        return QStringLiteral("FALLO");
    case HarvestResult::NotOpened:
        break;
    }
    return {};
}

PlaceHarvester::PlaceHarvester(SearchContext& context) : m_context(context) {}

// With the last name empty, the next non-empty heading is accepted at once. With the last address
// empty, addressChanged() has nothing to compare with and answers false.
void PlaceHarvester::reset()
{
    m_context.trace(QStringLiteral("PLACEHARVEST_DEEP()"), -1); // traced like every call of the harvester
    m_lastName.clear();
    m_lastAddress.clear();
    m_lastPlaceId.clear();
}

// Fills the record step by step, so a result other than Ok can leave it partly filled and the
// caller has to discard it. The name and address must be read before the duplicate check, which
// needs both; contact data, hours and share links cost further waits or clicks and are skipped for
// a duplicate.
HarvestResult PlaceHarvester::harvestPlace(int resultNumber, const QString& resultXPath, bool alreadyOpen,
                                           bool singleClick, PlaceRecord& record)
{
    SearchContext& c = m_context;
    c.trace(QStringLiteral("PLACEHARVEST_DEEP()"), -1);
    if (!alreadyOpen && !openResult(resultNumber, resultXPath, singleClick))
        return HarvestResult::NotOpened;

    c.waitForPageLoad();
    c.wait(100);
    // The first result waits 500 ms more in short waits, plus 1500 ms when its pane was opened by
    // a click just now.
    if (resultNumber == 1) {
        c.shortWait(250);
        if (!alreadyOpen)
            c.wait(1500);
        c.shortWait(250);
    }
    settle(resultXPath, alreadyOpen);
    c.wait(100);
    c.trace(QStringLiteral("Ficha Full Loaded"), 2);
    c.wait(10);

    // Inside the pane container when the page has one, so that nothing outside the place's
    // pane answers; from the document root on a page without it.
    QString prefix = run::PlacePane;
    if (!c.page.find(run::PlacePane))
        prefix.clear();

    // An unchanged name fails readName(), but record.name is still filled, and the address then
    // decides. Two branches called "Café Sol" in a row: the second fails on the name after 20
    // looks, then passes because its address differs from the first one's.
    HarvestResult result = readName(record, prefix) ? HarvestResult::Ok : HarvestResult::Failed;
    if (result != HarvestResult::Ok && !record.name.isEmpty() && addressChanged(record, prefix))
        result = HarvestResult::Ok;
    // A stop overrides a name already read, so a place cut short by the user is not reported as
    // Ok.
    if (c.stopRequested())
        result = HarvestResult::Failed;

    if (result == HarvestResult::Ok) {
        c.setStatusLine1(c.message(msg::HandlingPlace) + QStringLiteral(" '") + record.name + QStringLiteral("'"));
        c.wait(10);
        // Must come before isDuplicate(), because it sets the final record.address, replacing what
        // addressChanged() may have left there.
        readMainFields(record, prefix, resultXPath);
        readLocation(record, prefix);
    }

    // isDuplicate() also hands back the key it worked out. Zero stands for no key to register.
    int32_t key = 0;
    if (result == HarvestResult::Ok && c.keys.isDuplicate(record.name, record.address, &key)) {
        result = HarvestResult::Duplicate;
        key = 0;
    }

    if (result == HarvestResult::Ok) {
        readContactFields(record, prefix);
        readIdentity(record, prefix);
        // Qt counts Monday as 1 to Sunday as 7; the remainder keeps 1 to 6 and turns Sunday into
        // 0.
        record.harvestWeekday = int8_t(QDate::currentDate().dayOfWeek() % 7);
        if (c.config().horario)
            record.openingHours = readOpeningHours();
        // One call delivers both values in a single text, embed code first, then a TAB and the
        // link, so either setting fills both fields.
        if (c.config().iframe || c.config().urlFicha) {
            const QString links = readShareLinkAndEmbedCode(c);
            record.embedCode = links.section(QLatin1Char('\t'), 0, 0).trimmed();
            record.placeLink = links.section(QLatin1Char('\t'), 1, 1).trimmed();
        }
        // The key is registered only after the fields are read, and record.hash keeps a copy with
        // the place.
        if (key != 0) {
            record.hash = key;
            c.keys.add(key, true, c.app.proyecto.rutaPROYECTO);
        }
    }

    c.trace(QStringLiteral("Ficha Full Loaded - Fin PLACEHARVEST_DEEP()"), 2);
    return result;
}

// Answers whether the result gave way to its pane, not whether the pane is complete; settle() and
// readName() check that. Later results get three looks with 500 ms between them, the first result
// a single look.
bool PlaceHarvester::openResult(int resultNumber, const QString& resultXPath, bool singleClick)
{
    SearchContext& c = m_context;
    const int looks = resultNumber == 1 ? FirstLookOnly : ResultLooks;
    bool found = false;
    for (int look = 1; look <= looks; ++look) {
        if (c.page.find(resultXPath)) {
            found = true;
            break;
        }
        if (look < looks)
            c.wait(500);
    }
    // The first result goes on even when its item was not found. If the item is still absent after
    // the click this counts as opened, and reading the name decides the outcome.
    if (!found && resultNumber != 1)
        return false;

    c.wait(50);
    c.trace(QStringLiteral("Parent Ficha found"), 2);
    // Both a page click and a script click are sent each round, up to 19 rounds while the item
    // stays in the list. With singleClick the first round is enough, even if the item is still
    // there.
    for (int click = 1;; ++click) {
        c.page.click(resultXPath, 10);
        c.page.scriptClick(resultXPath);
        c.waitForPageLoad();
        c.wait(200);
        // The list item disappears once the detail pane has replaced the list.
        if (!c.page.find(resultXPath) || singleClick)
            return true;
        if (click >= MaxClicks)
            return false;
        c.wait(200);
    }
}

// Returns nothing about why the wait ended: a pane, a stop, a dead render process and a block page
// all end it alike. The caller finds out by trying to read the name.
void PlaceHarvester::settle(const QString& resultXPath, bool alreadyOpen)
{
    SearchContext& c = m_context;
    int passes = 0;
    for (;;) {
        c.wait(500);
        // A page whose render process has ended never settles; the run opens a new browser.
        if (c.stopRequested() || c.browser.renderProcessEnded())
            return;
        // The reload loses the opened pane, so the result is clicked again before counting
        // restarts from zero.
        if (++passes > RecoveryAfterPasses) {
            c.browser.stop();
            c.browser.reload();
            c.waitForPageLoad(RecoveryLoadLimitMs);
            c.page.click(resultXPath, 10);
            c.waitForPageLoad(RecoveryLoadLimitMs);
            c.wait(100);
            passes = 0;
        }
        // Nothing was clicked, so one wait is enough; for such a place the recovery above is never
        // reached.
        if (alreadyOpen)
            return;
        if (c.page.find(run::BackButton) || c.page.find(run::SearchButton))
            return;
        // No pane after the first look: the site may have answered with its block page, which
        // never settles (the caller recognises it when the place is not read).
        if (inspectOpenedPage(c).block)
            return;
    }
}

// Accepts a heading only when it is non-empty and differs from the last accepted name, since the
// old pane may still be showing. An unchanged heading costs 20 looks of 40 ms, about 800 ms,
// before the answer is false.
bool PlaceHarvester::readName(PlaceRecord& record, const QString& prefix)
{
    SearchContext& c = m_context;
    for (int look = 0; look < NameLooks; ++look) {
        if (!c.page.find(prefix + run::PlaceHeading)) {
            c.wait(20);
            continue;
        }
        record.name = c.page.text(prefix + run::PlaceHeading);
        if (!record.name.isEmpty() && record.name != m_lastName) {
            // Remembered at once, so a place later rejected as a duplicate still counts as the
            // previous one.
            m_lastName = record.name;
            c.wait(2);
            return true;
        }
        c.wait(40);
    }
    return false;
}

// Two branches of a chain share a name but not an address.
bool PlaceHarvester::addressChanged(PlaceRecord& record, const QString& prefix)
{
    SearchContext& c = m_context;
    const QString locator = prefix + run::PlaceAddress;
    for (int look = 0; look < FieldLooks; ++look) {
        if (look > 0)
            c.wait(10);
        if (!c.page.find(locator))
            continue;
        record.address = c.page.text(locator);
        const QString label = c.page.attribute(locator, QStringLiteral("aria-label")).trimmed();
        // With two or more colons the text after the first is taken, so colons inside the address
        // survive: "Address: Km 5: left side" gives "Km 5: left side".
        if (label.count(QLatin1Char(':')) > 1)
            record.address = label.mid(label.indexOf(QLatin1Char(':')) + 1).trimmed();
        // Without a previous address a difference proves nothing, so the place is not accepted on
        // that ground.
        if (record.address != m_lastAddress && !m_lastAddress.isEmpty())
            return true;
    }
    return false;
}

void PlaceHarvester::readMainFields(PlaceRecord& record, const QString& prefix, const QString& resultXPath)
{
    SearchContext& c = m_context;
    // PlaceStore may already have taken the category from the result list; only an empty one is
    // looked for here, in three places, the last of them inside the result item itself.
    if (record.category.isEmpty()) {
        for (int pass = 0; pass < FieldLooks && record.category.isEmpty(); ++pass) {
            if (pass > 0)
                c.wait(10);
            record.category = c.page.text(prefix + run::PlaceCategoryButton);
            if (record.category.isEmpty() && c.page.find(run::PlaceCategorySecond))
                record.category = c.page.text(run::PlaceCategorySecond);
            const QString third = resultXPath + run::PlaceCategoryThirdSuffix;
            if (record.category.isEmpty() && c.page.find(third))
                record.category = c.page.text(third).trimmed();
        }
    }

    for (int look = 0; look < FieldLooks; ++look) {
        if (look > 0)
            c.wait(10);
        record.rating = c.page.text(prefix + run::PlaceRating);
        if (!record.rating.isEmpty())
            break;
    }

    // The brackets make [1] pick the first match of the whole expression; without them XPath would
    // apply it within each parent and could give several nodes.
    const QString countLocator = QStringLiteral("(") + prefix + run::PlaceReviewCount + QStringLiteral(")[1]");
    for (int look = 0; look < FieldLooks; ++look) {
        if (look > 0)
            c.wait(10);
        record.reviewCount = reviewCountFromText(c.page.text(countLocator));
        if (!record.reviewCount.isEmpty())
            break;
    }

    for (int look = 0; look < FieldLooks; ++look) {
        if (look > 0)
            c.wait(10);
        record.address = c.page.text(prefix + run::PlaceAddress);
        if (!record.address.isEmpty())
            break;
    }
    // Stored even when empty, in which case the next place of the same name cannot be accepted by
    // its address.
    m_lastAddress = record.address;
}

void PlaceHarvester::readLocation(PlaceRecord& record, const QString& prefix)
{
    SearchContext& c = m_context;
    if (!record.address.isEmpty())
        record.province = provinceFromAddress(record.address);
    if (c.config().descripcion)
        record.description = description();

    for (int look = 0; look < FieldLooks; ++look) {
        if (look > 0)
            c.wait(10);
        record.plusCode = c.page.text(prefix + run::PlacePlusCode);
        if (!record.plusCode.isEmpty())
            break;
    }
    if (!record.plusCode.isEmpty())
        record.locality = localityFromPlusCode(record.plusCode);

    // The locality being searched stands in only when the plus code gave none and the run loops
    // over localities; the "empty list" message can occupy that field and must not be stored as a
    // town.
    if (record.locality.isEmpty() && c.config().loopUbicaciones && !c.currentLocality.isEmpty() &&
        c.currentLocality != c.message(msg::EmptyList))
        record.locality = c.currentLocality;
}

// Looks for the attributes block first and opens the hotel details only when that is absent. The
// result is empty when the page has neither.
QString PlaceHarvester::description()
{
    SearchContext& c = m_context;
    QString text;
    if (c.page.find(run::PlaceDescriptionExpander)) {
        text = c.page.innerText(run::PlaceDescriptionExpander);
    } else if (c.page.find(run::HotelDetailsButton)) {
        c.page.click(run::HotelDetailsButton, 10);
        c.wait(250);
        text = c.page.innerText(run::HotelDetailsText);
    }
    text = cleanMultilineText(text);
    c.wait(10);
    return text;
}

void PlaceHarvester::readContactFields(PlaceRecord& record, const QString& prefix)
{
    SearchContext& c = m_context;
    for (int look = 0; look < FieldLooks; ++look) {
        if (look > 0)
            c.wait(10);
        record.phone = c.page.text(prefix + run::PlacePhone);
        if (!record.phone.isEmpty())
            break;
    }

    const QString website = prefix + run::PlaceWebsite;
    for (int look = 0; look < FieldLooks; ++look) {
        if (look > 0)
            c.wait(10);
        if (!c.page.find(website))
            continue;
        // The link target is preferred over the visible text. Once the element is found there is
        // no second look, even if both are empty.
        record.website = c.page.attribute(website, QStringLiteral("href"));
        if (record.website.isEmpty())
            record.website = c.page.text(website);
        break;
    }
    if (c.filters.ignoresWebsite(record.website, c.config()))
        record.website.clear();

    // "No" is the starting value, so it also appears when the setting is off and the link was
    // never looked for.
    record.claimStatus = c.message(msg::No);
    if (c.config().claimed) {
        for (int look = 0; look < FieldLooks; ++look) {
            if (look > 0)
                c.wait(10);
            if (c.page.find(prefix + run::PlaceClaimLink)) {
                record.claimStatus = c.message(msg::Yes);
                break;
            }
        }
    }

    for (int look = 0; look < FieldLooks; ++look) {
        if (look > 0)
            c.wait(10);
        record.mainImageUrl =
            place::withImageScheme(c.page.attribute(prefix + run::PlaceMainImage, QStringLiteral("src")));
        if (!record.mainImageUrl.isEmpty())
            break;
    }
}

void PlaceHarvester::readIdentity(PlaceRecord& record, const QString& prefix)
{
    SearchContext& c = m_context;
    record.businessStatus = businessStatusFromHeader(c.page.textsAfter(prefix + run::PlaceHeading, run::PlaceHeaderEnd),
                                                     c.app.endpoints.closedTexts);
    // The address follows the pane a moment later: the previous place's id there is not this
    // place's, and no id is better than a wrong one.
    record.placeId.clear();
    // Five looks with 100 ms between them give the address up to 400 ms to change.
    for (int look = 0; look < PlaceIdLooks; ++look) {
        if (look > 0)
            c.wait(100);
        const QString id = sitePlaceId(c.browser.url());
        if (!id.isEmpty() && id != m_lastPlaceId) {
            record.placeId = id;
            break;
        }
    }
    // When no new id appeared the old one is kept, so an address that lags behind is still
    // recognised at the next place.
    if (!record.placeId.isEmpty())
        m_lastPlaceId = record.placeId;
}

// Each of up to four passes reads the hours if their element is there, and otherwise clicks the
// first hours button present and waits for the next pass. Without hours the result is empty.
QString PlaceHarvester::readOpeningHours()
{
    SearchContext& c = m_context;
    QString hours;
    bool paneOpened = false;
    for (int pass = 0; pass < HoursPasses; ++pass) {
        if (c.page.find(run::PlaceHoursText)) {
            hours = hoursFromLabel(c.page.attribute(run::PlaceHoursText, QStringLiteral("aria-label")));
            break;
        }
        for (const QString& button : {run::PlaceHoursButton, run::PlaceHoursButtonSecond}) {
            if (c.page.find(button)) {
                c.page.click(button, 20);
                c.wait(300);
                paneOpened = true;
                break;
            }
        }
        c.wait(10);
    }
    // Only a pane opened here is closed. The first close button is clicked until it is gone, with
    // a limit so that a button that stays cannot hold the run.
    if (paneOpened) {
        for (int close = 0; close < MaxHoursPaneCloses && c.page.find(run::PlaceHoursClose); ++close)
            c.page.click(run::PlaceHoursClose, 20);
        if (c.page.find(run::PlaceHoursCloseSecond))
            c.page.click(run::PlaceHoursCloseSecond, 20);
        c.wait(20);
    }
    return hours;
}

} // namespace phv::search
