/*
 * Reads a place's coordinates and its share data out of the open page. readCoordinates normalises
 * the browser address and passes it to coordinatesFromAddress, which tries the address itself and
 * then up to three excerpts of page source cut out next to the place id. The excerpt comes in as a
 * callback, so the text handling works without a browser. readShareLinkAndEmbedCode drives the
 * share dialog by clicks and waits, and tries to close it again before it returns.
 */
#include "search/CoordinatesReader.h"

#include "browser/BrowserSession.h"
#include "search/RunLocators.h"
#include "search/SearchContext.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

namespace phv::search {
namespace {

constexpr int ExcerptLength = 60;
const QString Tipo1 = QStringLiteral("tipo1");
const QString Tipo2 = QStringLiteral("tipo2");

const QRegularExpression& compiled(const QString& pattern)
{
    // Keeps each pattern compiled for the life of the program. The hash has no lock, so callers
    // have to stay on one thread, and the returned reference points into it, so use it before
    // asking for another pattern.
    static QHash<QString, QRegularExpression> cache;
    auto it = cache.find(pattern);
    if (it == cache.end())
        it = cache.insert(pattern, QRegularExpression(pattern));
    return it.value();
}

} // namespace

QPair<QString, QString> matchCoordinates(const QString& pattern, const QString& subject)
{
    const QRegularExpressionMatch match = compiled(pattern).match(subject);
    if (!match.hasMatch())
        return {};
    return {match.captured(QStringLiteral("latitud")), match.captured(QStringLiteral("longitud"))};
}

QString placeIdFromAddress(const QString& address)
{
    // The group is greedy: '0xab:0xcd!5m2' gives 'ab:0xcd', with the second 0x left in.
    const QRegularExpressionMatch match = compiled(patterns::PlaceId).match(address);
    return match.hasMatch() ? match.captured(QStringLiteral("parte1")) : QString();
}

QString typedExcerptFrom(const QString& placeId, const QString& detailSnapshot, const QString& searchSnapshot)
{
    if (placeId.isEmpty())
        return {};
    QString type;
    QString excerpt;
    // Positions are 0-based here: the id needs at least 60 characters in front of it.
    const int inDetail = detailSnapshot.indexOf(placeId);
    // Takes the 60 characters right before the id. An id at position 59 or less, or not found
    // (-1), leaves the excerpt empty, so the search snapshot is tried next.
    if (inDetail >= ExcerptLength) {
        type = Tipo1;
        excerpt = detailSnapshot.mid(inDetail - ExcerptLength, ExcerptLength);
    }
    if (excerpt.isEmpty()) {
        const int inSearch = searchSnapshot.indexOf(placeId);
        if (inSearch >= ExcerptLength) {
            type = Tipo2;
            // From the search snapshot the text after the id is taken instead, and it may be
            // shorter than 60 characters when the source ends sooner.
            excerpt = searchSnapshot.mid(inSearch + placeId.size(), ExcerptLength);
        }
    }
    excerpt.replace(QLatin1Char('\n'), QLatin1Char(' '));
    excerpt.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return excerpt.isEmpty() ? QString() : type + QLatin1Char('|') + excerpt;
}

QString normalisedAddress(const QString& address)
{
    return QUrl::fromPercentEncoding(address.trimmed().toUtf8()).toLower();
}

QString coordinatesFromAddress(const QString& address, const std::function<QString(const QString&)>& excerpt)
{
    if (address.isEmpty())
        return {};
    // An address ending in '!3d40.41!4d-3.70' gives 40.41 and -3.70 at once, and the page source
    // is then not read.
    QPair<QString, QString> found = matchCoordinates(patterns::AddressCoordinates, address);
    // Attempts 2 to 4: the page source around the place id (it may still be filling in).
    for (int attempt = 2; attempt <= 4 && found.first.isEmpty() && found.second.isEmpty(); ++attempt) {
        // Asks for a fresh excerpt in each round; with typedExcerpt behind it, that rereads the
        // page, so text that arrived since the last round is seen.
        const QString subject = excerpt(address);
        // The mark before the bar picks the pattern. A typed excerpt may also have commas in place
        // of !3d and !4d, as in ',40.41,-3.70]', which the address pattern would not match.
        const QString type = subject.section(QLatin1Char('|'), 0, 0);
        const bool typed = !subject.isEmpty() && (type == Tipo1 || type == Tipo2);
        found = matchCoordinates(typed ? patterns::NearIdCoordinates : patterns::AddressCoordinates, subject);
    }
    if (found.first.isEmpty() || found.second.isEmpty())
        return {};
    return found.first + QLatin1Char('|') + found.second;
}

QString typedExcerpt(SearchContext& context, const QString& address)
{
    // The detail snapshot is refreshed here, but the search snapshot is used as it stands, so the
    // result page must have been read into it before.
    context.page.readPageHtml(DetailSnapshot);
    return typedExcerptFrom(placeIdFromAddress(address), context.page.snapshot(DetailSnapshot),
                            context.page.snapshot(SearchSnapshot));
}

QString readCoordinates(SearchContext& context)
{
    context.trace(QStringLiteral("MAPS_LATITUD_LONGITUD()"), -1);
    QString error;
    const QString current = context.browser.url(&error);
    // A failed address query ends the reading here, before page source is fetched.
    if (!error.trimmed().isEmpty())
        return {};
    return coordinatesFromAddress(normalisedAddress(current),
                                  [&context](const QString& address) { return typedExcerpt(context, address); });
}

QString readShareLinkAndEmbedCode(SearchContext& context)
{
    SearchContext& c = context;
    c.trace(QStringLiteral("MAPS_IFRAME_Y_URLaCompartir()"), -1);
    QString embedCode;
    QString shareLink;

    QString shareButton = run::PaneShareButton;
    bool found = false;
    for (int look = 0; look < 20; ++look) {
        c.wait(10);
        if (c.page.find(run::PaneShareButton)) {
            found = true;
            break;
        }
        c.wait(50);
    }
    // Looked for even when the pane's own button was found, and preferred when both are there. A
    // place without this second button therefore costs all ten looks.
    for (int look = 0; look < 10; ++look) {
        if (c.page.find(run::PlaceActionsShareButton)) {
            shareButton = run::PlaceActionsShareButton;
            found = true;
            break;
        }
        c.wait(20);
    }
    // The bare tab keeps the two-part form, so a caller that splits at the tab gets two empty
    // texts.
    if (!found)
        return QStringLiteral("\t");

    // Looks once more because the page may have changed during the waits above; with the button
    // gone, both parts stay empty.
    if (c.page.find(shareButton)) {
        c.wait(100);
        c.page.click(shareButton, 15);
        c.waitForPageLoad();
        c.wait(500);
        if (c.config().urlFicha) {
            for (int look = 0; look < 20; ++look) {
                c.wait(50);
                if (c.page.find(run::ShareLinkBox)) {
                    c.wait(50);
                    shareLink = c.page.attribute(run::ShareLinkBox, QStringLiteral("value")).trimmed();
                    if (shareLink.contains(QLatin1String("https://")))
                        break;
                }
                c.wait(100);
            }
        }
        if (c.config().iframe && c.page.find(run::EmbedTab)) {
            // Clicks the tab again in each round until the code box shows, up to 20 times; the
            // loop after it then reads the value.
            for (int attempt = 0; attempt < 20; ++attempt) {
                c.wait(10);
                c.page.click(run::EmbedTab, 5);
                c.waitForPageLoad();
                c.wait(150);
                if (c.page.find(run::EmbedCodeBox))
                    break;
            }
            for (int look = 0; look < 20; ++look) {
                c.wait(10);
                if (c.page.find(run::EmbedCodeBox)) {
                    embedCode = c.page.attribute(run::EmbedCodeBox, QStringLiteral("value"));
                    break;
                }
            }
        }
    }

    // Runs whether or not the dialog came up and leaves at the first look without a close button.
    // The 25 tries bound the wait for a dialog that stays open.
    for (int attempt = 0; attempt < 25; ++attempt) {
        c.wait(100);
        if (!c.page.find(run::DialogClose))
            break;
        c.page.click(run::DialogClose, 40);
        c.waitForPageLoad();
        c.wait(150);
    }
    c.wait(40);
    if (c.page.find(run::DialogClose)) {
        // A dialog that will not close: the reload brings the page back.
        c.browser.reload();
        c.waitForPageLoad();
    }
    return embedCode + QLatin1Char('\t') + shareLink;
}

} // namespace phv::search
