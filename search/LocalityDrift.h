#pragma once
// Notices when the places of a search drift away from the searched locality (or province):
// once ten places in a row named the same one, that name is fixed, and more than four
// places in a row with another name end the search.

#include <QString>

namespace phv::search {

class LocalityDrift
{
public:
    explicit LocalityDrift(bool armed = false) : m_armed(armed) {}

    bool armed() const { return m_armed; }
    // Takes the next stored place's name; true when the search should end.
    bool observe(const QString& name);

private:
    static QString comparable(const QString& name);

    bool m_armed = false;
    QString m_last;
    int m_equalRun = 0;
    QString m_fixed;
    int m_misses = 0;
};

} // namespace phv::search
