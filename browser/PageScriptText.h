#pragma once
// The texts of the page scripts: every question about the page and every action on it is a
// small JavaScript program whose last expression is the answer. Pure functions, so the
// exact texts can be checked without a browser.
//
// A locator starting with "#" is a CSS selector, anything else an XPath expression. It is
// put between double quotes without escaping: locators must not contain double quotes
// (the program's XPath expressions quote their literals with single quotes).

#include <QString>
#include <QStringList>

namespace phv::browser::scripts {

inline const QString LineEnd = QStringLiteral("\r\n");
inline const QString NotFound = QStringLiteral("ElementoNulo");
inline const QString FoundPrefix = QStringLiteral("OK_");
inline const QString MissingAttribute = QStringLiteral("nulete");
inline const QString BlankMarker = QStringLiteral("[enblanco]");
inline const QString ElementVariable = QStringLiteral("elementoZ");
inline const QString CountVariable = QStringLiteral("elementZ");

// The kinds the existence test tries, in order, when the caller names none.
QStringList existenceKinds();

// The statement assigning the element located by `locator` to the page-global `variable`,
// ended by CR LF: querySelector for "#..." locators, document.evaluate otherwise.
QString locatingStatement(const QString& locator, const QString& variable);
QString xpathLocatingStatement(const QString& locator, const QString& variable);
QString cssLocatingStatement(const QString& locator, const QString& variable);

// The standard element script: comment line "// <operation>()", the locating statement for
// "elementoZ", then the body expression when the element exists and 'ElementoNulo'
// otherwise. `bodyExpression` is without the trailing ";" (e.g. "elementoZ.click()").
QString standardElementScript(const QString& operation, const QString& locator, const QString& bodyExpression);

QString getTextScript(const QString& locator);
QString getInnerTextScript(const QString& locator);
QString getAttributeScript(const QString& locator, const QString& attributeName);
QString clickScript(const QString& locator);
QString removeScript(const QString& locator);
QString scrollTopScript(const QString& locator);
QString scrollBottomScript(const QString& locator);
QString setValorToIdScript(const QString& locator, const QString& attributeName);
QString setFocusByXPathScript(const QString& locator);
// A locator starting with neither "//" nor "(//" is a class name.
QString countScript(const QString& locator);
// The texts of the elements without child elements that follow the element an XPath finds,
// in document order, each trimmed, non-empty ones joined by LF, up to the first element that
// matches the CSS selector `stopSelector` (at most 400 elements are looked at).
QString textsAfterScript(const QString& xpath, const QString& stopSelector);
// One run of the existence test for one kind ("xpath", "css selector", "id", ...).
QString existenceScript(const QString& locator, const QString& kind, const QString& variable);

// Removes every "[enblanco]".
QString withoutBlankMarkers(const QString& script);

} // namespace phv::browser::scripts
