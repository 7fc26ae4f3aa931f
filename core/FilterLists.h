#pragma once
// The web and e-mail ignore lists. A list is one text of entries, each followed by one CR
// (an empty list is a single CR), kept in memory and stored in "webstoignore.txt" /
// "mailstoignore.txt" of the program folder. A website containing a web-list entry is stored
// empty; a website whose host contains a mail-list entry is not crawled for e-mails. Both
// apply only while the setting FiltroWebEmails is on.

#include "common/Records.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace phv::filters {

enum class ListKind { Web, Mail };

// "web" or "mail" in any letter case.
std::optional<ListKind> kindFromName(const QString& name);
QString fileName(ListKind kind);

// List text from any text: line ends made CR, each line trimmed, empty lines dropped.
QString cleanList(const QString& text);

// The built-in entries, lower case, in order (the web list names WordPress twice).
QStringList defaultEntries(ListKind kind);
// The built-in list as list text.
QString defaultList(ListKind kind);

// The list of a kind as loading gives it: the built-in default when useDefault is set or the
// file is missing or unreadable, otherwise the file's entries, each trimmed. A 0-byte file
// gives the empty list.
QString readList(ListKind kind, bool useDefault, const QString& programFolder);

// Writes a list (normalised first) to its file, replacing it whole. False when it could not.
bool writeList(ListKind kind, const QString& list, const QString& programFolder);

// True when the lower-cased text contains the lower-cased form of an entry of the list,
// trimmed; an entry of blanks matches nothing. A plain substring test: no word boundaries, no wildcards.
bool listMatches(const QString& text, const QString& list);

} // namespace phv::filters

// The two lists of the running program and the actions of the configuration window's
// filter buttons. Reading and changing the lists is safe from any thread (e-mail workers test
// hosts while the window may apply an edit).
class FilterLists
{
public:
    // programFolder empty: the program folder at the time of each load or save.
    explicit FilterLists(const QString& programFolder = QString());

    QString list(phv::filters::ListKind kind) const;
    void setList(phv::filters::ListKind kind, const QString& list);

    void load(phv::filters::ListKind kind, bool useDefault);
    // Normalises the in-memory list and writes its file; a failed write changes nothing on
    // disk and is not reported to the user (the return value says it).
    bool save(phv::filters::ListKind kind);

    // Start-up: both lists from their files (built-in defaults for missing files).
    void loadIgnoreLists();

    // Buttons. Apply: each editor text, its lines trimmed, becomes its list and is saved;
    // the editors then show list(kind). Restore: both lists from their files again, unapplied
    // edits are lost. Default: that kind's built-in list, not saved until apply.
    void apply(const QString& webEditorText, const QString& mailEditorText);
    void restore();
    void useDefault(phv::filters::ListKind kind);

    // The tests of the harvest (website) and of the e-mail crawl (host): false while
    // FiltroWebEmails is off or the text is empty.
    bool ignoresWebsite(const QString& website, const STRconfig& config) const;
    bool ignoresMailHost(const QString& host, const STRconfig& config) const;

private:
    QString folder() const;

    QString m_programFolder;
    QString m_web = QStringLiteral("\r");
    QString m_mail = QStringLiteral("\r");
};
