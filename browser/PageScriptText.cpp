#include "browser/PageScriptText.h"

namespace phv::browser::scripts {
namespace {

const QChar Quote = QLatin1Char('"');

// The last line gets a line end too, so pieces can be joined directly without one running into the
// next.
QString lines(const QStringList& scriptLines)
{
    QString text;
    for (const QString& line : scriptLines)
        text += line + LineEnd;
    return text;
}

// Must be followed by a line end, as lines() adds, or the script comment would swallow the
// statement after it.
QString commentLine(const QString& operation)
{
    return QStringLiteral("// ") + operation + QStringLiteral("()");
}

// Begins by closing a block, so the text before it must leave exactly one if block open. The
// marker has to stay equal to scripts::NotFound, against which PageElements compares answers.
QString notFoundTail()
{
    return lines(
        {QStringLiteral("}"), QStringLiteral("else {"), QStringLiteral("  'ElementoNulo';"), QStringLiteral("}")});
}

} // namespace

QStringList existenceKinds()
{
    return QStringLiteral("xpath|css selector|id|link text|partial link text|tag name").split(QLatin1Char('|'));
}

// The locator stands between double quotes, so strings inside the XPath need single quotes, as in
// //div[@role='main']. Declaring with var lets the same name be declared again by the next script
// in the same global context.
QString xpathLocatingStatement(const QString& locator, const QString& variable)
{
    return QStringLiteral("var ") + variable + QStringLiteral(" = document.evaluate(") + Quote + locator + Quote +
           QStringLiteral(", document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;") + LineEnd;
}

QString cssLocatingStatement(const QString& locator, const QString& variable)
{
    return QStringLiteral("var ") + variable + QStringLiteral(" = document.querySelector(") + Quote + locator + Quote +
           QStringLiteral(");") + LineEnd;
}

// Just a leading # selects CSS: "#pane" goes to querySelector, while "//button" and also ".pane"
// are evaluated as XPath.
QString locatingStatement(const QString& locator, const QString& variable)
{
    return locator.startsWith(QLatin1Char('#')) ? cssLocatingStatement(locator, variable)
                                                : xpathLocatingStatement(locator, variable);
}

// For "#a" and elementoZ.textContent the script assigns document.querySelector("#a"), then answers
// the text if the variable is not null and the marker otherwise. The body must be a single
// expression without a semicolon, which is added here. It must use the name elementoZ, because the
// null test has that name written in.
QString standardElementScript(const QString& operation, const QString& locator, const QString& bodyExpression)
{
    return lines({commentLine(operation)}) + locatingStatement(locator, ElementVariable) +
           lines(
               {QStringLiteral("if (elementoZ!=null) {"), QStringLiteral("   ") + bodyExpression + QLatin1Char(';')}) +
           notFoundTail();
}

QString getTextScript(const QString& locator)
{
    return standardElementScript(QStringLiteral("WebGadget_ElementGetText"), locator,
                                 QStringLiteral("elementoZ.textContent"));
}

QString getInnerTextScript(const QString& locator)
{
    return standardElementScript(QStringLiteral("WebGadget_ElementGetinnerText"), locator,
                                 QStringLiteral("elementoZ.innerText"));
}

QString getAttributeScript(const QString& locator, const QString& attributeName)
{
    return standardElementScript(QStringLiteral("WebGadget_ElementGetAttribute"), locator,
                                 QStringLiteral("elementoZ.getAttribute(") + Quote + attributeName + Quote +
                                     QLatin1Char(')'));
}

// click() yields no value; the caller recognises success by the absence of the marker.
QString clickScript(const QString& locator)
{
    return standardElementScript(QStringLiteral("WebGadget_ElementClick"), locator,
                                 QStringLiteral("elementoZ.click()"));
}

QString removeScript(const QString& locator)
{
    return standardElementScript(QStringLiteral("WebGadget_ElementRemove"), locator,
                                 QStringLiteral("elementoZ.remove()"));
}

QString scrollTopScript(const QString& locator)
{
    return standardElementScript(QStringLiteral("WebGadget_ElementScrollTop"), locator,
                                 QStringLiteral("elementoZ.scrollTop = 1"));
}

// scrollHeight is beyond the last scroll position, and the browser limits the value: 3000 pixels
// of content in a view of 800 end at 2200.
QString scrollBottomScript(const QString& locator)
{
    return standardElementScript(QStringLiteral("WebGadget_ElementScrollBottom"), locator,
                                 QStringLiteral("elementoZ.scrollTop = elementoZ.scrollHeight"));
}

// Has no null test and no marker: on a missing element the script stops with an error in the page,
// and removeAttribute does not look at the answer. The attribute name stands in single quotes
// here, so it must not contain one.
QString setValorToIdScript(const QString& locator, const QString& attributeName)
{
    return lines({commentLine(QStringLiteral("WebGadget_SetValorToId"))}) +
           locatingStatement(locator, ElementVariable) +
           lines({QString(), QStringLiteral("elementoZ.removeAttribute('") + attributeName + QStringLiteral("');")});
}

// The script clicks the element and makes no separate focus call.
QString setFocusByXPathScript(const QString& locator)
{
    return lines({commentLine(QStringLiteral("WebGadget_SetFocusByXPath"))}) +
           locatingStatement(locator, ElementVariable) +
           lines({QStringLiteral("if (elementoZ!=null)"), QStringLiteral("{"), QStringLiteral("elementoZ.click();")}) +
           notFoundTail();
}

QString countScript(const QString& locator)
{
    QString script = lines({commentLine(QStringLiteral("WebGadget_ElementCount"))});
    if (!locator.startsWith(QStringLiteral("//")) && !locator.startsWith(QStringLiteral("(//"))) {
        // The class lookup serves as both test and answer. Three matches answer 3; no match makes
        // the condition false, so the answer is the marker and not 0.
        const QString byClass =
            QStringLiteral("document.getElementsByClassName(") + Quote + locator + Quote + QStringLiteral(").length");
        script += lines({QStringLiteral("if (") + byClass + QStringLiteral(") {"),
                         QStringLiteral("   ") + byClass + QLatin1Char(';')});
    } else {
        script += locatingStatement(locator, CountVariable);
        script += lines({QStringLiteral("if (elementZ.length) {"), QStringLiteral("   elementZ.length;")});
    }
    return script + notFoundTail();
}

QString textsAfterScript(const QString& xpath, const QString& stopSelector)
{
    return lines({commentLine(QStringLiteral("WebGadget_TextsAfter"))}) +
           xpathLocatingStatement(xpath, ElementVariable) +
           lines({QStringLiteral("if (elementoZ!=null) {"),
                  QStringLiteral("   (function (start) { var walker = document.createTreeWalker(document.body, "
                                 "NodeFilter.SHOW_ELEMENT); walker.currentNode = start; var texts = []; "
                                 "for (var n = walker.nextNode(), looked = 0; n && looked < 400; "
                                 "n = walker.nextNode(), ++looked) { if (n.matches(") +
                      Quote + stopSelector + Quote +
                      QStringLiteral(")) break; if (!n.firstElementChild) { var t = (n.textContent || '').trim(); "
                                     "if (t) texts.push(t); } } return texts.join('\\n'); })(elementoZ);")}) +
           notFoundTail();
}

// Kinds other than xpath and css selector add no locating statement, so their script tests the
// value an earlier script left in the variable. Joining the element to the prefix turns it into
// text: a div answers "OK_[object HTMLDivElement]".
QString existenceScript(const QString& locator, const QString& kind, const QString& variable)
{
    QString script = lines({commentLine(QStringLiteral("WebGadget_ElementGetID"))});
    if (kind == QLatin1String("xpath"))
        script += xpathLocatingStatement(locator, variable);
    else if (kind == QLatin1String("css selector"))
        script += cssLocatingStatement(locator, variable);
    script += lines({QStringLiteral("if (") + variable + QStringLiteral("!=null) {"),
                     QStringLiteral("'OK_'+") + variable + QLatin1Char(';')});
    return script + notFoundTail();
}

QString withoutBlankMarkers(const QString& script)
{
    // remove() changes the string it is called on, so it works on a copy and the caller's script
    // stays intact.
    QString text = script;
    return text.remove(BlankMarker);
}

} // namespace phv::browser::scripts
