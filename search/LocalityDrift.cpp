/*
 * Compares names without regard to accents and case in two phases: ten equal names in a row fix
 * the expected one, then the fifth differing name in a row ends the search.
 */
#include "search/LocalityDrift.h"

#include "common/TextUtils.h"

namespace phv::search {

QString LocalityDrift::comparable(const QString& name)
{
    return phv::text::foldAccents(name.trimmed()).toLower();
}

bool LocalityDrift::observe(const QString& name)
{
    if (!m_armed)
        return false;
    const QString current = comparable(name);
    if (m_fixed.isEmpty()) {
        // Empty names are passed over here and leave a run of equal names unbroken.
        if (current.isEmpty())
            return false;
        m_equalRun = current == m_last ? m_equalRun + 1 : 1;
        m_last = current;
        if (m_equalRun >= 10)
            m_fixed = current;
        return false;
    }
    // Once a name is fixed, an empty one resets the count of misses just as a match does.
    if (!current.isEmpty() && current != m_fixed)
        ++m_misses;
    else
        m_misses = 0;
    return m_misses > 4;
}

} // namespace phv::search
