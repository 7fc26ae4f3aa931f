#include "PageScanner.h"

#include "EmailScanner.h"

#include <gumbo.h>

namespace mailfetch {

namespace {

QString attribute(const GumboElement& element, const char* name)
{
    const GumboAttribute* attr = gumbo_get_attribute(&element.attributes, name);
    return attr ? QString::fromUtf8(attr->value) : QString();
}

// Elements whose text runs on with its neighbours' on the page, so that
// "split<span>@</span>site.es" reads as one address. Links are not among them: menus put
// links side by side without blanks.
bool runsOn(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_SPAN:
    case GUMBO_TAG_B:
    case GUMBO_TAG_I:
    case GUMBO_TAG_U:
    case GUMBO_TAG_S:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_SMALL:
    case GUMBO_TAG_BIG:
    case GUMBO_TAG_FONT:
    case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUP:
    case GUMBO_TAG_ABBR:
    case GUMBO_TAG_ACRONYM:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_TT:
    case GUMBO_TAG_KBD:
    case GUMBO_TAG_SAMP:
    case GUMBO_TAG_VAR:
    case GUMBO_TAG_MARK:
    case GUMBO_TAG_INS:
    case GUMBO_TAG_DEL:
    case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_CITE:
    case GUMBO_TAG_DFN:
    case GUMBO_TAG_Q:
    case GUMBO_TAG_TIME:
    case GUMBO_TAG_DATA:
    case GUMBO_TAG_BDI:
    case GUMBO_TAG_BDO:
    case GUMBO_TAG_NOBR:
    case GUMBO_TAG_WBR:
    case GUMBO_TAG_LABEL:
        return true;
    default:
        return false;
    }
}

// Text that is not shown: styles and program code. Structured data ("application/ld+json")
// is read, since sites publish their contact address there.
bool hidesText(const GumboElement& element)
{
    if (element.tag == GUMBO_TAG_STYLE || element.tag == GUMBO_TAG_TEMPLATE)
        return true;
    return element.tag == GUMBO_TAG_SCRIPT &&
           attribute(element, "type").trimmed().compare(QLatin1String("application/ld+json"), Qt::CaseInsensitive) != 0;
}

class Walker
{
public:
    Walker(const QUrl& pageUrl, const QDeadlineTimer& deadline) : m_pageUrl(pageUrl), m_deadline(deadline) {}

    void walk(const GumboNode* node)
    {
        if (m_stopped || (++m_nodes % 1024 == 0 && m_deadline.hasExpired())) {
            m_stopped = true;
            return;
        }
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA) {
            m_text += QString::fromUtf8(node->v.text.text);
            return;
        }
        if (node->type == GUMBO_NODE_WHITESPACE) {
            separate();
            return;
        }
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT)
            return;
        const GumboVector* children = nullptr;
        bool block = false;
        if (node->type == GUMBO_NODE_ELEMENT) {
            const GumboElement& element = node->v.element;
            if (hidesText(element))
                return;
            inspectElement(element);
            if (element.tag == GUMBO_TAG_A || element.tag == GUMBO_TAG_AREA)
                m_linkTextStart = m_text.size();
            block = !runsOn(element.tag);
            children = &element.children;
        } else {
            children = &node->v.document.children;
        }
        if (block)
            separate();
        for (unsigned i = 0; i < children->length; ++i)
            walk(static_cast<const GumboNode*>(children->data[i]));
        if (block)
            separate();
        if (node->type == GUMBO_NODE_ELEMENT && !m_pendingLinks.isEmpty() &&
            (node->v.element.tag == GUMBO_TAG_A || node->v.element.tag == GUMBO_TAG_AREA)) {
            m_pendingLinks.last().text = m_text.mid(m_linkTextStart).simplified();
            m_scan.links.append(m_pendingLinks.takeLast());
        }
    }

    PageScan finish()
    {
        for (const PageLink& link : m_pendingLinks)
            m_scan.links.append(link);
        m_addresses.add(scanText(m_text, m_deadline));
        m_scan.addresses = m_addresses.list();
        return m_scan;
    }

private:
    void separate()
    {
        if (!m_text.isEmpty() && !m_text.endsWith(QLatin1Char(' ')))
            m_text += QLatin1Char(' ');
    }

    // Only the attributes where sites put addresses: links, meta contents, hidden form
    // values and data attributes. Placeholders, titles and alternative texts show samples.
    void inspectAttributes(const GumboElement& element)
    {
        const bool hiddenInput =
            element.tag == GUMBO_TAG_INPUT &&
            attribute(element, "type").trimmed().compare(QLatin1String("hidden"), Qt::CaseInsensitive) == 0;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attr = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            const QString name = QString::fromUtf8(attr->name).toLower();
            const QString value = QString::fromUtf8(attr->value);
            if (name == QLatin1String("data-cfemail")) {
                m_addresses.add(decodeCfEmail(value.trimmed()));
            } else if (name == QLatin1String("href")) {
                if (value.contains(QLatin1String("email-protection#")))
                    m_addresses.add(decodeCfEmail(value.section(QLatin1Char('#'), -1).trimmed()));
                else
                    m_addresses.add(scanMailto(value));
            } else if (name == QLatin1String("content") || name.startsWith(QLatin1String("data-")) ||
                       (hiddenInput && name == QLatin1String("value"))) {
                m_addresses.add(scanText(value, m_deadline));
            }
        }
    }

    void inspectElement(const GumboElement& element)
    {
        inspectAttributes(element);
        const char* linkAttribute = nullptr;
        if (element.tag == GUMBO_TAG_A || element.tag == GUMBO_TAG_AREA)
            linkAttribute = "href";
        else if (element.tag == GUMBO_TAG_IFRAME || element.tag == GUMBO_TAG_FRAME)
            linkAttribute = "src";
        if (!linkAttribute)
            return;
        const QString target = attribute(element, linkAttribute).trimmed();
        if (target.isEmpty() || target.startsWith(QLatin1Char('#')))
            return;
        QUrl url = m_pageUrl.resolved(QUrl(target));
        url.setFragment(QString());
        if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            m_pendingLinks.append({url, QString()});
    }

    QUrl m_pageUrl;
    QDeadlineTimer m_deadline;
    QString m_text;
    qsizetype m_linkTextStart = 0;
    QVector<PageLink> m_pendingLinks;
    AddressList m_addresses;
    PageScan m_scan;
    qint64 m_nodes = 0;
    bool m_stopped = false;
};

} // namespace

PageScan scanPage(const QByteArray& html, const QUrl& pageUrl, const QDeadlineTimer& deadline)
{
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(),
                                                   static_cast<size_t>(html.size()));
    Walker walker(pageUrl, deadline);
    walker.walk(output->document);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return walker.finish();
}

} // namespace mailfetch
