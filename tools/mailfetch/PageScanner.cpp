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

void appendUnique(QStringList& list, const QStringList& more)
{
    for (const QString& item : more)
        if (!list.contains(item))
            list.append(item);
}

class Walker
{
public:
    Walker(const QUrl& pageUrl) : m_pageUrl(pageUrl) {}

    void walk(const GumboNode* node)
    {
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA) {
            m_text += QString::fromUtf8(node->v.text.text);
            m_text += QLatin1Char(' ');
            return;
        }
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT)
            return;
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_ELEMENT) {
            const GumboElement& element = node->v.element;
            if (element.tag == GUMBO_TAG_STYLE)
                return;
            inspectElement(element);
            if (element.tag == GUMBO_TAG_A || element.tag == GUMBO_TAG_AREA)
                m_linkTextStart = m_text.size();
            children = &element.children;
        } else {
            children = &node->v.document.children;
        }
        for (unsigned i = 0; i < children->length; ++i)
            walk(static_cast<const GumboNode*>(children->data[i]));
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
        appendUnique(m_scan.addresses, scanText(m_text));
        return m_scan;
    }

private:
    void inspectElement(const GumboElement& element)
    {
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attr = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            const QString name = QString::fromUtf8(attr->name).toLower();
            const QString value = QString::fromUtf8(attr->value);
            if (name == QLatin1String("data-cfemail")) {
                const QString decoded = decodeCfEmail(value.trimmed());
                if (!decoded.isEmpty())
                    appendUnique(m_scan.addresses, {decoded});
            } else if (name == QLatin1String("href") && value.contains(QLatin1String("email-protection#"))) {
                const QString decoded = decodeCfEmail(value.section(QLatin1Char('#'), -1).trimmed());
                if (!decoded.isEmpty())
                    appendUnique(m_scan.addresses, {decoded});
            } else if (name == QLatin1String("href") && value.trimmed().startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
                appendUnique(m_scan.addresses, scanMailto(value));
            } else if (value.contains(QLatin1Char('@')) || value.contains(QLatin1String("at"), Qt::CaseInsensitive)) {
                appendUnique(m_scan.addresses, scanText(value));
            }
        }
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
    QString m_text;
    qsizetype m_linkTextStart = 0;
    QVector<PageLink> m_pendingLinks;
    PageScan m_scan;
};

} // namespace

PageScan scanPage(const QByteArray& html, const QUrl& pageUrl)
{
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(),
                                                   static_cast<size_t>(html.size()));
    Walker walker(pageUrl);
    walker.walk(output->document);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return walker.finish();
}

} // namespace mailfetch
