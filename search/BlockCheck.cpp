#include "search/BlockCheck.h"

#include "browser/BrowserSession.h"
#include "common/BlockRecognisers.h"
#include "search/SearchContext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace phv::search {

namespace {

// The shown text is cut: a robot check says what it is near the top.
constexpr int ShownTextLimit = 15000;

QString pageScript(const QStringList& xpaths)
{
    // Writing the XPaths as a JSON array quotes and escapes them, so an expression that holds
    // quotes still forms valid script text.
    const QString list =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(xpaths)).toJson(QJsonDocument::Compact));
    // Each XPath has its own try, so a malformed one counts as 0 and the rest keep their places:
    // e[i] belongs to x[i].
    return QStringLiteral("(function(){var x=") + list +
           QStringLiteral(";var e=[];for(var i=0;i<x.length;i++){var f=0;try{f=document.evaluate(x[i],document,null,"
                          "XPathResult.FIRST_ORDERED_NODE_TYPE,null).singleNodeValue?1:0;}catch(err){}e.push(f);}"
                          "var b=document.body?(document.body.innerText||''):'';return JSON.stringify({t:document.title"
                          "||'',b:b.slice(0,") +
           QString::number(ShownTextLimit) + QStringLiteral("),e:e});})()");
}

} // namespace

OpenedPage inspectOpenedPage(SearchContext& context)
{
    OpenedPage page;
    browser::BrowserSession& session = context.browser;
    page.address = session.url();
    page.httpStatus = session.httpStatus();

    const QVector<block::BlockRecogniser> table = block::blockRecognisers(context.app.endpoints);
    QStringList xpaths;
    for (const block::BlockRecogniser& recogniser : table)
        if (recogniser.test == block::BlockRecogniser::Test::Element)
            xpaths.append(recogniser.value);
    const QJsonObject answer = QJsonDocument::fromJson(session.executeScript(pageScript(xpaths)).toUtf8()).object();
    page.title = answer.value(QStringLiteral("t")).toString();
    const QString shownText = answer.value(QStringLiteral("b")).toString();
    const QJsonArray found = answer.value(QStringLiteral("e")).toArray();

    block::PageAnswer reading;
    reading.httpStatus = page.httpStatus;
    reading.address = page.address;
    reading.hasElement = [&](const QString& xpath) {
        const int index = int(xpaths.indexOf(xpath));
        return index >= 0 && index < found.size() && found.at(index).toInt() == 1;
    };
    reading.shownText = [&] { return shownText; };
    page.block = block::recogniseBlock(table, reading);
    return page;
}

} // namespace phv::search
